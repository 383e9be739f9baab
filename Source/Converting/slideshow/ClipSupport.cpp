/*
 * Supplies what the clips and sources share: settling a clip's output and source intervals in
 * place, picking one stream out of a file's media information, and a process-wide audio-video
 * mark. The mark is a pair guarded by one mutex; -1, -1 means unset. Clips set it for each decoded
 * frame and clear it on Start and End, and readers get it through AvMarkGet.
 */
#include "ClipSupport.h"

#include <mutex>

#include "DecodeFront/DecodeFront.h"

namespace {
// Magnitudes under 1e-6 count as unset ends.
constexpr double kSet = 1e-6;
// The length given to an endless source when neither end is set.
constexpr double kEndlessSeconds = 36000;

std::mutex g_markLock;
int64_t g_markStamp = -1;
int64_t g_markOutput = -1;
}  // namespace

// Example: start 2, end 0, begin 1, srcEnd 0, source 10 s. The source interval is 9 s, the output
// takes 9 s too, end becomes 11 and srcEnd 10. An endless source with start 2 and end 5 gets 3 s
// on both sides.
ClipInterval CheckInterval(double& start, double& end, double& begin, double& srcEnd, double sourceDuration,
                           uint32_t sourceFlags) {
  ClipInterval c;
  if (start < 0) start = 0;
  if (begin < 0) begin = 0;
  const bool outSet = std::fabs(end) >= kSet;
  if (outSet) c.outDuration = end - start;
  if (std::fabs(srcEnd) >= kSet) {
    c.srcDuration = srcEnd - begin;
  } else if (sourceFlags & kSourceFlagEndless) {
    if (outSet) {
      c.srcDuration = c.outDuration;
    } else {
      c.srcDuration = c.outDuration = kEndlessSeconds;
    }
  } else {
    c.srcDuration = sourceDuration - begin;
  }
  if (std::fabs(c.outDuration) < kSet) c.outDuration = c.srcDuration;
  end = start + c.outDuration;
  srcEnd = begin + c.srcDuration;
  return c;
}

// The program and stream are matched by identifier, otherwise the first of each is used. A null
// request always takes the first. The StreamInfo is copied out before the media information is
// released.
bool FindSourceStream(const wchar_t* path, uint32_t libFourCC, const DecParam* request, AV_STREAM_TYPE type,
                      StreamInfo* out) {
  MEDIA_FILE_INFO* info = GetMediaInfo(path, libFourCC);
  if (!info) return false;
  bool found = false;
  if (info->nProgramCount > 0 && info->pPrograms) {
    const ProgramInfo* program = &info->pPrograms[0];
    for (int i = 0; request && i < info->nProgramCount; ++i)
      if (int32_t(info->pPrograms[i].dwProgramID) == request->nProgramID) {
        program = &info->pPrograms[i];
        break;
      }
    const bool video = type == AV_STREAM_TYPE_VIDEO;
    const int count = video ? program->nVideoCount : program->nAudioCount;
    const StreamInfo* streams = video ? program->pVideoStreams : program->pAudioStreams;
    if (count > 0 && streams) {
      const StreamInfo* s = &streams[0];
      for (int i = 0; request && i < count; ++i)
        if (int32_t(streams[i].dwStreamID) == request->nStreamID) {
          s = &streams[i];
          break;
        }
      *out = *s;
      found = true;
    }
  }
  ReleaseMediaInfo(info);
  return found;
}

// -1, -1 is the unset state. AvMarkGet reports false only when both halves are -1.
void AvMarkClear() { AvMarkSet(-1, -1); }

void AvMarkSet(int64_t stamp, int64_t output) {
  std::lock_guard<std::mutex> lock(g_markLock);
  g_markStamp = stamp;
  g_markOutput = output;
}

// The lock makes the stamp and output time read as a pair set by one AvMarkSet call.
bool AvMarkGet(int64_t* stamp, int64_t* output) {
  std::lock_guard<std::mutex> lock(g_markLock);
  if (g_markStamp == -1 && g_markOutput == -1) return false;
  *stamp = g_markStamp;
  *output = g_markOutput;
  return true;
}
