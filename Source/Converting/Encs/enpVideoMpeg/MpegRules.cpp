// The settings rules the MPEG encoders and muxers share: presets from the
// picture size, picture rates, aspect and the DVD rate limits.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <numeric>

#include "MpegPlugin.h"
#include "MpegVideoOut.h"
#include "PortTypes.h"

namespace {

constexpr int kDvdWidth = 720;
constexpr int kDvdMaxVideo = 9800000;
constexpr int kDvdMaxTotal = 9878400;  // 98 % of the DVD mux rate

struct Rate {
  int num;
  int den;
};
// Candidate picture rates; VideoRate picks the nearest, and on a tie it keeps the earlier entry.
constexpr Rate kRates[] = {{24000, 1001}, {24, 1}, {25, 1}, {30000, 1001}, {30, 1}, {50, 1}, {60000, 1001}, {60, 1}};

}  // namespace

int VideoPreset(const EncodeParam& p) {
  const int w = p.video.nWidth, h = p.video.nHeight;
  // 352×240 or 352×288 gives preset 0 only for 'mpg1' output; other 352-wide pictures give 2. 480
  // or 720 wide with 480 or 576 lines gives 3 or 4, and 1080 or more wide gives 25. The rest give
  // 0 up to 288 wide, else 2.
  if (w == 352) return ((h == 240 || h == 288) && p.dwFileFormat == FourCC("mpg1")) ? 0 : 2;
  if (w == 480 || w == 720) return (h == 480 || h == 576) ? (w == 480 ? 3 : 4) : 2;
  if (w >= 1080) return 25;
  return w <= 288 ? 0 : 2;
}

bool IsPal(const EncodeParam& p) { return std::fabs(p.video.dFrameRate - 25.0) < 0.001; }

void VideoRate(double fps, int* num, int* den) {
  const Rate* best = &kRates[0];
  for (const Rate& r : kRates)
    if (std::fabs(double(r.num) / r.den - fps) < std::fabs(double(best->num) / best->den - fps)) best = &r;
  *num = best->num;
  *den = best->den;
}

// Sample aspect is display aspect × height : aspect × width, reduced; 4:3 at 720×576 gives
// 2304:2160 = 16:15.
void SampleAspect(const EncodeParam& p, int* num, int* den) {
  const bool given = p.video.nAspectX > 0 && p.video.nAspectY > 0;
  const int64_t n = int64_t(given ? p.video.nAspectX : 4) * p.video.nHeight;
  const int64_t d = int64_t(given ? p.video.nAspectY : 3) * p.video.nWidth;
  // The gcd is zero only when both terms are zero, which yields 1:1.
  const int64_t g = std::gcd(n, d);
  *num = g ? int(n / g) : 1;
  *den = g ? int(d / g) : 1;
}

int VideoVbvBits(const EncodeParam& p) {
  MpegVideoSettings s;
  mpegOutVideoDefaults(&s, VideoPreset(p), IsPal(p));
  return s.nVbvBits;
}

int MpegReviseVideoParam(EncodeParam* p) {
  if (!p) return 0;
  // Sizes round down to even, so 721 becomes 720; a size that ends up 0 or less rejects the
  // settings.
  p->video.nWidth &= ~1;
  p->video.nHeight &= ~1;
  if (p->video.nWidth <= 0 || p->video.nHeight <= 0) return 0;
  int num = 0, den = 1;
  // 720×576 and 720×480 get the fixed rates 25 and 30000/1001; other sizes snap to the nearest
  // table rate, and dFrameRate is rewritten to it.
  if (p->video.nWidth == 720 && p->video.nHeight == 576) {
    num = 25;
  } else if (p->video.nWidth == 720 && p->video.nHeight == 480) {
    num = 30000;
    den = 1001;
  } else {
    VideoRate(p->video.dFrameRate, &num, &den);
  }
  p->video.dFrameRate = double(num) / den;
  // A DVD program stream carries at most 9.8 Mbit/s of video, and the
  // streams together must leave the muxer room for its packs.
  const bool dvd = (p->dwFileFormat == FourCC("MPG2") || p->dwFileFormat == FourCC("mpg2")) &&
                   p->video.nWidth == kDvdWidth;
  if (dvd) {
    const int audio = p->bNoAudio ? 0 : std::max(p->audio.nBitrate, 0);
    // With 448000 of audio the cap is min(9800000, 9878400 − 448000) = 9430400; under variable
    // rate both the ceiling and the average are capped.
    const int cap = std::min(kDvdMaxVideo, kDvdMaxTotal - audio);
    if (p->video.bVBR) {
      if (p->video.nMaxBitrate > cap) p->video.nMaxBitrate = cap;
      if (p->video.nBitrate > cap) p->video.nBitrate = cap;
    } else if (p->video.nBitrate > cap) {
      p->video.nBitrate = cap;
    }
  }
  return 1;
}

int MuxPreset(const EncodeParam& p, bool twoPass) {
  const int w = p.video.nWidth, h = p.video.nHeight;
  // Two-pass output 1080 or more wide is tested before the 720 and width checks.
  if (twoPass && w >= 1080) return 4130;
  if (w == 720) return h < 480 ? 4097 : 4112;
  if (w >= 400) return 4112;
  return p.dwFileFormat == FourCC("mpg1") ? 4096 : 4112;
}

int FindBitrate(int kbps) {
  int best = kLayer2Rates[0];
  for (int r : kLayer2Rates)
    if (std::abs(int64_t(r) - kbps) <= std::abs(int64_t(best) - kbps)) best = r;  // a tie takes the later rate
  return best;
}

int BitrateIndex(int kbps) {
  // Returns the first table rate not below kbps, counted from 1; 100 gives 112, index 7.
  for (int i = 0; i < 14; ++i)
    if (kLayer2Rates[i] >= kbps) return i + 1;
  return 14;
}

int FindSamplerate(int rate) { return rate == 44100 || rate == 48000 ? 1 : 0; }

int MPVReviseAudioParam(AudioParam* /*audio*/) { return 1; }
