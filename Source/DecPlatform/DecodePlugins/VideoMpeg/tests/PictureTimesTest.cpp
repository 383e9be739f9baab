// Times in display order from the stamps of the blocks that start each
// coded picture, and the pictures the decoder leaves out: B pictures of
// blocks marked disposable, and everything before the first I picture after a
// reset.
#include <gtest/gtest.h>

#include "DecoderHub/DecoderHub.h"
#include "DemuxHost/DemuxInterface.h"
#include "MpegTestSupport.h"
#include "PortTypes.h"
#include "TestFiles.h"

using namespace mpegtest;

namespace {

constexpr int64_t kFrame = 400000;    // 25 fps
constexpr int64_t kBase = 13000000;   // the first picture's time

// One coded picture of an elementary stream and what goes before it.
struct Coded {
  std::vector<uint8_t> bytes;
  int type;     // 1 I, 2 P, 3 B
  int display;  // index in display order
};

// Cuts the stream before each picture start code (headers before a picture
// stay with the picture before it).
std::vector<Coded> SplitPictures(const std::vector<uint8_t>& data) {
  std::vector<size_t> starts;
  for (size_t i = 0; i + 5 < data.size(); ++i)
    if (data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 1 && data[i + 3] == 0) starts.push_back(i);
  std::vector<Coded> out;
  int gopBase = 0;
  int count = 0;
  for (size_t n = 0; n < starts.size(); ++n) {
    const size_t from = n == 0 ? 0 : starts[n];
    const size_t to = n + 1 < starts.size() ? starts[n + 1] : data.size();
    // A GOP header before this picture: display indexes start afresh after
    // the pictures so far.
    for (size_t i = n == 0 ? 0 : starts[n - 1]; i + 3 < starts[n]; ++i)
      if (data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 1 && data[i + 3] == 0xB8) gopBase = count;
    const uint8_t* p = data.data() + starts[n];
    const int temporal = (p[4] << 2) | (p[5] >> 6);
    out.push_back({std::vector<uint8_t>(data.begin() + long(from), data.begin() + long(to)), (p[5] >> 3) & 7,
                   gopBase + temporal});
    ++count;
  }
  return out;
}

class PictureTimesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(AVInitDecodeAdapter(), 1);
    const std::string dir = mvtest::MakeTempDir("mpvtimes");
    m_path = MakeStream(dir, "gops.m2v", "testsrc=size=176x144:rate=25",
                        {"-frames:v", "36", "-c:v", "mpeg2video", "-g", "12", "-bf", "2", "-qscale:v", "3"});
    m_data = mvtest::ReadFile(m_path);
    m_pictures = SplitPictures(m_data);
    ASSERT_EQ(m_pictures.size(), 36u);
    m_stream = ParseStream(m_data, FourCC("MP2V"));
  }
  void TearDown() override { AVUninitDecodeAdapter(); }

  struct Out {
    int64_t time;
    int key;
    std::vector<uint8_t> yuv;
  };
  // Feeds the pictures from `first` on, one block each; stamp(i) gives the
  // block's presentation time or -1, disposable(i) its flag.
  template <typename Stamp, typename Disposable>
  std::vector<Out> Feed(HAVDECODER h, size_t first, Stamp stamp, Disposable disposable) {
    std::vector<Out> out;
    auto take = [&] {
      while (const MEDIA_FRAME* f = AVDecoderGetNextFrame(h)) {
        Out o{f->llPTS, f->video.bKeyFrame, {}};
        const YUVImage& img = f->video.image;
        for (int r = 0; r < img.nHeight; ++r)
          o.yuv.insert(o.yuv.end(), img.pY + r * img.nPitchY, img.pY + r * img.nPitchY + img.nWidth);
        for (const auto& [plane, pitch] : {std::pair{img.pU, img.nPitchU}, std::pair{img.pV, img.nPitchV}})
          for (int r = 0; r < (img.nHeight + 1) / 2; ++r)
            o.yuv.insert(o.yuv.end(), plane + r * pitch, plane + r * pitch + (img.nWidth + 1) / 2);
        out.push_back(std::move(o));
      }
    };
    for (size_t i = first; i < m_pictures.size(); ++i) {
      std::vector<uint8_t> bytes = m_pictures[i].bytes;
      MEDIA_BLOCK block{};
      block.nType = 2;
      block.pBuffer = bytes.data();
      block.nDataEnd = int32_t(bytes.size());
      block.llPTS = stamp(i);
      block.llDTS = -1;
      block.dwFlags = disposable(i) ? MEDIA_BLOCK_DISPOSABLE : 0;
      EXPECT_EQ(AVDecoderPutData(h, &block), 0);
      take();
    }
    AVDecoderPutData(h, nullptr);
    take();
    return out;
  }

  std::string m_path;
  std::vector<uint8_t> m_data;
  std::vector<Coded> m_pictures;
  StreamInfo m_stream{};
};

TEST_F(PictureTimesTest, TimesComeInDisplayOrderFromTheStampsThereAre) {
  struct Case {
    const char* name;
    bool (*stamped)(const Coded&, size_t);
  };
  const Case cases[] = {
      {"every picture", [](const Coded&, size_t) { return true; }},
      {"reference pictures only", [](const Coded& c, size_t) { return c.type != 3; }},
      {"I pictures only", [](const Coded& c, size_t) { return c.type == 1; }},
      {"the first block only", [](const Coded&, size_t i) { return i == 0; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HAVDECODER h = AVDecoderInit(&m_stream, nullptr);
    ASSERT_TRUE(h);
    const auto out = Feed(
        h, 0,
        [&](size_t i) { return c.stamped(m_pictures[i], i) ? kBase + m_pictures[i].display * kFrame : -1; },
        [](size_t) { return false; });
    AVDecoderClose(h);
    ASSERT_EQ(out.size(), m_pictures.size());
    for (size_t i = 0; i < out.size(); ++i) EXPECT_EQ(out[i].time, kBase + int64_t(i) * kFrame) << i;
  }
}

TEST_F(PictureTimesTest, DisposableBPicturesAndPicturesBeforeTheFirstIAreLeftOut) {
  const auto reference = ReferencePictures(m_path, 176, 144);
  ASSERT_EQ(reference.size(), 36u);
  auto stamp = [&](size_t i) { return kBase + m_pictures[i].display * kFrame; };
  struct Case {
    const char* name;
    size_t first;      // the coded picture the feeding starts at (after a reset)
    int disposableTo;  // blocks of pictures shown before this display index are disposable
  };
  const Case cases[] = {
      {"from the start, disposable up to 20", 0, 20},
      {"after a reset into the first GOP", 4, 0},
      {"after a reset, disposable up to 30", 5, 30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HAVDECODER h = AVDecoderInit(&m_stream, nullptr);
    ASSERT_TRUE(h);
    if (c.first > 0) {
      // Decode a little, then reset as after a seek.
      Feed(h, m_pictures.size() - 3, stamp, [](size_t) { return false; });
      AVDecoderReset(h);
    }
    const auto out = Feed(h, c.first, stamp, [&](size_t i) { return m_pictures[i].display < c.disposableTo; });
    AVDecoderClose(h);
    // The first I picture coded at or after `first`.
    int firstIntra = -1;
    for (size_t i = c.first; i < m_pictures.size() && firstIntra < 0; ++i)
      if (m_pictures[i].type == 1) firstIntra = m_pictures[i].display;
    ASSERT_GE(firstIntra, 0);
    std::vector<int> expected;
    for (size_t i = c.first; i < m_pictures.size(); ++i) {
      const Coded& p = m_pictures[i];
      if (p.display < firstIntra) continue;
      if (p.type == 3 && p.display < c.disposableTo) continue;
      expected.push_back(p.display);
    }
    std::sort(expected.begin(), expected.end());
    ASSERT_EQ(out.size(), expected.size());
    EXPECT_EQ(out.front().key, 1);
    for (size_t i = 0; i < out.size(); ++i) {
      EXPECT_EQ(out[i].time, kBase + expected[i] * kFrame) << i;
      EXPECT_GE(Psnr(out[i].yuv, reference[size_t(expected[i])]), 40.0) << "display " << expected[i];
    }
  }
}

}  // namespace
