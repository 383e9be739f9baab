#pragma once
// What the clips and the slideshow sources share: rounding, the interval
// check, the source's stream description and the audio-video mark.
#include <cmath>
#include <cstdint>

#include "Programs/MediaInfo.h"
#include "FileDecoder/DecoderInterfaces.h"

// trunc(x + 0.5), as every count and time of the timeline is rounded.
inline double RoundHalf(double x) { return std::trunc(x + 0.5); }
inline int64_t RoundToInt64(double x) {
  const double r = RoundHalf(x);
  if (!(r > -9.2e18)) return r != r ? 0 : INT64_MIN;
  if (r > 9.2e18) return INT64_MAX;
  return int64_t(r);
}
inline int32_t RoundToInt32(double x) {
  const int64_t r = RoundToInt64(x);
  return r > INT32_MAX ? INT32_MAX : r < INT32_MIN ? INT32_MIN : int32_t(r);
}
// Frame rates above 200 are taken as 30.
inline double SaneFrameRate(double rate) { return rate > 200 ? 30 : rate; }

constexpr uint32_t kSourceFlagEndless = 0x02;

// Next() count times; how many of them succeeded.
template <typename Steps>
int NextTimes(Steps& s, int count) {
  int done = 0;
  for (int i = 0; i < count; ++i)
    if (s.Next()) ++done;
  return done;
}

struct ClipInterval {
  double outDuration = 0;
  double srcDuration = 0;
};

// Settles a clip's interval: negative starts become 0, unset ends come from
// the other interval or the source; the end fields receive the effective
// values.
ClipInterval CheckInterval(double& start, double& end, double& begin, double& srcEnd, double sourceDuration,
                           uint32_t sourceFlags);

// The stream of the file's media information that the request names (by
// program and stream identifier, else the first); false when there is none.
bool FindSourceStream(const wchar_t* path, uint32_t libFourCC, const DecParam* request, AV_STREAM_TYPE type,
                      StreamInfo* out);

// The audio-video mark: the first stamp of the last audio source frame any
// clip decoded and the output time of its first byte (100 ns).
void AvMarkClear();
void AvMarkSet(int64_t stamp, int64_t output);
bool AvMarkGet(int64_t* stamp, int64_t* output);
