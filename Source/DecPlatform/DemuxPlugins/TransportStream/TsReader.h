#pragma once
// The caller's STREAM_READER with its callbacks checked once, and a scope that
// keeps the read-ahead off and puts its previous state back.
#include <cstdint>

#include "StreamReader.h"

class TsReader {
 public:
  explicit TsReader(STREAM_READER* reader) : m_reader(reader) {}

  bool Usable() const {
    return m_reader && m_reader->hStream && m_reader->Read && m_reader->Seek;
  }
  // Bytes read; 0 at the end or without a reader.
  int Read(uint8_t* buffer, int count) const {
    if (!Usable() || count <= 0) return 0;
    const int n = m_reader->Read(m_reader->hStream, buffer, (unsigned long)count);
    return n < 0 ? 0 : (n > count ? count : n);
  }
  bool Seek(int64_t position) const {
    return Usable() && position >= 0 && m_reader->Seek(m_reader->hStream, position, 0) == 0;
  }
  bool SeekBy(int64_t offset) const {
    return Usable() && m_reader->Seek(m_reader->hStream, offset, 1) == 0;
  }
  int64_t Pos() const {
    return Usable() && m_reader->GetPos ? m_reader->GetPos(m_reader->hStream) : -1;
  }
  int64_t Length() const {
    return Usable() && m_reader->GetLength ? m_reader->GetLength(m_reader->hStream) : 0;
  }
  // The previous read-ahead state.
  int EnableReadAhead(unsigned enable) const {
    return Usable() && m_reader->EnableMultiThread
               ? m_reader->EnableMultiThread(m_reader->hStream, enable)
               : 0;
  }
  STREAM_READER* Raw() const { return m_reader; }

 private:
  STREAM_READER* m_reader;
};

class ReadAheadPause {
 public:
  explicit ReadAheadPause(const TsReader& reader) : m_reader(reader) {
    m_previous = m_reader.EnableReadAhead(0);
  }
  ~ReadAheadPause() {
    if (m_previous) m_reader.EnableReadAhead(1);
  }
  ReadAheadPause(const ReadAheadPause&) = delete;
  ReadAheadPause& operator=(const ReadAheadPause&) = delete;

 private:
  const TsReader& m_reader;
  int m_previous = 0;
};
