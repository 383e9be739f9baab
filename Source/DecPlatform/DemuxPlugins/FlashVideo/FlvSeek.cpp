// Seeking by time: the key-frame index, a position estimate from the file's
// size and length in time, the search for the time around it and, for
// video, the walk back to a key frame.
#include <algorithm>
#include <iterator>

#include "ByteReader.h"
#include "FLVDemuxer.h"
#include "TimeBase.h"

namespace {

constexpr int kHeadWindow = 524288;
constexpr int kMaxWalkSteps = 1 << 20;
constexpr int kMaxHeadSearches = 64;

// A window of the file in the scratch buffer.
struct Window {
  int64_t start = 0;
  int64_t n = 0;
  const uint8_t* w = nullptr;

  bool Load(const ReaderView& reader, uint8_t* scratch, int64_t from, int64_t to) {
    start = from;
    const int count = int(std::min<int64_t>(to - from, kFlvSearchWindow));
    n = count > 0 ? reader.ReadUpToAt(from, scratch, count) : 0;
    w = scratch;
    return n > 0;
  }
  // A whole tag at file position p inside the window.
  bool TagAt(int64_t p, uint32_t* size) const { return FlvWholeTagAt(w, n, p - start, size); }
  uint32_t TimeAt(int64_t p) const { return FlvTagTime(w + (p - start) + 4); }
};

}  // namespace

int64_t FindPTS(const ReaderView& reader, int64_t position, int64_t* time, uint8_t* scratch) {
  const FlvKeepPosition keep(reader);
  const int64_t length = reader.Length();
  const int64_t target = *time;
  *time = -1;
  if (length <= 0 || !scratch) return -1;
  const int64_t start = std::min(std::max<int64_t>(position, 0), length - 1);
  Window win;

  // Forward to the first tag, which decides the direction.
  bool decided = false, forward = true, done = false;
  int64_t met = -1;  // the last tag met
  uint32_t metTime = 0;
  for (int64_t ws = start; !done && ws < length;) {
    if (!win.Load(reader, scratch, ws, length)) break;
    const bool atEnd = ws + win.n >= length;
    int64_t i = ws;
    while (i < ws + win.n) {
      uint32_t size = 0;
      if (!win.TagAt(i, &size)) {
        // A tag the window's end may cut is looked at again in the next one.
        const int64_t off = i - ws;
        if (!atEnd && off >= win.n / 2 && (win.w[off] == 8 || win.w[off] == 9)) break;
        ++i;
        continue;
      }
      met = i;
      metTime = win.TimeAt(i);
      if (!decided) {
        decided = true;
        forward = metTime < target;
      }
      if (metTime >= target) {
        done = true;
        break;
      }
      i += int64_t(size) + 15;
    }
    ws = std::max(i, ws + 1);
  }

  int64_t answer = -1;
  uint32_t answerTime = 0;
  if (decided && (forward || metTime == target)) {
    answer = met;  // the tag at or after the time, or the file's last one
    answerTime = metTime;
  } else {
    // Backward, from the tag found or, without any, from the start.
    int64_t from = decided ? met : -1;
    int64_t windowEnd = decided ? met : std::min(length, start + kFlvSearchWindow / 2);
    while (answer < 0) {
      const int64_t ws = std::max<int64_t>(0, windowEnd - kFlvSearchWindow);
      if (windowEnd <= ws || !win.Load(reader, scratch, ws, windowEnd)) break;
      int64_t earliest = -1;
      int64_t cursor = windowEnd;
      for (;;) {
        int64_t prev = -1;
        // The previous tag size in front of a tag names the one before.
        if (from == cursor && cursor - 4 >= ws && cursor - 4 + 4 <= ws + win.n) {
          const int64_t j = cursor - 4 - int64_t(ByteReader(win.w + (cursor - 4 - ws), 4).U32BE());
          if (j >= ws && win.TagAt(j, nullptr)) prev = j;
        }
        for (int64_t j = cursor - 15; prev < 0 && j >= ws; --j)
          if (win.TagAt(j, nullptr)) prev = j;
        if (prev < 0) break;
        earliest = met = prev;
        metTime = win.TimeAt(prev);
        if (metTime <= target) {
          answer = prev;
          answerTime = metTime;
          break;
        }
        cursor = from = prev;
      }
      if (answer >= 0 || ws == 0) break;
      windowEnd = earliest >= 0 ? earliest : ws;
      from = earliest;
    }
    if (answer < 0 && met >= 0) {
      answer = met;  // the last tag examined
      answerTime = metTime;
    }
  }
  if (answer < 0) return -1;
  *time = answerTime;
  return answer - 4;
}

int64_t FindCrectHeadForHead(const ReaderView& reader, int64_t position) {
  const FlvKeepPosition keep(reader);
  if (position <= 0) return -1;
  const std::unique_ptr<uint8_t[]> window = FlvBuffer(size_t(std::min<int64_t>(position, kHeadWindow)));
  if (!window) return -1;
  for (int64_t end = position; end > 0;) {
    const int64_t start = std::max<int64_t>(0, end - kHeadWindow);
    const int n = reader.ReadUpToAt(start, window.get(), int(end - start));
    const int64_t i = FlvFindWholeTag(window.get(), n, true);
    if (i >= 0) return start + i;
    if (start == 0 || n <= 0) break;
    // Windows overlap by half, so a tag cut by a seam is whole in the next.
    end = start + kHeadWindow / 2;
  }
  return -1;
}

bool FLVDemuxer::WalkBackToKeyFrame(int64_t position, int64_t* keyTime, int64_t* keyPosition,
                                    int64_t* foundTime) const {
  uint8_t b[16];
  int searches = 0;
  for (int step = 0; step < kMaxWalkSteps && position >= m_dataOffset; ++step) {
    if (!m_reader.ReadAt(position, b, 16)) return false;
    if (b[4] != 8 && b[4] != 9) {
      // Each search reads half a megabyte: a file this damaged is given up.
      if (++searches > kMaxHeadSearches) return false;
      const int64_t head = FindCrectHeadForHead(m_reader, position);
      if (head < 0 || head - 4 < m_dataOffset) return false;
      position = head - 4;
      if (!m_reader.ReadAt(position, b, 16)) return false;
    }
    *foundTime = FlvTagTime(b + 8);
    if (b[4] == 9 && (b[15] >> 4) == 1) {
      *keyTime = *foundTime;
      *keyPosition = position;
      return true;
    }
    position -= int64_t(ByteReader(b, sizeof(b)).U32BE()) + 4;
  }
  return false;
}

int64_t FLVDemuxer::Seek(int64_t time, int, unsigned id) {
  ForgetDelivered();
  if (!m_info) return -1;
  if (time == 0) {
    // A rewind goes to the first previous-tag-size field the header names.
    m_reader.Seek(m_dataOffset);
    return 0;
  }
  if (time < 0) return -1;
  const ReadAheadPause pause(m_reader);
  if (!m_seekScratch) m_seekScratch = FlvBuffer(kFlvSearchWindow);
  if (!m_seekScratch) return -1;
  const int64_t ms = time / 10000;
  const int64_t span = m_lastTagPosition - m_dataOffset;
  const int64_t lastTime = std::max(m_lastVideoTime, m_lastAudioTime);
  // Without a length in time there is no proportion: the data's start.
  auto estimateOf = [&](int64_t t) {
    return lastTime > 0 ? RescaleTime(t, span, lastTime) : m_dataOffset;
  };
  int64_t estimate = estimateOf(ms);
  // The audio of a file lands where its video landed.
  if (id == 1 && video_head_pts >= 0 && ms * 10000 == time && ms == video_head_pts)
    estimate = estimateOf(video_seek_pts);

  bool haveKey = false;
  int64_t keyTime = 0, keyPosition = 0;
  if (!m_index.empty()) {
    const auto after = m_index.upper_bound({ms, 0});
    if (after != m_index.end() && after != m_index.begin()) {
      const IndexEntry& entry = *std::prev(after);
      // A position of 0 was never filled in.
      if (entry.position > 0) {
        estimate = keyPosition = entry.position - 4;
        keyTime = entry.time;
        haveKey = true;
      }
    }
  }

  int64_t found = ms;
  int64_t landed = FindPTS(m_reader, estimate, &found, m_seekScratch.get());
  if (landed < 0) {
    landed = estimate;
    if (found == -1) found = ms;
  }
  m_reader.Seek(landed);
  if (landed > 0) {
    if (id == 2) {
      if (!haveKey && !WalkBackToKeyFrame(landed, &keyTime, &keyPosition, &found)) {
        // No key frame before it: the start of the data.
        uint8_t b[12];
        keyPosition = m_dataOffset;
        keyTime = m_reader.ReadAt(m_dataOffset, b, 12) ? FlvTagTime(b + 8) : 0;
      }
      found = keyTime & 0xFFFFFFFF;
      m_reader.Seek(keyPosition);
    } else {
      m_reader.Seek(landed);
    }
  }
  if (id == 2) {
    video_seek_pts = ms;
    video_head_pts = found;
  }
  return found * 10000;
}
