#pragma once
// Which byte range of the sound handed to the device carries which time
// stamp: one record per audio frame, frames without a stamp extend the last.
// The sound callback appends while the player thread searches.
#include <cstdint>
#include <deque>
#include <mutex>

struct struTimeCodeMgr {
  int64_t llTimeStamp;  // 100 ns; -1 none
  int64_t llStartPos;   // first byte
  int32_t nByteCount;
};

enum SEARCH_DIRECTION {
  SEARCH_CONTAINING = 0,
  SEARCH_AT_OR_AFTER = 1,
  SEARCH_NEAREST = 2,
};

class TimeCodeMgr {
 public:
  TimeCodeMgr() = default;
  virtual ~TimeCodeMgr() = default;
  TimeCodeMgr(const TimeCodeMgr&) = delete;
  TimeCodeMgr& operator=(const TimeCodeMgr&) = delete;

  int32_t PutPTS(int32_t byteCount, int64_t stamp);
  // Both outputs -1 when no record fits.
  void SearchPTS(int64_t position, int64_t* stamp, int64_t* start, int direction);
  // The newest record's stamp and start; false for an empty queue.
  bool GetLast(int64_t* stamp, int64_t* start);
  virtual void Reset();

 private:
  std::mutex m_lock;
  std::deque<struTimeCodeMgr> m_queue;
};
