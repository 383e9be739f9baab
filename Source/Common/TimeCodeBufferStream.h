#pragma once
// The byte ring with a queue of time codes, one per put: a codec plug-in puts
// each block's payload with its time stamp, takes bytes out at its parser's
// pace, and then asks which time stamp belongs to the bytes its last frame
// consumed. The queue follows what the owner has put and not yet accounted
// for with GetPTS or EraseData; it is not tied to the ring's valid size.
#include <cstdint>
#include <deque>

#include "BufferStream.h"

struct struTimeCode {
  int64_t llTimeCode;  // 100 ns; negative means none
  int32_t nLength;     // bytes of the put this entry still stands for
};

class TimeCodeBufferStream : public MTBufferStream {
 public:
  explicit TimeCodeBufferStream(int capacity);  // 0 becomes 1024
  ~TimeCodeBufferStream() override;

  // Drops all bytes and every time code.
  virtual void Reset();

  // Appends the bytes and one entry {timeCode, length}, even for length 0;
  // returns length.
  int PutData(const unsigned char* data, int length, int64_t timeCode);
  // The time stamp of the first n bytes, consuming their entries; a put's
  // time stamp goes to the first n that begins inside it. n = 0 peeks.
  int64_t GetPTS(int n);
  // The time stamp of the entry holding byte n; changes nothing.
  int64_t GetPTSByPos(int n) const;
  // Accounts for n consumed bytes; clearFront first drops the front entry's
  // time stamp.
  void EraseData(int n, bool clearFront);

  // Queued entries, front first (for inspection).
  const std::deque<struTimeCode>& TimeCodes() const { return m_timeCodes; }

 private:
  std::deque<struTimeCode> m_timeCodes;
};
