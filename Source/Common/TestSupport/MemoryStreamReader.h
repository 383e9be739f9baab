#pragma once
// A STREAM_READER over bytes in memory, for demuxer tests.
#include <cstdint>
#include <string>
#include <vector>

#include "StreamReader.h"

namespace mvtest {

// Counts the bytes read and keeps the read-ahead state it is given. With a
// virtual length the bytes repeat up to it, so a huge file costs no memory.
class MemoryStreamReader {
 public:
  explicit MemoryStreamReader(std::vector<uint8_t> data, int64_t virtualLength = -1,
                              std::wstring name = L"memory");
  // The record points at this object, which therefore stays where it is.
  MemoryStreamReader(const MemoryStreamReader&) = delete;
  MemoryStreamReader& operator=(const MemoryStreamReader&) = delete;

  STREAM_READER* Reader() { return &m_reader; }
  int64_t BytesRead() const { return m_bytesRead; }
  int ReadAhead() const { return m_readAhead; }
  void SetReadAhead(int on) { m_readAhead = on; }

 private:
  static int Read(void* handle, unsigned char* buffer, unsigned long count);
  static int Seek(void* handle, long long offset, int origin);
  static long long GetPos(void* handle);
  static long long GetLength(void* handle);
  static const wchar_t* GetFileName(void* handle);
  static int EnableMultiThread(void* handle, unsigned enable);

  std::vector<uint8_t> m_data;
  int64_t m_length;
  std::wstring m_name;
  int64_t m_pos = 0;
  int64_t m_bytesRead = 0;
  int m_readAhead = 0;
  STREAM_READER m_reader{};
};

}  // namespace mvtest
