#include "TimeCodeBufferStream.h"

namespace {
constexpr int64_t kNone = -1;
inline int64_t OrNone(int64_t t) { return t < 0 ? kNone : t; }
}  // namespace

TimeCodeBufferStream::TimeCodeBufferStream(int capacity) : MTBufferStream(capacity) {}

TimeCodeBufferStream::~TimeCodeBufferStream() { m_timeCodes.clear(); }

void TimeCodeBufferStream::Reset() {
  MTBufferStream::Reset();
  m_timeCodes.clear();
}

int TimeCodeBufferStream::PutData(const unsigned char* data, int length, int64_t timeCode) {
  // A negative length stores nothing; an entry for it would skew every sum.
  if (length < 0) return 0;
  const int stored = length > 0 ? MTBufferStream::PutData(data, length) : 0;
  m_timeCodes.push_back({timeCode, stored});
  return stored;
}

int64_t TimeCodeBufferStream::GetPTS(int n) {
  if (m_timeCodes.empty()) return kNone;
  if (n <= 0) return m_timeCodes.front().llTimeCode;

  // The rest of the front put no longer carries its time stamp.
  int64_t candidate = OrNone(m_timeCodes.front().llTimeCode);
  m_timeCodes.front().llTimeCode = kNone;
  int64_t sum = 0;
  while (!m_timeCodes.empty()) {
    struTimeCode& entry = m_timeCodes.front();
    sum += entry.nLength;
    if (sum > n) {
      entry.nLength = int32_t(sum - n);  // partly consumed: keeps its stamp
      break;
    }
    if (candidate == kNone) candidate = OrNone(entry.llTimeCode);
    m_timeCodes.pop_front();
    if (sum == n) break;
  }
  return candidate;
}

int64_t TimeCodeBufferStream::GetPTSByPos(int n) const {
  if (m_timeCodes.empty()) return kNone;
  if (n <= 0) return m_timeCodes.front().llTimeCode;
  int64_t sum = 0;
  for (const struTimeCode& entry : m_timeCodes) {
    sum += entry.nLength;
    if (sum >= n) return entry.llTimeCode;
  }
  return kNone;
}

void TimeCodeBufferStream::EraseData(int n, bool clearFront) {
  if (n <= 0 || m_timeCodes.empty()) return;
  if (clearFront) m_timeCodes.front().llTimeCode = kNone;
  int64_t sum = 0;
  while (!m_timeCodes.empty()) {
    struTimeCode& entry = m_timeCodes.front();
    sum += entry.nLength;
    if (sum > n) {
      entry.nLength = int32_t(sum - n);
      break;
    }
    m_timeCodes.pop_front();
    if (sum == n) break;
  }
}
