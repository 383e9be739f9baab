// The BT.601 conversions against ffmpeg's own studio-range conversion of a
// test picture: within one step in every sample.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "ColorConvert.h"
#include "RgbTestSupport.h"
#include "TestFiles.h"

namespace {

// Must agree with the "64x48" strings passed to ffmpeg. The size checks on the files read back
// catch any mismatch.
constexpr int kW = 64, kH = 48;

// ffmpeg converts rawvideo from one pixel format to another; the scaler
// flags pick block-mean chroma going down and repeated chroma coming up,
// the rules the conversions use.
bool Convert(const std::string& in, const char* from, const std::string& out, const char* to,
             const char* flags) {
  // True only when ffmpeg exits with status 0. The caller reads the output file back itself.
  return mvtest::RunProgram({"ffmpeg", "-nostdin", "-y", "-loglevel", "error", "-f", "rawvideo",
                             "-pix_fmt", from, "-s", "64x48", "-i", in, "-sws_flags", flags,
                             "-f", "rawvideo", "-pix_fmt", to, out}) == 0;
}

// The largest absolute difference between corresponding bytes, or 0 when n is 0.
int MaxDiff(const uint8_t* a, const uint8_t* b, size_t n) {
  int worst = 0;
  for (size_t i = 0; i < n; ++i) worst = std::max(worst, std::abs(int(a[i]) - int(b[i])));
  return worst;
}

}  // namespace

TEST(RgbAgainstFfmpeg, Bt601BothWaysWithinOneStep) {
  // Skipped rather than failed on machines without ffmpeg.
  if (!mvtest::HaveProgram("ffmpeg")) GTEST_SKIP() << "ffmpeg is not installed";
  const std::string dir = mvtest::MakeTempDir("ffmpeg");
  const std::string rgb = dir + "/src.rgb", yuv = dir + "/ff.yuv", back = dir + "/back.rgb";
  // One frame of ffmpeg's generated test pattern, stored top-down as bgr24, the same byte order as
  // the 24-bit bitmaps.
  ASSERT_EQ(0, mvtest::RunProgram({"ffmpeg", "-nostdin", "-y", "-loglevel", "error", "-f",
                                   "lavfi", "-i", "testsrc2=size=64x48", "-frames:v", "1",
                                   "-pix_fmt", "bgr24", "-f", "rawvideo", rgb}));
  ASSERT_TRUE(Convert(rgb, "bgr24", yuv, "yuv420p", "area+accurate_rnd+bitexact"));
  ASSERT_TRUE(Convert(yuv, "yuv420p", back, "bgr24",
                      "neighbor+accurate_rnd+full_chroma_int+bitexact"));
  const std::vector<uint8_t> src = mvtest::ReadFile(rgb), ff = mvtest::ReadFile(yuv),
                             ffBack = mvtest::ReadFile(back);
  // For 64x48, that is 3072 luma bytes, 768 bytes per chroma plane and RGB rows of 192 bytes.
  const size_t lumaSize = size_t(kW) * kH, chromaSize = lumaSize / 4, row = size_t(kW) * 3;
  ASSERT_EQ(lumaSize * 3, src.size());
  ASSERT_EQ(lumaSize + 2 * chromaSize, ff.size());
  ASSERT_EQ(lumaSize * 3, ffBack.size());

  // ffmpeg's pictures are top-down, the bitmaps bottom-up.
  std::vector<uint8_t> bitmap(src.size());
  for (int r = 0; r < kH; ++r)
    std::copy(src.begin() + r * row, src.begin() + (r + 1) * row,
              bitmap.begin() + (kH - 1 - r) * row);
  std::vector<uint8_t> y(lumaSize), u(chromaSize), v(chromaSize);
  const auto h24 = rgbtest::Header(kW, kH, 24);
  Rgb24_2_yuv420(y.data(), u.data(), v.data(), kW, kW / 2, kW / 2, &h24, bitmap.data());
  EXPECT_LE(MaxDiff(y.data(), ff.data(), lumaSize), 1);
  EXPECT_LE(MaxDiff(u.data(), ff.data() + lumaSize, chromaSize), 1);
  EXPECT_LE(MaxDiff(v.data(), ff.data() + lumaSize + chromaSize, chromaSize), 1);

  std::vector<uint8_t> out(src.size());
  auto hdr = rgbtest::Header(kW, kH, 24);
  // Converts ffmpeg's own planes rather than ours, so this comparison sees only the YUV to RGB
  // step. Output rows are flipped back when compared.
  Yuv420_2_rgb24(&hdr, out.data(), ff.data(), ff.data() + lumaSize,
                 ff.data() + lumaSize + chromaSize, kW, kW / 2, kW / 2);
  for (int r = 0; r < kH; ++r)
    EXPECT_LE(MaxDiff(out.data() + (kH - 1 - r) * row, ffBack.data() + r * row, row), 1)
        << "row " << r;
}
