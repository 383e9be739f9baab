/*
 * Tests the YUV converters on a shared test frame against reference output made by the ffmpeg
 * tool. The RGB converters must be within one step of ffmpeg in each channel. The packed YUV
 * converters must match byte for byte. Further tests cover flipping, odd sizes, the planar copy
 * layout and the colour tables. The fixture supplies TestFrame, kWidth, kHeight, Reference and
 * MaxDiff; the mvtest helpers handle the temporary files and the ffmpeg runs.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "ColorTables.h"
#include "YuvFixture.h"
#include "YuvToRgb.h"

using namespace viewtest;

namespace {

using Converter = void (*)(const unsigned char*, int, const unsigned char*, const unsigned char*, int,
                           unsigned char*, int, int, int);

// Channels of 16-bit words: (shift, bits) per channel.
int MaxWordDiff(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int greenBits) {
  // A size mismatch returns a value no tolerance accepts.
  if (a.size() != b.size()) return 1 << 20;
  // For 565 (greenBits 6) the channels start at bits 0, 5 and 11; for 555 at bits 0, 5 and 10.
  const int shifts[3] = {0, 5, 5 + greenBits};
  const int bits[3] = {5, greenBits, 5};
  int worst = 0;
  for (size_t i = 0; i + 1 < a.size(); i += 2) {
    const int wa = a[i] | (a[i + 1] << 8), wb = b[i] | (b[i + 1] << 8);
    for (int c = 0; c < 3; ++c) {
      const int mask = (1 << bits[c]) - 1;
      worst = std::max(worst, std::abs(((wa >> shifts[c]) & mask) - ((wb >> shifts[c]) & mask)));
    }
    // Bit 15 set in a 555 word scores 100, which fails the one-step limit.
    if (greenBits == 5) worst = std::max(worst, (wa >> 15) * 100);  // bit 15 stays zero
  }
  return worst;
}

struct RgbCase {
  const char* name;
  Converter convert;
  int bytesPerPixel;
  int strideUnit;  // destination stride = width * strideUnit
  const char* ffmpegFormat;
  int greenBits;   // 0: byte channels
};

class RgbFamily : public testing::TestWithParam<RgbCase> {};

TEST_P(RgbFamily, MatchesFfmpegWithinOneStep) {
  const RgbCase& c = GetParam();
  YuvFrame& f = TestFrame();
  // One luma plane and two quarter-size chroma planes.
  ASSERT_EQ(f.bytes.size(), size_t(kWidth * kHeight * 3 / 2));
  std::vector<uint8_t> out(size_t(kWidth) * kHeight * c.bytesPerPixel);
  // RGB members: plane A is V, plane B is U.
  c.convert(f.y(), kWidth, f.v(), f.u(), kWidth / 2, out.data(), kWidth, kHeight, kWidth * c.strideUnit);
  const std::vector<uint8_t> ref = Reference(c.ffmpegFormat);
  if (c.bytesPerPixel == 4) {
    // ffmpeg fills the fourth byte of rgb0 with 255; ours writes 0.
    std::vector<uint8_t> ours, theirs;
    for (size_t i = 0; i < out.size() && i < ref.size(); ++i) {
      if (i % 4 == 3) {
        ASSERT_EQ(out[i], 0);
        continue;
      }
      ours.push_back(out[i]);
      theirs.push_back(ref[i]);
    }
    EXPECT_EQ(out.size(), ref.size());
    // With the fourth bytes removed, only the colour bytes are compared.
    EXPECT_LE(MaxDiff(ours, theirs), 1) << c.name;
  } else if (c.greenBits == 0) {
    EXPECT_LE(MaxDiff(out, ref), 1) << c.name;
  } else {
    // For 16-bit words the tolerance is one step of each channel's own width.
    EXPECT_LE(MaxWordDiff(out, ref, c.greenBits), 1) << c.name;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Formats, RgbFamily,
    testing::Values(RgbCase{"rgb32", yuv2rgb_32, 4, 1, "rgb0", 0}, RgbCase{"rgb24", yuv2rgb_24, 3, 3, "rgb24", 0},
                    RgbCase{"rgb555", yuv2rgb_555, 2, 1, "bgr555le", 5},
                    RgbCase{"rgb565", yuv2rgb_565, 2, 1, "bgr565le", 6}),
    [](const testing::TestParamInfo<RgbCase>& info) { return std::string(info.param.name); });

struct PackedCase {
  const char* name;
  Converter convert;
  const char* ffmpegFormat;
};

class PackedYuv : public testing::TestWithParam<PackedCase> {};

// Two rows share one chroma row: ffmpeg packs the frame with its chroma
// rows doubled (its own vertical chroma scaling picks other rows).
std::vector<uint8_t> PackedReference(const std::string& pixFmt) {
  YuvFrame& f = TestFrame();
  const int cw = kWidth / 2;
  std::vector<uint8_t> planar(f.y(), f.y() + kWidth * kHeight);
  for (const uint8_t* plane : {f.u(), f.v()})
    for (int r = 0; r < kHeight; ++r) planar.insert(planar.end(), plane + (r / 2) * cw, plane + (r / 2 + 1) * cw);
  const std::string dir = mvtest::MakeTempDir("pack");
  mvtest::WriteFile(dir + "/in422.yuv", planar);
  mvtest::Ffmpeg({"-f", "rawvideo", "-pix_fmt", "yuv422p", "-s", "320x240", "-i", dir + "/in422.yuv", "-sws_flags",
                  kExactFlags, "-pix_fmt", pixFmt, "-f", "rawvideo", dir + "/ref.raw"});
  return mvtest::ReadFile(dir + "/ref.raw");
}

TEST_P(PackedYuv, EqualsFfmpegExactly) {
  YuvFrame& f = TestFrame();
  std::vector<uint8_t> out(size_t(kWidth) * kHeight * 2);
  // The packed converters take plane A as U and plane B as V, the other way round from the RGB
  // calls.
  GetParam().convert(f.y(), kWidth, f.u(), f.v(), kWidth / 2, out.data(), kWidth, kHeight, kWidth * 2);
  const std::vector<uint8_t> ref = PackedReference(GetParam().ffmpegFormat);
  ASSERT_EQ(out.size(), ref.size());
  size_t first = 0;
  while (first < out.size() && out[first] == ref[first]) ++first;
  EXPECT_EQ(first, out.size()) << "first difference at byte " << first;
}

INSTANTIATE_TEST_SUITE_P(Layouts, PackedYuv,
                         testing::Values(PackedCase{"yuy2", yuy2_out, "yuyv422"},
                                         PackedCase{"uyvy", uyvy_out, "uyvy422"}),
                         [](const testing::TestParamInfo<PackedCase>& info) { return std::string(info.param.name); });

TEST(ColorConvert, NegativeHeightFlips) {
  YuvFrame& f = TestFrame();
  const size_t row = size_t(kWidth) * 4;
  std::vector<uint8_t> up(row * kHeight), down(row * kHeight);
  // Destination row r of the negative-height result must equal row kHeight - 1 - r of the normal
  // result.
  yuv2rgb_32(f.y(), kWidth, f.v(), f.u(), kWidth / 2, up.data(), kWidth, kHeight, kWidth);
  yuv2rgb_32(f.y(), kWidth, f.v(), f.u(), kWidth / 2, down.data(), kWidth, -kHeight, kWidth);
  for (int r = 0; r < kHeight; ++r)
    ASSERT_EQ(0, memcmp(up.data() + r * row, down.data() + (kHeight - 1 - r) * row, row)) << "row " << r;
}

TEST(ColorConvert, OddSizesStayInsideThePlanes) {
  // 5 x 3: chroma planes of 3 x 2; the sanitizer build sees any overrun.
  std::vector<uint8_t> y(15, 100), u(6, 90), v(6, 160);
  std::vector<uint8_t> rgb24(5 * 3 * 3), rgb32(5 * 3 * 4), packed(4 * 2 * 2, 0xEE);
  yuv2rgb_24(y.data(), 5, v.data(), u.data(), 3, rgb24.data(), 5, 3, 15);
  yuv2rgb_32(y.data(), 5, v.data(), u.data(), 3, rgb32.data(), 5, 3, 5);
  // Whole pairs only: a 4 x 2 area of the 5 x 3 picture.
  yuy2_out(y.data(), 5, u.data(), v.data(), 3, packed.data(), 5, 3, 8);
  EXPECT_EQ(packed[0], 100);
  EXPECT_EQ(packed[1], 90);
  EXPECT_EQ(packed[3], 160);
  // Every pixel of the 24-bit result is the same colour, the last too.
  EXPECT_EQ(0, memcmp(rgb24.data(), rgb24.data() + 3 * 14, 3));
}

TEST(ColorConvert, PlanarCopyLayout) {
  YuvFrame& f = TestFrame();
  // The 16 bytes of row padding check that the copy honours step rather than the width.
  const int step = kWidth + 16;
  std::vector<uint8_t> out(size_t(step) * kHeight * 3 / 2, 0);
  // The call passes V as A and U as B, so plane B in the output must hold U.
  EXPECT_EQ(step / 2, yuv12_out(f.y(), kWidth, f.v(), f.u(), kWidth / 2, out.data(), kWidth, kHeight, step));
  for (int r = 0; r < kHeight; ++r) ASSERT_EQ(0, memcmp(out.data() + r * step, f.y() + r * kWidth, kWidth));
  const uint8_t* b = out.data() + step * kHeight;
  const uint8_t* a = out.data() + step * kHeight * 5 / 4;
  for (int r = 0; r < kHeight / 2; ++r) {
    ASSERT_EQ(0, memcmp(b + r * (step / 2), f.u() + r * (kWidth / 2), kWidth / 2));
    ASSERT_EQ(0, memcmp(a + r * (step / 2), f.v() + r * (kWidth / 2), kWidth / 2));
  }
}

TEST(ColorConvert, TablesFilledTwiceAreEqual) {
  init_yuv2rgb();
  const YuvTables first = GetYuvTables();
  init_yuv2rgb();
  EXPECT_EQ(0, memcmp(&first, &GetYuvTables(), sizeof(YuvTables)));
  // The luma table saturates: entries 0 and 16 are equal, and so are entries 240 and 255.
  EXPECT_EQ(first.luma[0], 0);
  EXPECT_EQ(first.luma[16], 0);
  EXPECT_EQ(first.luma[240], 66752);
  EXPECT_EQ(first.luma[255], 66752);
  EXPECT_EQ(first.vToRed[128], 0);
  EXPECT_EQ(first.uToBlue[240], 517 * 112);
  EXPECT_EQ(first.vToGreen[16], -208 * -112);
  EXPECT_EQ(first.uToGreen[0], -100 * -112);
}

}  // namespace
