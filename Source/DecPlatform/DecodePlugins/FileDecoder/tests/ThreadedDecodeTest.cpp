// The read-ahead video decoder object against the plain one: the same
// pictures in the same order, after seeks too, and a worker that ends once.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "DecodeTestSupport.h"

namespace {

constexpr int kFrames = 40;

class Threaded : public mvtest::FrontFixture {
 protected:
  void SetUp() override {
    FrontFixture::SetUp();
    MV_NEED_PLUGINS("Spliters/dmpProgramStream", "Decoders/avpVideoMpeg");
    const std::string path = dir + "/clip.vob";
    ASSERT_EQ(mvtest::Ffmpeg({"-f",        "lavfi",
                              "-i",        "testsrc=size=96x64:rate=25",
                              "-f",        "lavfi",
                              "-i",        "sine=frequency=440:sample_rate=48000",
                              "-frames:v", std::to_string(kFrames),
                              "-c:v",      "mpeg2video",
                              "-g",        "12",
                              "-bf",       "2",
                              "-c:a",      "mp2",
                              "-b:a",      "64k",
                              "-f",        "vob",
                              path}),
              0);
    wpath.assign(path.begin(), path.end());
  }
  VideoDecoder* Open(bool threaded) {
    DecParam param{};
    param.bThreaded = threaded ? 1 : 0;
    return front.VDInit(wpath.c_str(), &param, nullptr, 0);
  }
  std::wstring wpath;
};

// FNV-1a over the visible samples of the three planes; 0 for no picture.
uint64_t Hash(const MEDIA_FRAME* f) {
  if (!f) return 0;
  const YUVImage& img = f->video.image;
  uint64_t h = 1469598103934665603ull;
  auto plane = [&h](const uint8_t* p, int pitch, int width, int height) {
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) h = (h ^ p[size_t(y) * size_t(pitch) + size_t(x)]) * 1099511628211ull;
  };
  plane(img.pY, img.nPitchY, img.nWidth, img.nHeight);
  plane(img.pU, img.nPitchU, (img.nWidth + 1) / 2, (img.nHeight + 1) / 2);
  plane(img.pV, img.nPitchV, (img.nWidth + 1) / 2, (img.nHeight + 1) / 2);
  return h;
}

struct Step {
  int position;
  uint64_t hash;
  bool operator==(const Step& o) const { return position == o.position && hash == o.hash; }
};

std::ostream& operator<<(std::ostream& os, const Step& s) { return os << s.position << ":" << s.hash; }

// Past the end the plain object has no picture, the read-ahead one keeps
// showing the last it delivered; positions and pictures agree otherwise.
void ExpectSame(const std::vector<Step>& got, const std::vector<Step>& want) {
  EXPECT_EQ(got.size(), want.size());
  for (size_t i = 0; i < got.size() && i < want.size(); ++i) {
    if (want[i].hash == 0) {
      EXPECT_EQ(got[i].position, want[i].position) << "step " << i;
    } else {
      EXPECT_EQ(got[i], want[i]) << "step " << i;
    }
  }
}

Step Now(VideoDecoder* d) { return {d->GetFrameOffset(), Hash(d->GetFrame())}; }

// Every picture to the end, then what Forward says past it.
std::vector<Step> Sequence(VideoDecoder* d) {
  std::vector<Step> out{Now(d)};
  while (d->Forward(1) == 1 && out.size() < 1000) out.push_back(Now(d));
  out.push_back(Now(d));  // the last picture stays current
  return out;
}

// Seeks, each followed by a few pictures.
std::vector<Step> Seeks(VideoDecoder* d) {
  std::vector<Step> out;
  const struct {
    int target;
    uint32_t accurate;
  } seeks[] = {{20, 1}, {5, 1}, {30, 0}, {0, 1}, {kFrames - 2, 1}, {13, 0}, {kFrames + 10, 1}, {7, 1}};
  for (const auto& s : seeks) {
    out.push_back({d->Seek(s.target, s.accurate), 0});
    out.push_back(Now(d));
    for (int k = 0; k < 4; ++k) {
      out.push_back({d->Forward(1), 0});
      out.push_back(Now(d));
    }
  }
  return out;
}

TEST_F(Threaded, DeliversThePlainDecodersPicturesAlsoAfterSeeks) {
  VideoDecoder* plain = Open(false);
  ASSERT_NE(plain, nullptr);
  const std::vector<Step> sequence = Sequence(plain);
  front.VDRelease(plain);
  plain = Open(false);
  const std::vector<Step> seeks = Seeks(plain);
  front.VDRelease(plain);
  ASSERT_EQ(sequence.size(), size_t(kFrames) + 1);

  VideoDecoder* threaded = Open(true);
  ASSERT_NE(threaded, nullptr);
  EXPECT_EQ(threaded->GetFrameOffset(), 0);
  ExpectSame(Sequence(threaded), sequence);
  EXPECT_EQ(threaded->Forward(1), 0);
  ExpectSame(Seeks(threaded), seeks);
  front.VDRelease(threaded);
}

TEST_F(Threaded, ForwardCountsThePicturesItDelivers) {
  VideoDecoder* d = Open(true);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->Forward(3), 3);
  EXPECT_EQ(d->GetFrameOffset(), 3);
  EXPECT_DOUBLE_EQ(d->GetOffset(), 3.0 / 25.0);
  EXPECT_EQ(d->Seek(kFrames - 3, 1), kFrames - 4);
  // Three pictures are left: the target and the two after it.
  EXPECT_EQ(d->Forward(5), 3);
  EXPECT_EQ(d->GetFrameOffset(), kFrames - 1);
  EXPECT_NE(d->GetFrame(), nullptr);
  front.VDRelease(d);
}

TEST_F(Threaded, CloseThenDestroyStopsTheWorkerOnce) {
  const int before = mvtest::ThreadCount();
  VideoDecoder* d = Open(true);
  ASSERT_NE(d, nullptr);
  EXPECT_GT(mvtest::ThreadCount(), before);
  // Paused by a seek, the worker still ends.
  d->Seek(10, 1);
  d->Close();
  EXPECT_EQ(mvtest::ThreadCount(), before);
  EXPECT_EQ(d->Forward(1), 0);
  EXPECT_EQ(d->Seek(3, 1), 0);
  EXPECT_EQ(d->GetFrame(), nullptr);
  front.VDRelease(d);
  EXPECT_EQ(mvtest::ThreadCount(), before);
}

}  // namespace
