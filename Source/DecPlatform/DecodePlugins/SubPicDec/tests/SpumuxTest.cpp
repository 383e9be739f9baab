// Sub-pictures compiled by Debian's spumux from a PNG decode to the PNG's
// own alpha mask, one palette colour per PNG colour.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "AudioCompare.h"
#include "DVDSubtitle.h"
#include "SpuUnits.h"
#include "TestFiles.h"

namespace {

constexpr int kWidth = 720;
constexpr int kHeight = 480;

struct Rgba {
  uint8_t r, g, b, a;
};

// A transparent picture with a white chequered bar and a red block; the
// bar's last line is the picture's lowest visible one.
std::vector<Rgba> MaskPicture() {
  std::vector<Rgba> p(size_t(kWidth) * kHeight, Rgba{0, 0, 0, 0});
  for (int y = 100; y <= 130; ++y)
    for (int x = 200; x <= 410; ++x)
      if ((x / 10 + y / 10) % 3 != 0) p[size_t(y) * kWidth + size_t(x)] = {255, 255, 255, 255};
  for (int y = 40; y <= 51; ++y)
    for (int x = 51; x <= 70; ++x) p[size_t(y) * kWidth + size_t(x)] = {255, 0, 0, 255};
  return p;
}

class Spumux : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!mvtest::HaveProgram("spumux") || !mvtest::HaveProgram("ffmpeg")) return;
    const std::string dir = mvtest::MakeTempDir("spumux");
    const std::vector<Rgba> picture = MaskPicture();
    const uint8_t* raw = reinterpret_cast<const uint8_t*>(picture.data());
    ASSERT_TRUE(mvtest::WriteFile(dir + "/mask.rgba", std::vector<uint8_t>(raw, raw + picture.size() * 4)));
    ASSERT_EQ(mvtest::Ffmpeg({"-f", "rawvideo", "-pix_fmt", "rgba", "-s", "720x480", "-i", dir + "/mask.rgba",
                              "-frames:v", "1", dir + "/mask.png"}),
              0);
    ASSERT_EQ(mvtest::Ffmpeg({"-f", "lavfi", "-i", "testsrc=size=720x480:rate=30000/1001", "-t", "0.5",
                              "-target", "ntsc-dvd", "-b:v", "1M", "-an", dir + "/clip.mpg"}),
              0);
    ASSERT_TRUE(mvtest::WriteFile(dir + "/subs.xml",
                                  "<subpictures><stream><spu start=\"00:00:00.10\" end=\"00:00:00.40\" "
                                  "image=\"" +
                                      dir + "/mask.png\"/></stream></subpictures>\n"));
    ASSERT_EQ(
        mvtest::RunProgram({"spumux", "-m", "dvd", dir + "/subs.xml"}, dir + "/subs.mpg", dir + "/clip.mpg"),
        0);
    s_streams =
        new std::map<int, std::vector<uint8_t>>(spu::SubPictureStreams(mvtest::ReadFile(dir + "/subs.mpg")));
  }
  static void TearDownTestSuite() {
    delete s_streams;
    s_streams = nullptr;
  }
  void SetUp() override {
    if (!s_streams) GTEST_SKIP() << "spumux or ffmpeg is not installed";
  }
  static std::map<int, std::vector<uint8_t>>* s_streams;
};

std::map<int, std::vector<uint8_t>>* Spumux::s_streams = nullptr;

std::vector<uint8_t> Palette() {
  std::vector<uint8_t> p;
  for (int k = 0; k < 16; ++k) p.insert(p.end(), {uint8_t(16 + 13 * k), 128, 128});
  return p;
}

TEST_F(Spumux, TheUnitDecodesToThePngsAlphaMask) {
  ASSERT_EQ(s_streams->count(0x20), 1u);
  const std::vector<uint8_t>& bytes = s_streams->at(0x20);
  const std::vector<uint8_t> palette = Palette();
  auto d = DVDSubtitle::Create(kWidth, kHeight, palette.data());
  // Delivered as the packets came, in pieces of at most 2000 bytes.
  const SubPicFrame* f = nullptr;
  for (size_t at = 0; at < bytes.size() && !f; at += 2000) {
    d->PutData(bytes.data() + at, std::min<size_t>(2000, bytes.size() - at));
    f = d->GetNextFrame();
  }
  ASSERT_NE(f, nullptr);
  const std::vector<Rgba> picture = MaskPicture();
  std::map<uint32_t, uint8_t> lumaOfColour;
  int mismatches = 0;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const size_t i = size_t(y) * kWidth + size_t(x);
      const Rgba& p = picture[i];
      if ((p.a != 0) != (f->pA[i] != 0)) {
        if (mismatches++ < 5) ADD_FAILURE() << "alpha differs at " << x << "," << y;
        continue;
      }
      if (!p.a) continue;
      EXPECT_EQ(f->pA[i], 240);
      // One colour of the PNG, one palette entry.
      const uint32_t colour = uint32_t(p.r) << 16 | uint32_t(p.g) << 8 | p.b;
      auto [it, fresh] = lumaOfColour.emplace(colour, f->pY[i]);
      if (!fresh && it->second != f->pY[i] && mismatches++ < 5)
        ADD_FAILURE() << "colour differs at " << x << "," << y;
    }
  EXPECT_EQ(mismatches, 0);
  ASSERT_EQ(lumaOfColour.size(), 2u);
  EXPECT_NE(lumaOfColour.begin()->second, lumaOfColour.rbegin()->second);
  // The box runs from the first to the last visible line and column.
  EXPECT_EQ(f->nBoxLeft, 51);
  EXPECT_EQ(f->nBoxTop, 40);
  EXPECT_EQ(f->nBoxWidth, 410 - 51 + 1);
  EXPECT_EQ(f->nBoxHeight, 130 - 40 + 1);
  // Shown for 0.3 s, in the decoder's 1/88 s dates.
  EXPECT_NEAR(double(f->nDuration), 3e6, 2e5);
}

}  // namespace
