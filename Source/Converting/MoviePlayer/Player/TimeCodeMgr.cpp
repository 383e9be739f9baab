/*
 * Keeps, under one mutex, a queue of the byte ranges of delivered sound and their stamps. PutPTS
 * appends ranges end to end, SearchPTS scans from the oldest for the range that fits a byte
 * position, and GetLast and Reset read or empty the queue.
 */
#include "TimeCodeMgr.h"

int32_t TimeCodeMgr::PutPTS(int32_t byteCount, int64_t stamp) {
  std::lock_guard<std::mutex> hold(m_lock);
  int64_t start = 0;
  // For example, a last record that starts at 8192 with 4096 bytes puts the next start at 12288.
  if (!m_queue.empty()) start = m_queue.back().llStartPos + m_queue.back().nByteCount;
  // Unstamped bytes with nothing to extend get a record of their own, stamped -1.
  if (stamp == -1 && !m_queue.empty())
    m_queue.back().nByteCount += byteCount;
  else
    m_queue.push_back({stamp, start, byteCount});
  return byteCount;
}

void TimeCodeMgr::SearchPTS(int64_t position, int64_t* stamp, int64_t* start, int direction) {
  std::lock_guard<std::mutex> hold(m_lock);
  int64_t foundStamp = -1, foundStart = -1;
  for (size_t i = 0; i < m_queue.size(); ++i) {
    const struTimeCodeMgr& r = m_queue[i];
    const bool contains = r.llStartPos <= position && position <= r.llStartPos + r.nByteCount;
    if (direction == SEARCH_AT_OR_AFTER) {
      if (r.llStartPos < position) continue;
    } else if (!contains) {
      continue;
    }
    const struTimeCodeMgr* chosen = &r;
    if (direction == SEARCH_NEAREST && i + 1 < m_queue.size()) {
      const struTimeCodeMgr& next = m_queue[i + 1];
      // For example, position 1000 in a record starting at 0, with the next at 1536: 536 < 1000,
      // so the next record is chosen.
      if (next.llStartPos - position < position - r.llStartPos) chosen = &next;
    }
    foundStamp = chosen->llTimeStamp;
    foundStart = chosen->llStartPos;
    break;
  }
  if (stamp) *stamp = foundStamp;
  if (start) *start = foundStart;
}

bool TimeCodeMgr::GetLast(int64_t* stamp, int64_t* start) {
  std::lock_guard<std::mutex> hold(m_lock);
  if (m_queue.empty()) return false;
  if (stamp) *stamp = m_queue.back().llTimeStamp;
  if (start) *start = m_queue.back().llStartPos;
  return true;
}

void TimeCodeMgr::Reset() {
  std::lock_guard<std::mutex> hold(m_lock);
  m_queue.clear();
}
