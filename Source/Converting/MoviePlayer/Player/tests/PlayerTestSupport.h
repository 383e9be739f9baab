#pragma once
// What the player tests share: a view that records every picture it is
// handed (its stamp, the audio presentation time and the clock when it
// arrived), the null device's capture, tone analysis, and the fixtures.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstddef>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "AudioCompare.h"
#include "FakeDecoders.h"
#include "ImageView.h"
#include "PlayerClock.h"
#include "PlayerControl.h"
#include "TestFiles.h"

namespace playertest {

// The sanitizer build decodes several times slower, so bounds on single
// pictures widen there; averages keep their bounds.
#if defined(__SANITIZE_ADDRESS__)
constexpr int kTimeScale = 3;
#else
constexpr int kTimeScale = 1;
#endif
constexpr int kFrameMs = 40;

struct Shown {
  int64_t stamp;     // the picture's llPTS
  int64_t audioPts;  // the player's audio presentation time (ms) then
  uint32_t ms;       // the system clock then
  int index;         // the painted index of a fake picture, else -1
};

// Records pictures as the player thread hands them over. The picture is the
// image of a MEDIA_FRAME, so its frame (and stamp) is found from it.
class RecordingView : public IYv12View {
 public:
  explicit RecordingView(PlayerControl* player = nullptr, bool painted = false)
      : m_player(player), m_painted(painted) {}
  void SetCropMode(int) override {}
  void SetCallbackWnd(WindowRef) override {}
  void SetCropRect(tagRECT*) override {}
  void GetCropRect(tagRECT*) override {}
  void SetDisplayResizeMode(IMAGE_RESIZE_METHOD) override {}
  void Update() override {}
  QWidget* GetHwnd() override { return nullptr; }
  int Create(WindowRef, const VRECT&, unsigned long, unsigned long) override { return 1; }
  int ShowYV12Image(tagBITMAPINFO* header, unsigned char*) override {
    if (!header) {
      std::lock_guard<std::mutex> hold(m_lock);
      ++m_clears;
    }
    return 1;
  }
  int ShowYUVImage(const YUVImage* picture) override {
    if (!picture) return 0;
    const auto* frame = reinterpret_cast<const MEDIA_FRAME*>(reinterpret_cast<const char*>(picture) -
                                                             offsetof(MEDIA_FRAME, video.image));
    Shown s{frame->llPTS, m_player ? m_player->GetAudioPlayPTS() : -1, PlayerSystemMs(),
            m_painted ? avtest::PaintedIndex(frame) : -1};
    std::lock_guard<std::mutex> hold(m_lock);
    m_shown.push_back(s);
    return 1;
  }
  std::vector<Shown> Pictures() {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_shown;
  }
  size_t Count() {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_shown.size();
  }
  int Clears() {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_clears;
  }

 private:
  PlayerControl* m_player;
  bool m_painted;
  std::mutex m_lock;
  std::vector<Shown> m_shown;
  int m_clears = 0;
};

// Each picture from `from` on arrived when the sound had reached its stamp,
// and within one frame after it; on a loaded machine a thread can miss its
// turn, so one picture in 25 may be up to four frames late.
inline void ExpectInStep(const std::vector<Shown>& shown, size_t from = 0) {
  int64_t worst = 0;
  size_t lateOnes = 0;
  for (size_t i = from; i < shown.size(); ++i) {
    const int64_t late = shown[i].audioPts - shown[i].stamp / 10000;
    worst = std::max(worst, late);
    if (late > kFrameMs * kTimeScale) ++lateOnes;
    EXPECT_GE(late, 0) << "picture " << i;
    EXPECT_LE(late, 4 * kFrameMs * kTimeScale) << "picture " << i;
  }
  EXPECT_LE(lateOnes, (shown.size() - from) / 25) << "pictures later than one frame";
  printf("latest picture: %lld ms after its time, %zu later than one frame\n", static_cast<long long>(worst),
         lateOnes);
}

// Polls until the condition holds or the time is up; true when it held.
inline bool WaitFor(const std::function<bool()>& condition, int timeoutMs) {
  const uint32_t start = PlayerSystemMs();
  while (!condition()) {
    if (int(PlayerSystemMs() - start) > timeoutMs) return false;
    usleep(2000);
  }
  return true;
}

inline bool WaitEnded(PlayerControl& p, int timeoutMs) {
  return WaitFor([&] { return p.IsActivate() == 0; }, timeoutMs);
}

// The null device's capture: a fresh file named in MORVANTA_SOUND_CAPTURE.
struct Capture {
  explicit Capture(const std::string& dir) : path(dir + "/capture.s16") {
    unlink(path.c_str());
    setenv("MORVANTA_SOUND_CAPTURE", path.c_str(), 1);
  }
  ~Capture() { unsetenv("MORVANTA_SOUND_CAPTURE"); }
  bool Exists() const {
    struct stat st {};
    return stat(path.c_str(), &st) == 0;
  }
  size_t Bytes() const {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? size_t(st.st_size) : 0;
  }
  std::vector<int16_t> Samples() const { return mvtest::BytesToS16(mvtest::ReadFile(path)); }
  std::string path;
};

// One channel of interleaved samples.
inline std::vector<int16_t> Channel(const std::vector<int16_t>& s, int channels, int which, size_t from = 0,
                                    size_t frames = SIZE_MAX) {
  std::vector<int16_t> out;
  for (size_t f = from; f < s.size() / size_t(channels) && out.size() < frames; ++f)
    out.push_back(s[f * size_t(channels) + size_t(which)]);
  return out;
}

// Frequency from rising zero crossings, interpolated between samples.
inline double ToneHz(const std::vector<int16_t>& x, int rate) {
  double first = -1, last = -1;
  int count = 0;
  for (size_t i = 1; i < x.size(); ++i) {
    if (x[i - 1] < 0 && x[i] >= 0) {
      const double t = double(i - 1) + double(-x[i - 1]) / double(x[i] - x[i - 1]);
      if (first < 0) first = t;
      last = t;
      ++count;
    }
  }
  return count > 1 ? double(count - 1) * rate / (last - first) : 0;
}

inline double RmsDb(const std::vector<int16_t>& x) {
  double sum = 0;
  for (int16_t v : x) sum += double(v) * v;
  return x.empty() ? -200 : 10 * std::log10(sum / double(x.size()) + 1e-9);
}

// Index one past the last non-zero sample.
inline size_t SoundEnd(const std::vector<int16_t>& s) {
  size_t n = s.size();
  while (n > 0 && s[n - 1] == 0) --n;
  return n;
}

// Which of the fixture's tones (1, 2 or 3 kHz) a stretch of samples holds.
inline int KiloHertz(const std::vector<int16_t>& x, int rate) { return int(std::lround(ToneHz(x, rate) / 1000.0)); }

// The fixture: 75 pictures in 3 s, tones of 1, 2 and 3 kHz in its seconds.
// audioSeconds / videoSeconds cut either stream.
inline std::string MakeAvVob(const std::string& dir, const std::string& name, double videoSeconds = 3,
                             double audioSeconds = 3) {
  const std::string path = dir + "/" + name;
  char video[96], audio[128];
  snprintf(video, sizeof video, "testsrc2=size=320x240:rate=25:duration=%g", videoSeconds);
  snprintf(audio, sizeof audio, "aevalsrc=sin(2*PI*(1000+1000*floor(t))*t):s=48000:d=%g", audioSeconds);
  EXPECT_EQ(mvtest::Ffmpeg({"-f", "lavfi", "-i", video, "-f", "lavfi", "-i", audio, "-c:v", "mpeg2video", "-g", "12",
                            "-q:v", "3", "-c:a", "ac3", "-f", "vob", path}),
            0);
  return path;
}

}  // namespace playertest
