// Sound tracks read by stream: as many samples of one chunk as fit in a
// block, from per-sample and per-chunk vectors built on the first request.
#include <algorithm>

#include "Mp4Context.h"
#include "TimeBase.h"

using TRACK = Mp4Context::TRACK;

// Init runs once per track; the flag is set first, so later calls return at once.
void TRACK::Init() {
  if (bTablesBuilt) return;
  bTablesBuilt = true;
  // Without a constant sample count, each "stsz" entry gets its duration and start time from
  // "stts". For example, stts {2,10},{1,20} gives times 0, 10, 20 and durations 10, 10, 20.
  if (nConstSampleCount == 0) {
    arSamples.reserve(arSTSZ.size());
    size_t entry = 0;
    int64_t entryEnd = arSTTS.empty() ? 0 : arSTTS[0].count;
    int64_t time = 0;
    for (size_t s = 0; s < arSTSZ.size(); ++s) {
      while (entry < arSTTS.size() && int64_t(s) >= entryEnd) {
        ++entry;
        if (entry < arSTTS.size()) entryEnd += arSTTS[entry].count;
      }
      // Samples beyond the time table get duration 0 and share the last time.
      const int32_t duration = entry < arSTTS.size() ? arSTTS[entry].delta : 0;
      arSamples.push_back({arSTSZ[s].size, duration, time});
      time += duration;
    }
  }
  // Each "stsc" run covers chunks up to the next run's first chunk, and the last run goes to the
  // end of "stco". Offsets are taken from "stco" in order. For example, stsc {1,3},{3,2} with 4
  // offsets gives samples 0-2, 3-5, 6-7 and 8-9.
  size_t next = 0;  // the next chunk offset to take
  int64_t counted = 0;
  for (size_t j = 0; j < arSTSC.size() && next < arSTCO.size(); ++j) {
    const int64_t first = arSTSC[j].firstChunk;
    const int64_t chunks = j + 1 < arSTSC.size() ? arSTSC[j + 1].firstChunk - first
                                                 : int64_t(arSTCO.size()) - first + 1;
    // A negative samples-per-chunk count is taken as 0.
    const int64_t perChunk = std::max<int64_t>(0, arSTSC[j].samplesPerChunk);
    for (int64_t c = 0; c < chunks && next < arSTCO.size(); ++c) {
      const int64_t bytes = nConstSampleSize ? int64_t(nConstSampleSize) * perChunk : 0;
      arChunks.push_back({counted, counted + perChunk - 1, arSTCO[next++].offset, bytes});
      counted += perChunk;
    }
  }
}

namespace {

// The chunk holding sample i; chunks are in sample order.
const tagTrunkItem* ChunkOf(const std::vector<tagTrunkItem>& chunks, int64_t i) {
  // upper_bound finds the first chunk starting after i; the one before it is the only candidate.
  auto it = std::upper_bound(chunks.begin(), chunks.end(), i,
                             [](int64_t s, const tagTrunkItem& c) { return s < c.firstSample; });
  if (it == chunks.begin()) return nullptr;
  --it;
  return i <= it->lastSample ? &*it : nullptr;
}

}  // namespace

// GetBlock returns 1 with the offset, length and pts of a run of consecutive samples from the
// current one, all within one chunk and at most maxBytes. It returns 0 at the end.
int TRACK::GetBlock(int64_t* pts, int32_t maxBytes, int64_t fileLength, int64_t* offset,
                    int32_t* length) {
  if (maxBytes <= 0 || nTimescale <= 0) return 0;
  const int64_t i = nCurSample;
  // Samples that no chunk holds end the track, as does data past the file.
  const tagTrunkItem* c = ChunkOf(arChunks, i);
  if (nConstSampleSize > 0) {
    if (i >= nConstSampleCount || !c) return 0;
    const int64_t size = nConstSampleSize;
    const int64_t e = i - c->firstSample;
    int64_t m = std::min(c->lastSample - c->firstSample - e + 1, int64_t(nConstSampleCount) - i);
    // For example, with size 4, a chunk of samples 0-99, i=10 and maxBytes 200: m starts at 90,
    // 360 > 200 cuts it to 50, and the block is 200 bytes at offset+40.
    if (size * m > maxBytes) m = maxBytes / size;
    const int64_t at = c->offset + e * size;
    if (m <= 0 || at < 0 || at >= fileLength) return 0;
    nCurSample += m;
    int64_t duration = 0;
    // The block's duration is summed over "stts" from the saved entry and offset, so the clock
    // advances across entry boundaries.
    for (int64_t left = m; nSttsIndex < arSTTS.size();) {
      const int64_t rest = arSTTS[nSttsIndex].count - nSttsOffset;
      if (left < rest) {
        duration += left * arSTTS[nSttsIndex].delta;
        nSttsOffset += left;
        break;
      }
      duration += rest * arSTTS[nSttsIndex].delta;
      left -= rest;
      ++nSttsIndex;
      nSttsOffset = 0;
    }
    *offset = at;
    *length = int32_t(m * size);
    *pts = ClockTo100ns(llCurTime, nTimescale);
    llCurTime += duration;
    return 1;
  }
  if (i >= int64_t(arSamples.size()) || !c) return 0;
  int64_t at = c->offset;
  // A sample's offset is its chunk's offset plus the sizes of the earlier samples in that chunk.
  for (int64_t s = std::max<int64_t>(0, c->firstSample); s < i; ++s) at += arSamples[size_t(s)].size;
  if (at < 0 || at >= fileLength) return 0;
  int64_t total = 0;
  int64_t s = i;
  for (; s <= c->lastSample && s < int64_t(arSamples.size()); ++s) {
    const int32_t size = arSamples[size_t(s)].size;
    if (size < 0 || total + size > maxBytes) break;
    total += size;
    if (total == maxBytes) {
      // The break skips the loop's increment, so the sample that filled the block exactly is
      // counted here.
      ++s;
      break;
    }
  }
  // A sample that fits no block, or that was refused, ends the track.
  if (s == i) return 0;
  nCurSample = s;
  llCurTime = arSamples[size_t(i)].time;
  *offset = at;
  *length = int32_t(total);
  *pts = ClockTo100ns(arSamples[size_t(i)].time, nTimescale);
  return 1;
}

// Seek builds the tables first and returns the start time of the sample it lands on, in 100 ns
// units.
int64_t TRACK::Seek(int64_t time100ns) {
  if (nTimescale <= 0) return 0;
  Init();
  const int64_t target = Time100nsToClock(std::max<int64_t>(0, time100ns), nTimescale);
  // Time 0 resets the positions of both paths.
  if (target == 0) {
    nCurSample = 0;
    llCurTime = 0;
    nSttsIndex = 0;
    nSttsOffset = 0;
    return 0;
  }
  if (nConstSampleSize > 0) {
    int64_t c = 0, k = 0;
    bool placed = false;
    // For example, with stts {100,10}, target 255 finds end 1000 > 255, so n=25: sample 25 at time
    // 250.
    for (size_t j = 0; j < arSTTS.size() && !placed; ++j) {
      const tagSTTS& e = arSTTS[j];
      const int64_t end = c + int64_t(e.count) * e.delta;
      if (end == target) {
        nSttsIndex = j + 1;
        nSttsOffset = 0;
        nCurSample = k + e.count;
        llCurTime = target;
        placed = true;
      } else if (end > target) {
        const int64_t n = (target - c) / e.delta;  // end > target >= c: delta > 0
        nSttsIndex = j;
        nSttsOffset = n;
        nCurSample = k + n;
        llCurTime = c + n * e.delta;
        placed = true;
      }
      c = end;
      k += e.count;
    }
    // Past the end of the table, the position is just after the last sample.
    if (!placed) {
      nSttsIndex = arSTTS.empty() ? 0 : arSTTS.size() - 1;
      nSttsOffset = 0;
      nCurSample = k;
      llCurTime = c;
    }
    return ClockTo100ns(llCurTime, nTimescale);
  }
  if (arSamples.empty()) {
    nCurSample = 0;
    llCurTime = 0;
    return 0;
  }
  const size_t last = arSamples.size() - 1;
  const tagSampleItem& l = arSamples[last];
  if (target >= l.time + l.duration) {
    nCurSample = int64_t(arSamples.size());
    llCurTime = l.time + l.duration;
  } else if (target >= l.time) {
    nCurSample = int64_t(last);
    llCurTime = l.time;
  } else {
    // The times ascend, so each step narrows [lo, hi] with time(hi) > target.
    size_t lo = 0, hi = last, chosen = 0;
    for (int guard = 0; guard < 80; ++guard) {
      const size_t mid = lo + (hi - lo) / 2;
      const tagSampleItem& m = arSamples[mid];
      if (m.time <= target) {
        if (target - m.time <= m.duration || lo == mid) {
          chosen = mid;
          break;
        }
        lo = mid;
      } else {
        hi = mid;
        // A target inside the previous sample's span picks that sample.
        if (mid > 0 && target >= m.time - arSamples[mid - 1].duration) {
          chosen = mid - 1;
          break;
        }
        if (hi <= lo) {
          chosen = lo;
          break;
        }
      }
    }
    nCurSample = int64_t(chosen);
    llCurTime = arSamples[chosen].time;
  }
  return ClockTo100ns(llCurTime, nTimescale);
}
