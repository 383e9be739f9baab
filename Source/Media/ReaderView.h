#pragma once
// The one way a demuxer reads its STREAM_READER: the callbacks are checked
// once here, a short or failed read is a count or a false, never a negative
// number, and a scope keeps the read-ahead off around a look-ahead.
#include <cstdint>

#include "StreamReader.h"

class ReaderView {
 public:
  ReaderView() = default;
  // A view of a copy of the record: the stream object it names stays the
  // caller's.
  ReaderView(const STREAM_READER& reader) : m_reader(reader) {}  // NOLINT: converts on purpose
  explicit ReaderView(const STREAM_READER* reader) : m_reader(reader ? *reader : STREAM_READER{}) {}

  // A stream with the two callbacks every demuxer needs.
  bool Usable() const { return m_reader.hStream && m_reader.Read && m_reader.Seek; }
  // Usable, and it can tell its length.
  bool Sized() const { return Usable() && m_reader.GetLength; }
  // Sized, and it can tell its position.
  bool Measurable() const { return Sized() && m_reader.GetPos; }

  // Up to count bytes from the current position, as many as the stream
  // gives before its end; 0 at the end or without a stream.
  int Read(void* buffer, int count) const {
    if (!Usable() || !buffer || count <= 0) return 0;
    unsigned char* out = static_cast<unsigned char*>(buffer);
    int done = 0;
    while (done < count) {
      const int n = m_reader.Read(m_reader.hStream, out + done, (unsigned long)(count - done));
      if (n <= 0) break;
      done += n > count - done ? count - done : n;
    }
    return done;
  }
  // All count bytes, or false.
  bool ReadFull(void* buffer, int count) const {
    return count >= 0 && Read(buffer, count) == count;
  }
  // Seek to offset and read all count bytes, or false.
  bool ReadAt(int64_t offset, void* buffer, int count) const {
    return Seek(offset) && ReadFull(buffer, count);
  }
  // Seek to offset and read what is there, up to count bytes; 0 when the
  // seek fails.
  int ReadUpToAt(int64_t offset, void* buffer, int count) const {
    return Seek(offset) ? Read(buffer, count) : 0;
  }

  bool Seek(int64_t position) const {
    return Usable() && position >= 0 && m_reader.Seek(m_reader.hStream, position, 0) == 0;
  }
  bool SeekBy(int64_t offset) const {
    return Usable() && m_reader.Seek(m_reader.hStream, offset, 1) == 0;
  }
  // -1 when the stream cannot tell.
  int64_t Pos() const {
    return Usable() && m_reader.GetPos ? m_reader.GetPos(m_reader.hStream) : -1;
  }
  // 0 when the stream cannot tell.
  int64_t Length() const {
    return Usable() && m_reader.GetLength ? m_reader.GetLength(m_reader.hStream) : 0;
  }
  // Null when the stream has no name.
  const wchar_t* FileName() const {
    return m_reader.hStream && m_reader.GetFileName ? m_reader.GetFileName(m_reader.hStream)
                                                    : nullptr;
  }
  // Returns the previous read-ahead state; 0 for a stream without one.
  int EnableReadAhead(unsigned enable) const {
    return Usable() && m_reader.EnableMultiThread
               ? m_reader.EnableMultiThread(m_reader.hStream, enable)
               : 0;
  }

 private:
  STREAM_READER m_reader{};
};

// Read-ahead off for the scope, back on at its end if it was on: a
// look-ahead or a seek must not race the read-ahead thread.
class ReadAheadPause {
 public:
  explicit ReadAheadPause(const ReaderView& reader) : m_reader(reader) {
    m_previous = m_reader.EnableReadAhead(0);
  }
  ~ReadAheadPause() {
    if (m_previous) m_reader.EnableReadAhead(1);
  }
  ReadAheadPause(const ReadAheadPause&) = delete;
  ReadAheadPause& operator=(const ReadAheadPause&) = delete;

 private:
  const ReaderView& m_reader;
  int m_previous = 0;
};
