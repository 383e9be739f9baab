// Samples one at a time from the kept tables: the sample-to-chunk runs are
// walked as the samples advance, and seeks land on sync samples.
#include <algorithm>

#include "Mp4Movie.h"
#include "TimeBase.h"

using TRACK = Mp4Context::TRACK;

namespace {

int32_t RunSamples(const TRACK& t, size_t run) { return std::max(0, t.arSTSC[run].samplesPerChunk); }

void StscReady(TRACK& t) {
  Mp4BoxPathState& b = t.box;
  b.run = 0;
  b.sample = 0;
  b.firstInChunk = 0;
  b.chunk = int64_t(t.arSTSC[0].firstChunk) - 1;
  b.perChunk = RunSamples(t, 0);
  b.nextRunChunk = t.arSTSC.size() > 1 ? int64_t(t.arSTSC[1].firstChunk) - 1 : 0;
}

void StscNext(TRACK& t) {
  Mp4BoxPathState& b = t.box;
  ++b.sample;
  if (b.sample - b.firstInChunk < b.perChunk) return;
  ++b.chunk;
  b.firstInChunk = b.sample;
  if (b.chunk == b.nextRunChunk && b.run + 1 < t.arSTSC.size()) {
    ++b.run;
    b.perChunk = RunSamples(t, b.run);
    b.nextRunChunk = b.run + 1 < t.arSTSC.size() ? int64_t(t.arSTSC[b.run + 1].firstChunk) - 1 : 0;
  }
}

// Where the sample-to-chunk walk is at sample i, counted run by run rather
// than sample by sample (a hostile count would take forever).
void StscSeek(TRACK& t, int64_t i) {
  StscReady(t);
  Mp4BoxPathState& b = t.box;
  int64_t counted = 0;
  for (;;) {
    const bool last = b.run + 1 >= t.arSTSC.size();
    const int64_t chunks = last ? INT64_MAX : b.nextRunChunk - b.chunk;
    if (b.perChunk > 0 && (last || chunks <= 0 || (i - counted) / b.perChunk < chunks)) {
      const int64_t n = (i - counted) / b.perChunk;
      b.chunk += n;
      b.firstInChunk = counted + n * b.perChunk;
      b.sample = i;
      return;
    }
    if (last || chunks <= 0) {
      // No samples in the last run: every sample is a chunk of its own.
      b.chunk += i - counted;
      b.firstInChunk = i;
      b.sample = i;
      return;
    }
    counted += chunks * b.perChunk;
    b.chunk = b.nextRunChunk;
    ++b.run;
    b.perChunk = RunSamples(t, b.run);
    b.nextRunChunk = b.run + 1 < t.arSTSC.size() ? int64_t(t.arSTSC[b.run + 1].firstChunk) - 1 : 0;
  }
}

bool Deliverable(const TRACK& t, int64_t fileLength) {
  const Mp4BoxPathState& b = t.box;
  return b.sample < b.total && b.offset > 0 && b.offset < fileLength && b.size >= 0;
}

}  // namespace

namespace mp4track {

void Ready(TRACK& t, int64_t) {
  Mp4BoxPathState& b = t.box;
  b.time = 0;
  b.offset = t.GetChunkOffset(0);
  b.duration = t.GetSampleDuration(0);
  b.size = t.GetSampleSize(0);
  b.total = t.SampleCount();
  StscReady(t);
}

bool Next(TRACK& t, int64_t fileLength) {
  Mp4BoxPathState& b = t.box;
  const int64_t chunk = b.chunk;
  StscNext(t);
  b.time += b.duration;
  if (b.chunk == chunk)
    b.offset += b.size;
  else
    b.offset = t.GetChunkOffset(b.chunk);
  b.size = t.GetSampleSize(b.sample);
  b.duration = t.GetSampleDuration(b.sample);
  return Deliverable(t, fileLength);
}

int64_t Seek(TRACK& t, int64_t time, int64_t) {
  Mp4BoxPathState& b = t.box;
  int64_t i = std::min(t.GetSampleIndexBefore(std::max<int64_t>(0, time)), b.total);
  if (!t.arSTSS.empty()) i = std::max<int64_t>(0, t.GetSampleIndexBeforeThis(i));
  b.time = t.GetPTS(i);
  StscSeek(t, i);
  int64_t offset = t.GetChunkOffset(b.chunk);
  if (offset >= 0) {
    if (t.nStszConstSize)
      offset += (i - b.firstInChunk) * t.nStszConstSize;
    else
      for (int64_t s = std::max<int64_t>(0, b.firstInChunk); s < i && s < int64_t(t.arSTSZ.size()); ++s)
        offset += t.arSTSZ[size_t(s)].size;
  }
  b.offset = offset;
  b.size = t.GetSampleSize(i);
  b.duration = t.GetSampleDuration(i);
  return b.time;
}

}  // namespace mp4track

bool BoxMOOV::ReadyToDemux(int64_t fileLength) {
  m_fileLength = fileLength;
  m_demuxable.clear();
  if (!bHasMVHD) return false;
  for (auto& [id, track] : mapTracks) {
    if (!track || !track->Demuxable()) continue;
    // A repeated ID may map two traks to one record.
    if (std::find(m_demuxable.begin(), m_demuxable.end(), track) != m_demuxable.end()) continue;
    mp4track::Ready(*track, fileLength);
    m_demuxable.push_back(track);
  }
  return !m_demuxable.empty();
}

namespace {

void Fill(const TRACK& t, BoxMOOV::SAMPLE* s) {
  s->bIsVideo = t.IsVideo();
  s->dwFourCC = t.dwFourCC;
  s->nSize = t.box.size;
  s->nDuration = t.box.duration;
  s->nTimescale = t.nTimescale;
  s->nTrackID = t.nTrackID;
  s->llOffset = t.box.offset;
  s->llTime = t.box.time;
}

}  // namespace

int BoxMOOV::GetNextSampleInfo(SAMPLE* sample) {
  TRACK* best = nullptr;
  for (TRACK* t : m_demuxable)
    if (Deliverable(*t, m_fileLength) && (!best || t->box.offset < best->box.offset)) best = t;
  if (!best || !sample) return 0;
  // The current sample is delivered before the track advances, so a
  // track's last sample comes out and its end leaves the others going.
  Fill(*best, sample);
  mp4track::Next(*best, m_fileLength);
  return 1;
}

int BoxMOOV::GetNextSampleInfo(SAMPLE* sample, int32_t trackID) {
  for (TRACK* t : m_demuxable) {
    if (t->nTrackID != trackID) continue;
    if (!sample || !Deliverable(*t, m_fileLength)) return 0;
    Fill(*t, sample);
    mp4track::Next(*t, m_fileLength);
    return 1;
  }
  return 0;
}

int64_t BoxMOOV::Seek(int64_t time, int32_t trackID) {
  if (time <= 0) {
    ReadyToDemux(m_fileLength);
    return 0;
  }
  for (TRACK* t : m_demuxable) {
    if (t->nTrackID != trackID) continue;
    const int64_t media = Time100nsToClock(time, t->nTimescale);
    return ClockTo100ns(mp4track::Seek(*t, media, m_fileLength), t->nTimescale);
  }
  return -1;
}
