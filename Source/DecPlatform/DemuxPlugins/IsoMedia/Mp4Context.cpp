/*
 * Maps brands to file modes, finds tracks by ID or index, and answers per-track lookups in the
 * time-to-sample, size, chunk-offset and sync tables by walking them linearly. Tracks are owned
 * through unique pointers, so the TRACK pointers handed out stay valid as more tracks are added,
 * until Clear or reassignment. The current track is an index set by SetCurrentTrack.
 * BoundSampleCounts runs after the box walk and cuts the counts of fixed-size tracks to the file
 * length.
 */
#include "Mp4Context.h"

#include <algorithm>

#include "PortTypes.h"

MP4_FILE_MODE Mp4ModeOfBrand(uint32_t brand) {
  switch (brand) {
    case FourCC("qt  "): return MP4_MODE_MOV;
    case FourCC("mp41"): case FourCC("mp42"): case FourCC("isom"): return MP4_MODE_MP4;
    case FourCC("3gp4"): return MP4_MODE_3GP;
    case FourCC("MSNV"): return MP4_MODE_PSP;
    case FourCC("3g2a"): return MP4_MODE_3G2;
    default: return MP4_MODE_UNKNOWN;
  }
}

bool Mp4Context::SetMajorBrand(uint32_t brand) {
  dwMajorBrand = brand;
  nFileMode = Mp4ModeOfBrand(brand);
  return nFileMode != MP4_MODE_UNKNOWN;
}

// A compatible brand is used only while the mode is still unknown, so the first known brand wins.
bool Mp4Context::SetCompatibleBrand(uint32_t brand) {
  if (nFileMode == MP4_MODE_UNKNOWN) nFileMode = Mp4ModeOfBrand(brand);
  return nFileMode != MP4_MODE_UNKNOWN;
}

Mp4Context::TRACK* Mp4Context::AddTrack(int32_t id) {
  arTracks.push_back(std::make_unique<TRACK>());
  arTracks.back()->nTrackID = id;
  return arTracks.back().get();
}

// An unknown ID leaves the current track unchanged; with duplicate IDs, the first track matches.
void Mp4Context::SetCurrentTrack(int32_t id) {
  for (size_t i = 0; i < arTracks.size(); ++i) {
    if (arTracks[i]->nTrackID == id) {
      nCurTrack = int32_t(i);
      return;
    }
  }
}

Mp4Context::TRACK* Mp4Context::GetCurrentTrack() const {
  return nCurTrack >= 0 ? GetTrackByIndex(size_t(nCurTrack)) : nullptr;
}

Mp4Context::TRACK* Mp4Context::GetTrack(int32_t id) const {
  for (const auto& t : arTracks)
    if (t->nTrackID == id) return t.get();
  return nullptr;
}

bool Mp4Context::TRACK::IsVideo() const { return dwHandler == FourCC("vide"); }
bool Mp4Context::TRACK::IsSound() const { return dwHandler == FourCC("soun"); }

bool Mp4Context::TRACK::Demuxable() const {
  return (IsVideo() || IsSound()) && nTimescale > 0 && bHasSTSD && bHasSTTS && bHasSTSC &&
         bHasSTSZ && bHasSTCO && !arSTSC.empty() && !arSTCO.empty();
}

int64_t Mp4Context::TRACK::TotalSamples() const {
  int64_t total = 0;
  for (const tagSTTS& e : arSTTS) total += e.count;
  return total;
}

// The count is capped by whichever of the time and size tables describes fewer samples.
int64_t Mp4Context::TRACK::SampleCount() const {
  const int64_t sized = nStszConstSize ? nStszCount : int64_t(arSTSZ.size());
  return std::min(TotalSamples(), sized);
}

// The tracks share one byte budget in order. For example, with a 1000-byte file and track A at
// size 4, count 300: A keeps 250 and leaves 0, so a later fixed-size track drops to 0.
void Mp4Context::BoundSampleCounts(int64_t fileLength) {
  int64_t left = std::max<int64_t>(0, fileLength);
  for (const auto& t : arTracks) {
    if (t->nStszConstSize <= 0) continue;
    t->nStszCount = std::min(t->nStszCount, left / t->nStszConstSize);
    left -= t->nStszCount * t->nStszConstSize;
    if (t->nConstSampleSize) t->nConstSampleCount = int32_t(std::min<int64_t>(t->nConstSampleCount, t->nStszCount));
  }
}

int64_t Mp4Context::TRACK::GetPTS(int64_t i) const {
  if (nSttsConstDelta) return i * nSttsConstDelta;
  int64_t k = 0, t = 0;
  for (const tagSTTS& e : arSTTS) {
    // Index i lies in an entry when i <= k + count. For example, with stts {3,10},{2,20}, i=4
    // gives 30+20=50. Past the table, the total duration is returned.
    if (k + e.count >= i) return t + int64_t(e.delta) * (i - k);
    k += e.count;
    t += int64_t(e.delta) * e.count;
  }
  return t;
}

int64_t Mp4Context::TRACK::GetSampleIndexBefore(int64_t time) const {
  if (time <= 0) return 0;
  if (nSttsConstDelta) return time / nSttsConstDelta;
  int64_t k = 0, t = 0;
  for (const tagSTTS& e : arSTTS) {
    const int64_t end = t + int64_t(e.count) * e.delta;
    // A zero delta never ends past the target, so it is never divided by.
    if (end > time) return k + (time - t) / e.delta;
    k += e.count;
    t = end;
  }
  return k;
}

int32_t Mp4Context::TRACK::GetSampleDuration(int64_t i) const {
  if (nSttsConstDelta) return nSttsConstDelta;
  int64_t k = 0;
  for (const tagSTTS& e : arSTTS) {
    if (k + e.count > i) return e.delta;
    k += e.count;
  }
  // Past the time table, the duration is 0.
  return 0;
}

int32_t Mp4Context::TRACK::GetSampleSize(int64_t i) const {
  if (nStszConstSize) return nStszConstSize;
  return i >= 0 && i < int64_t(arSTSZ.size()) ? arSTSZ[size_t(i)].size : 0;
}

int64_t Mp4Context::TRACK::GetChunkOffset(int64_t k) const {
  return k >= 0 && k < int64_t(arSTCO.size()) ? arSTCO[size_t(k)].offset : -1;
}

int64_t Mp4Context::TRACK::GetSampleIndexBeforeThis(int64_t i) const {
  int64_t best = 0;
  for (uint32_t s : arSTSS) {
    const int64_t index = int64_t(s) - 1;
    // The sync list is scanned in stored order and stops at the first entry past i. With none at
    // or before i, the answer is 0.
    if (index > i) break;
    if (index > best) best = index;
  }
  return best;
}
