// The overlay path of the video decoder object: a sub-picture stream of a
// test-only demuxer goes through subpicdec.dylib and is blended into the
// pictures where its area is and while its display time lasts.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "DecodeTestSupport.h"
#include "SpuUnits.h"
#include "SubPicTestDemux.h"

namespace {

namespace fs = std::filesystem;

constexpr int kWidth = 96;
constexpr int kHeight = 64;
constexpr int kFrames = 12;
constexpr size_t kUnitBefore = 4;  // the unit comes before this video block
// The sub-picture area, both fields filled with colour code 1.
constexpr int kX1 = 8, kX2 = 39, kY1 = 8, kY2 = 23;
constexpr uint8_t kLuma = 235;

// The real application folder with the test demuxer alone in Spliters.
std::string TestAppFolder() {
  const fs::path app = mvtest::AppDir();
  const fs::path dir = mvtest::MakeTempDir("spapp");
  for (const auto& e : fs::directory_iterator(app))
    if (e.path().filename() != "Spliters") fs::create_symlink(e.path(), dir / e.path().filename());
  fs::create_directory(dir / "Spliters");
  const fs::path plugin = fs::path(getenv("MV_TEST_PLUGIN_DIR")) / "subpicdemux" / "dmpTestSubPic.dylib";
  fs::create_symlink(plugin, dir / "Spliters" / "dmpTestSubPic.dylib");
  return dir.string();
}

// MPEG-2 video split into one block per picture; the sequence and group
// headers go with the picture after them.
std::vector<std::vector<uint8_t>> PictureBlocks(const std::vector<uint8_t>& es) {
  std::vector<size_t> starts;
  bool picture = false;  // the block open so far holds a picture
  for (size_t i = 0; i + 4 <= es.size(); ++i) {
    if (es[i] || es[i + 1] || es[i + 2] != 1) continue;
    const uint8_t code = es[i + 3];
    if (code != 0xB3 && code != 0xB8 && code != 0x00) continue;
    if (picture || starts.empty()) starts.push_back(i);
    picture = code == 0x00;
  }
  std::vector<std::vector<uint8_t>> blocks;
  for (size_t k = 0; k < starts.size(); ++k) {
    const size_t end = k + 1 < starts.size() ? starts[k + 1] : es.size();
    blocks.emplace_back(es.begin() + long(starts[k]), es.begin() + long(end));
  }
  return blocks;
}

class SubPicOverlay : public mvtest::FrontFixture {
 protected:
  static void SetUpTestSuite() {
    s_realApp = new std::string(mvtest::AppDir());
    setenv("MORVANTA_APP_DIR", TestAppFolder().c_str(), 1);
  }
  static void TearDownTestSuite() {
    setenv("MORVANTA_APP_DIR", s_realApp->c_str(), 1);
    delete s_realApp;
  }
  static std::string* s_realApp;

  void SetUp() override {
    FrontFixture::SetUp();
    MV_NEED_PLUGINS("Decoders/avpVideoMpeg", "subpicdec");
    const std::string es = dir + "/clip.m2v";
    ASSERT_EQ(mvtest::Ffmpeg({"-f", "lavfi", "-i", "testsrc=size=96x64:rate=25", "-frames:v",
                              std::to_string(kFrames), "-c:v", "mpeg2video", "-g", "4", "-bf", "0", "-f",
                              "mpeg2video", es}),
              0);
    std::vector<uint8_t> palette(48, 128);
    palette[3] = kLuma;  // entry 1
    std::vector<uint8_t> file = spdemux::Header(kWidth, kHeight, 25000, kFrames, palette.data());
    spu::RleWriter top, bottom;
    for (int y = kY1; y <= kY2; y += 2) top.Run(kX2 - kX1 + 1, 1).Align();
    for (int y = kY1 + 1; y <= kY2; y += 2) bottom.Run(kX2 - kX1 + 1, 1).Align();
    spu::UnitSpec s = spu::AreaSpec(top, bottom, kX1, kX2, kY1, kY2);
    s.stopDate = 8;  // 91 ms: two pictures at 25 per second
    const std::vector<uint8_t> unit = spu::MakeUnit(s);
    const auto blocks = PictureBlocks(mvtest::ReadFile(es));
    ASSERT_GE(blocks.size(), size_t(kFrames));
    for (size_t k = 0; k < blocks.size(); ++k) {
      // The unit in two pieces, as packets deliver it.
      if (k == kUnitBefore) {
        spdemux::AppendBlock(file, 4, -1, unit.data(), 10);
        spdemux::AppendBlock(file, 4, -1, unit.data() + 10, unit.size() - 10);
      }
      spdemux::AppendBlock(file, 2, int64_t(k) * 400000, blocks[k].data(), blocks[k].size());
    }
    path = dir + "/clip.spts";
    ASSERT_TRUE(mvtest::WriteFile(path, file));
    wpath.assign(path.begin(), path.end());
  }

  VideoDecoder* Open(int subPicStream) {
    DecParam param{};
    param.nSubPicStreamID = subPicStream;
    return front.VDInit(wpath.c_str(), &param, nullptr, 0);
  }

  std::string path;
  std::wstring wpath;
};

std::string* SubPicOverlay::s_realApp = nullptr;

struct Picture {
  std::vector<uint8_t> y;
};

Picture Copy(const MEDIA_FRAME* f) {
  const YUVImage& img = f->video.image;
  Picture p;
  for (int y = 0; y < img.nHeight; ++y)
    p.y.insert(p.y.end(), img.pY + y * img.nPitchY, img.pY + y * img.nPitchY + img.nWidth);
  return p;
}

std::vector<Picture> DecodeAll(VideoDecoder* d) {
  std::vector<Picture> out;
  for (MEDIA_FRAME* f = d->GetFrame(); f; f = d->Forward(1) == 1 ? d->GetFrame() : nullptr) {
    out.push_back(Copy(f));
    if (out.size() > 100) break;
  }
  return out;
}

// Whether the picture is the reference with the sub-picture blended into
// its area (1), the reference untouched (0), or neither (-1).
int Overlaid(const Picture& picture, const Picture& reference) {
  int blended = 0, same = 0;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const size_t i = size_t(y) * kWidth + size_t(x);
      const uint8_t a = picture.y[i], b = reference.y[i];
      if (x >= kX1 && x <= kX2 && y >= kY1 && y <= kY2) {
        // Blended at 240/255 over the picture.
        const float x240 = 240.0f / 255.0f;
        blended += a == uint8_t(float(kLuma) * x240 + float(b) * (1.0f - x240));
        same += a == b;
      } else if (a != b) {
        return -1;
      }
    }
  const int area = (kX2 - kX1 + 1) * (kY2 - kY1 + 1);
  return blended == area ? 1 : same == area ? 0 : -1;
}

TEST_F(SubPicOverlay, TheUnitShowsInItsAreaForItsDuration) {
  VideoDecoder* plain = Open(0x21);  // no such sub-picture stream
  ASSERT_NE(plain, nullptr);
  const std::vector<Picture> reference = DecodeAll(plain);
  front.VDRelease(plain);
  VideoDecoder* d = Open(int(spdemux::kSubPicId));
  ASSERT_NE(d, nullptr);
  const std::vector<Picture> overlaid = DecodeAll(d);
  front.VDRelease(d);
  ASSERT_EQ(reference.size(), size_t(kFrames));
  ASSERT_EQ(overlaid.size(), reference.size());

  std::vector<int> shown;
  for (int k = 0; k < kFrames; ++k) {
    const int state = Overlaid(overlaid[size_t(k)], reference[size_t(k)]);
    EXPECT_NE(state, -1) << k;
    if (state == 1) shown.push_back(k);
  }
  // Two pictures after the unit arrived, the last line of the area included.
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[1], shown[0] + 1);
  EXPECT_GE(shown[0], int(kUnitBefore) - 1);
  EXPECT_LE(shown[0], int(kUnitBefore) + 2);
}

TEST_F(SubPicOverlay, AUnitMetDuringASeekStillShows) {
  VideoDecoder* plain = Open(0x21);
  ASSERT_NE(plain, nullptr);
  const std::vector<Picture> reference = DecodeAll(plain);
  front.VDRelease(plain);
  ASSERT_EQ(reference.size(), size_t(kFrames));
  VideoDecoder* d = Open(int(spdemux::kSubPicId));
  ASSERT_NE(d, nullptr);
  // Past the unit's own date (0 to 91 ms), which counts from its packet.
  const int target = int(kUnitBefore) + 1;
  d->Seek(target, 1);
  int shown = 0;
  for (int k = target; k < target + 3 && d->Forward(1) == 1; ++k) {
    MEDIA_FRAME* f = d->GetFrame();
    ASSERT_NE(f, nullptr);
    const int state = Overlaid(Copy(f), reference[size_t(k)]);
    EXPECT_NE(state, -1) << k;
    shown += state == 1;
  }
  EXPECT_GE(shown, 1);
  EXPECT_LE(shown, 2);
  front.VDRelease(d);
}

// The same demuxer's file without a frame rate, copied: nothing divides by
// it, and a seek by frame is refused.
TEST_F(SubPicOverlay, ACopyWithoutFrameRateRefusesFrameSeeks) {
  std::vector<uint8_t> file = mvtest::ReadFile(path);
  std::fill(file.begin() + 16, file.begin() + 20, 0);  // frames per second x 1000
  const std::string still = dir + "/still.spts";
  ASSERT_TRUE(mvtest::WriteFile(still, file));
  const std::wstring wstill(still.begin(), still.end());
  DecParam param{};
  param.bLossLessCopy = 1;
  // The video decoder object needs a frame rate; the copy does not.
  EXPECT_EQ(front.VDInit(wstill.c_str(), nullptr, nullptr, 0), nullptr);
  VideoDecoder* d = front.VDInit(wstill.c_str(), &param, nullptr, 0);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->GetFrame()->nType, MEDIA_BLOCK_VIDEO);
  EXPECT_EQ(d->Forward(1), 1);
  EXPECT_EQ(d->GetOffset(), 0.0);
  EXPECT_EQ(d->Seek(3, 0), -1);
  EXPECT_EQ(d->GetFrameOffset(), 1);
  EXPECT_EQ(d->Seek(0.5, 0), 0.0);
  EXPECT_EQ(d->GetFrameOffset(), 0);
  // A demuxer that serves any stream hands out every block, each with its
  // own type: the two pieces of the sub-picture unit too.
  int subPictures = 0;
  while (d->Forward(1) == 1) subPictures += d->GetFrame()->nType == MEDIA_BLOCK_SUBPIC;
  EXPECT_EQ(subPictures, 2);
  front.VDRelease(d);
}

}  // namespace
