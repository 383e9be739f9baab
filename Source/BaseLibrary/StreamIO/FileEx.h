#pragma once
// The file classes behind a STREAM_READER, also used directly by the log
// service, the media-information cache and the writers.
#include <pthread.h>

#include <atomic>
#include <cstdio>
#include <cwchar>
#include <memory>

#include "BaseThread.h"
#include "BufferStream.h"
#include "Export.h"

// A stdio file opened with a wide name, with 64-bit positions.
class MV_EXPORT FileEx {
 public:
  FileEx();
  virtual ~FileEx();
  FileEx(const FileEx&) = delete;
  FileEx& operator=(const FileEx&) = delete;

  // Closes first. A name whose UTF-8 form does not fit 1024 bytes is
  // refused. 1 opened, 0 failed.
  virtual int Open(const wchar_t* name, const char* mode);
  virtual void Close();
  virtual int Flush();
  virtual int Write(const void* data, unsigned long count);
  virtual int Read(void* buffer, unsigned long count);
  virtual long long GetLength();  // 0 when no file is open
  virtual int Seek(long long offset, int origin);  // 0 or -1
  virtual long long GetPos();                      // -1 when no file is open
  virtual int EnableMultiThread(unsigned enable);  // plain files: 0
  virtual const wchar_t* GetFileName();

  bool IsOpen() const { return m_fp != nullptr; }

 protected:
  FILE* m_fp = nullptr;
  std::unique_ptr<wchar_t[]> m_pFileName;  // the name as opened
};

// "disc.iso:title" opens disc.iso and reports the full name.
class MV_EXPORT ISOFile : public FileEx {
 public:
  ISOFile();
  ~ISOFile() override;

  int Open(const wchar_t* name, const char* mode) override;
  void Close() override;
  const wchar_t* GetFileName() override;

 protected:
  std::unique_ptr<wchar_t[]> m_pIsoName;  // the full name with its suffix
};

// A file with an optional read-ahead thread that keeps up to about 5 MiB in
// a ring. While the read-ahead is on, the file stands ahead of m_nPos by
// exactly the ring's content.
class MV_EXPORT FileExThread : public FileEx, public BaseThread {
 public:
  enum : int {
    kRingCapacity = 0x502000,
    kRingHigh = 0x4FFFFF,   // filling pauses above this
    kReadBlock = 4096,      // one read of the file
    kReadChunk = 0x200000,  // most bytes handed out per step
  };

  FileExThread();
  ~FileExThread() override;

  int Open(const wchar_t* name, const char* mode) override;
  void Close() override;
  int Read(void* buffer, unsigned long count) override;
  long long GetLength() override;  // under the file lock
  int Seek(long long offset, int origin) override;
  long long GetPos() override;
  int EnableMultiThread(unsigned enable) override;
  int svc() override;

 private:
  int ReadAhead(unsigned char* out, unsigned long count);
  bool DropBuffered(long long count);

  BufferStream m_stream{kRingCapacity};
  std::unique_ptr<unsigned char[]> m_pReadBuf;
  long long m_nPos = 0;
  pthread_mutex_t m_fileLock;
  bool m_bReadAhead = false;             // reads go to the ring
  // Auto-reset wake-ups: the reader's when a block or the end arrives, the
  // read-ahead's when the ring has room again, a seek moved the file, or
  // it must stop.
  SyncEvent m_dataEvent{0, 0};
  SyncEvent m_roomEvent{0, 0};
  std::atomic<int> m_nWanted{0};  // bytes the waiting reader needs, 0 none
  std::atomic<bool> m_bAtEnd{false};     // the last block is in the ring
  std::atomic<bool> m_bReadError{false}; // the read-ahead met a read error
};
