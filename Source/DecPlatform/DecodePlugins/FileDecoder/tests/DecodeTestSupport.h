#pragma once
// Fixtures and references for the end-to-end tests of the decoder objects
// through the decode front: media made by ffmpeg, ffprobe's description and
// ffmpeg's raw decode to compare with.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "AudioCompare.h"
#include "FrontApi.h"
#include "HostDecode.h"

namespace mvtest {

// The decode front with the application folder's file decoder library
// loaded, for one test.
class FrontFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(front.ok()) << "decodefront.dylib did not load";
    ASSERT_EQ(front.DecLibInit(0), 0);
    dir = MakeTempDir("media");
    // Each test starts with an empty cache, also when tests share a process.
    std::error_code ec;
    std::filesystem::remove_all(std::string(getenv("TMPDIR")) + "/.MediaCaches", ec);
  }
  void TearDown() override {
    if (front.ok()) front.DecLibRelease();
  }
  // Skips the test when a plug-in it needs is not in the application folder.
  bool Need(std::initializer_list<const char*> plugins) {
    for (const char* p : plugins)
      if (!HavePlugin(p)) {
        missing = p;
        return false;
      }
    return true;
  }

  FrontApi front;
  std::string dir;
  std::string missing;
};

#define MV_NEED_PLUGINS(...)                                                   \
  do {                                                                         \
    if (!Need({__VA_ARGS__})) GTEST_SKIP() << missing << " is not built yet"; \
  } while (0)

// "key=value" lines of ffprobe -show_streams, one map per stream.
inline std::vector<std::map<std::string, std::string>> ProbeStreams(const std::string& path) {
  std::vector<std::map<std::string, std::string>> out;
  std::istringstream in(RunAndCapture({"ffprobe", "-v", "error", "-show_streams", path}));
  for (std::string line; std::getline(in, line);) {
    if (line == "[STREAM]") out.emplace_back();
    const size_t eq = line.find('=');
    if (eq != std::string::npos && !out.empty()) out.back()[line.substr(0, eq)] = line.substr(eq + 1);
  }
  return out;
}

// ffmpeg's decode of the first video stream as planar 4:2:0 pictures.
struct RawVideo {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> bytes;
  size_t FrameSize() const { return size_t(width) * height + 2 * size_t((width + 1) / 2) * ((height + 1) / 2); }
  size_t Count() const { return FrameSize() ? bytes.size() / FrameSize() : 0; }
  const uint8_t* Frame(size_t i) const { return bytes.data() + i * FrameSize(); }
};

inline RawVideo FfmpegDecodeVideo(const std::string& path, int width, int height) {
  RawVideo raw;
  raw.width = width;
  raw.height = height;
  const std::string out = path + ".ref.yuv";
  if (Ffmpeg({"-i", path, "-map", "0:v:0", "-f", "rawvideo", "-pix_fmt", "yuv420p", out}) == 0)
    raw.bytes = ReadFile(out);
  return raw;
}

// PSNR (dB) of a decoded picture against reference picture i; 99 when equal.
inline double PicturePsnr(const MEDIA_FRAME* f, const RawVideo& ref, size_t i) {
  const YUVImage& img = f->video.image;
  if (img.nWidth != ref.width || img.nHeight != ref.height) return 0;
  const uint8_t* r = ref.Frame(i);
  const int cw = (ref.width + 1) / 2, ch = (ref.height + 1) / 2;
  double sum = 0;
  size_t n = 0;
  auto plane = [&](const uint8_t* p, int pitch, const uint8_t* q, int w, int h) {
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const double d = double(p[y * pitch + x]) - double(q[y * w + x]);
        sum += d * d;
        ++n;
      }
  };
  plane(img.pY, img.nPitchY, r, ref.width, ref.height);
  plane(img.pU, img.nPitchU, r + ref.width * ref.height, cw, ch);
  plane(img.pV, img.nPitchV, r + ref.width * ref.height + cw * ch, cw, ch);
  if (sum == 0) return 99;
  return 10 * std::log10(255.0 * 255.0 / (sum / double(n)));
}

// Decodes every picture of a file through the video decoder object and
// checks each against the reference picture of the same index; answers how
// many there were.
inline size_t ExpectEveryPictureMatches(FrontApi& front, const std::wstring& path, const RawVideo& reference,
                                        double minPsnr = 40.0) {
  VideoDecoder* d = front.VDInit(path.c_str(), nullptr, nullptr, 0);
  EXPECT_NE(d, nullptr);
  if (!d) return 0;
  size_t count = 0;
  for (MEDIA_FRAME* f = d->GetFrame(); f; f = d->Forward(1) == 1 ? d->GetFrame() : nullptr) {
    if (count >= reference.Count()) {
      ADD_FAILURE() << "more pictures than ffmpeg decodes";
      break;
    }
    EXPECT_GE(PicturePsnr(f, reference, count), minPsnr) << "picture " << count;
    ++count;
  }
  front.VDRelease(d);
  return count;
}

// The reference picture nearest to a decoded one: its index and PSNR.
inline std::pair<int, double> BestMatch(const MEDIA_FRAME* f, const RawVideo& ref) {
  std::pair<int, double> best{-1, 0};
  for (size_t i = 0; i < ref.Count(); ++i) {
    const double p = PicturePsnr(f, ref, i);
    if (p > best.second) best = {int(i), p};
  }
  return best;
}

}  // namespace mvtest
