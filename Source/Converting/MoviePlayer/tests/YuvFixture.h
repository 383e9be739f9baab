#pragma once
// A 320 x 240 testsrc2 frame as yuv420p planes, and ffmpeg's conversions of
// it to packed formats with exact (nearest, bit-exact) scaling.
#include <cstdint>
#include <string>
#include <vector>

#include "AudioCompare.h"
#include "TestFiles.h"

namespace viewtest {

constexpr int kWidth = 320, kHeight = 240;
constexpr const char* kExactFlags = "neighbor+accurate_rnd+full_chroma_int+bitexact";

struct YuvFrame {
  std::string path;
  std::vector<uint8_t> bytes;
  uint8_t* y() { return bytes.data(); }
  uint8_t* u() { return bytes.data() + kWidth * kHeight; }
  uint8_t* v() { return u() + (kWidth / 2) * (kHeight / 2); }
};

inline YuvFrame& TestFrame() {
  static YuvFrame frame = [] {
    YuvFrame f;
    f.path = mvtest::MakeTempDir("yuv") + "/in.yuv";
    mvtest::Ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=320x240", "-frames:v", "1", "-pix_fmt", "yuv420p", "-f",
                    "rawvideo", f.path});
    f.bytes = mvtest::ReadFile(f.path);
    return f;
  }();
  return frame;
}

// ffmpeg's conversion of the test frame to a raw packed format.
inline std::vector<uint8_t> Reference(const std::string& pixFmt) {
  const std::string out = mvtest::MakeTempDir("ref") + "/ref.raw";
  mvtest::Ffmpeg({"-f", "rawvideo", "-pix_fmt", "yuv420p", "-s", "320x240", "-i", TestFrame().path, "-sws_flags",
                  kExactFlags, "-pix_fmt", pixFmt, "-f", "rawvideo", out});
  return mvtest::ReadFile(out);
}

inline int MaxDiff(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  if (a.size() != b.size()) return 1 << 20;
  int worst = 0;
  for (size_t i = 0; i < a.size(); ++i) worst = std::max(worst, std::abs(int(a[i]) - int(b[i])));
  return worst;
}

}  // namespace viewtest
