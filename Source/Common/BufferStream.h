#pragma once
// A growing byte ring shared by one producer and one consumer. The plug-ins
// know it as MTBufferStream.
#include <pthread.h>

class BufferStream {
 public:
  explicit BufferStream(int capacity);  // 0 becomes 1024
  virtual ~BufferStream();
  BufferStream(const BufferStream&) = delete;
  BufferStream& operator=(const BufferStream&) = delete;

  // Stores all count bytes (growing as needed); returns count. A negative
  // count, or a growth that cannot be had, stores nothing and returns 0.
  int PutData(const unsigned char* data, int count);
  // Takes up to count bytes; with allOrNothing and fewer stored, none.
  int GetData(unsigned char* out, int count, unsigned allOrNothing);
  virtual int GetValidSize() const;
  void Reset();

  // In-place access to the next count bytes; the data lock is held from a
  // successful LockData to its UnlockData.
  int LockData(int count, unsigned char** first, int* firstCount, unsigned char** second,
               int* secondCount, unsigned allOrNothing);
  int UnlockData(unsigned char* first, int firstCount, unsigned char* second, int secondCount);

  int Capacity() const;

 private:
  unsigned char* m_pBuffer = nullptr;
  int m_nCapacity = 0;
  int m_nValidSize = 0;
  mutable pthread_mutex_t m_lock;
  pthread_mutex_t m_dataLock;
  int m_nReadPos = 0;
  int m_nWritePos = 0;
};

using MTBufferStream = BufferStream;
