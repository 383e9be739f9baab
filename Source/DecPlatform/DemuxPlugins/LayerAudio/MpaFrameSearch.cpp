#include "MpaFrameSearch.h"

#include <cstring>
#include <vector>

namespace {

// The chain check of a candidate at window index `at`. `window` holds `len`
// bytes read from file offset `windowStart`.
bool ChainCheck(const ReaderView& reader, const uint8_t* window, int len, int64_t windowStart,
                int at, strAudioInfo& info) {
  std::vector<uint8_t> copy(window, window + len);
  int64_t copyStart = windowStart;
  int cur = at;
  for (int headers = 1;; ++headers) {
    strAudioInfo h{};
    if (!FetchInfo(copy.data() + cur, len - cur, h)) return false;
    const int span = ComputFrameSize(h);
    if (span <= 0 || span + 4 > kMpaWindow) return false;
    if (len - cur < span + 4) {
      // Move the current header to the front and refill the rest.
      const int keep = len - cur;
      memmove(copy.data(), copy.data() + cur, size_t(keep));
      copy.resize(kMpaWindow);
      copyStart += cur;
      const int want = kMpaWindow - keep;
      if (!reader.ReadAt(copyStart + keep, copy.data() + keep, want)) return false;
      len = kMpaWindow;
      cur = 0;
      h = strAudioInfo{};
      if (!FetchInfo(copy.data(), len, h)) return false;
    }
    info = h;
    if (h.bXing || headers == 4) return true;
    const int target = cur + span;
    int next = -1;
    for (int j = target; j + 1 < len; ++j) {
      if (IsSyncPair(copy[j], copy[j + 1])) {
        next = j;
        break;
      }
    }
    if (next >= 0 && next - target > 3) return false;
    cur = next >= 0 ? next : target - 1;
  }
}

}  // namespace

bool JudgeCrectorFile(const ReaderView& reader) {
  uint8_t head[4] = {};
  const int got = reader.Read(head, 4);
  reader.Seek(0);
  if (got >= 3 && memcmp(head, "ID3", 3) == 0) return true;
  return got >= 2 && IsSyncPair(head[0], head[1]);
}

int64_t FindAFrame(const ReaderView& reader, strAudioInfo& info) {
  int64_t start = reader.Pos();
  if (start < 0) start = 0;
  // After an ID3v2 tag the search begins at the tag's size (its 10 header
  // bytes not added).
  uint8_t tag[16] = {};
  const int got = reader.ReadUpToAt(start, tag, int(sizeof(tag)));
  if (got >= 3 && memcmp(tag, "ID3", 3) == 0) start = ComputeID3HeaderSize(tag, got);

  std::vector<uint8_t> window(kMpaWindow);
  int64_t windowStart = start;
  int len = reader.ReadUpToAt(windowStart, window.data(), kMpaWindow);
  int scan = 0;
  while (len >= 2) {
    for (int i = scan; i + 1 < len; ++i) {
      if (!IsSyncPair(window[i], window[i + 1])) continue;
      strAudioInfo found{};
      if (ChainCheck(reader, window.data(), len, windowStart, i, found)) {
        info = found;
        return windowStart + i;
      }
    }
    // The next window keeps the last byte, so a pair split across two
    // windows is found.
    if (windowStart + len - start > kMpaSearchLimit) return -1;
    window[0] = window[len - 1];
    windowStart += len - 1;
    const int want = kMpaWindow - 1;
    if (!reader.ReadAt(windowStart + 1, window.data() + 1, want)) return -1;
    len = kMpaWindow;
    scan = 0;
  }
  return -1;
}
