// MPEG-1/2 pictures decoded through the decoder host against ffmpeg's decode
// of the same file, their times, and the repeats of pulled-down film.
#include <gtest/gtest.h>

#include "DecoderHub/DecoderHub.h"
#include "MpegTestSupport.h"
#include "PortTypes.h"
#include "TestFiles.h"

using namespace mpegtest;

namespace {

// Each test initialises the decode adapter, which must return 1, and TearDown uninitialises it, so
// no state carries over between tests.
class VideoMpegTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(AVInitDecodeAdapter(), 1);
    m_dir = mvtest::MakeTempDir("mpv");
  }
  void TearDown() override { AVUninitDecodeAdapter(); }
  std::string m_dir;
};

// Durations are in units of 1e-7 seconds and truncated: 25 fps gives 400000, and 24000/1001 fps
// gives 417083 rather than 417083.33.
int64_t FrameDuration(double fps) { return int64_t(1.0 / fps * 1e7); }

TEST_F(VideoMpegTest, PluginIsRegisteredForBothFourCCs) {
  int found = 0;
  // Every registered plug-in is scanned, so finding each FourCC exactly once gives a count of 2,
  // and a duplicate would raise it.
  for (int i = 0; i < AVDecoderGetCount(); ++i) {
    const DECODER_PLUGIN_INFO& info = AVDecoderGetItem(i)->info;
    if (info.dwFourCC == FourCC("MP2V")) {
      EXPECT_EQ(std::wstring(info.szName), L"Mpeg2 Video Decoder");
      ++found;
    }
    if (info.dwFourCC == FourCC("MP1V")) {
      EXPECT_EQ(std::wstring(info.szName), L"Mpeg1 Video Decoder");
      ++found;
    }
  }
  EXPECT_EQ(found, 2);
}

struct DecodeCase {
  const char* name;
  const char* codec;
  uint32_t fourcc;
  int width, height;
  const char* rate;
  double fps;
};

// 350 is not a multiple of 16: rows of libmpeg2's buffers are wider than the
// picture.
const DecodeCase kDecodeCases[] = {
    {"mpeg2 qcif", "mpeg2video", FourCC("MP2V"), 176, 144, "25", 25.0},
    {"mpeg2 350 wide", "mpeg2video", FourCC("MP2V"), 350, 240, "30000/1001", 30000.0 / 1001},
    {"mpeg1 qcif", "mpeg1video", FourCC("MP1V"), 176, 144, "25", 25.0},
};

TEST_F(VideoMpegTest, EveryPictureMatchesFfmpegsDecode) {
  for (const DecodeCase& c : kDecodeCases) {
    SCOPED_TRACE(c.name);
    const std::string source = "testsrc=size=" + std::to_string(c.width) + "x" +
                               std::to_string(c.height) + ":rate=" + c.rate;
    // The file name includes codec and width, so each case writes its own file in the shared
    // folder.
    const std::string path = MakeStream(m_dir, std::string(c.codec) + std::to_string(c.width) + ".m2v",
                                        source, {"-frames:v", "25", "-c:v", c.codec, "-g", "12", "-bf",
                                                 "2", "-qscale:v", "3"});
    const auto reference = ReferencePictures(path, c.width, c.height);
    ASSERT_EQ(reference.size(), 25u);

    DecodeOptions options;
    options.fourcc = c.fourcc;
    const auto pictures = DecodeAll(mvtest::ReadFile(path), options);
    // Equal counts depend on the end-of-stream flush that DecodeAll sends by default.
    ASSERT_EQ(pictures.size(), reference.size());  // the last reference picture included
    const int64_t duration = FrameDuration(c.fps);
    for (size_t i = 0; i < pictures.size(); ++i) {
      const Picture& p = pictures[i];
      ASSERT_EQ(p.width, c.width);
      ASSERT_EQ(p.height, c.height);
      EXPECT_GE(Psnr(p.yuv, reference[i]), 40.0) << "picture " << i;
      // Times start at 0, the default firstTime, and step by one truncated duration; at 30000/1001
      // fps picture 3 is at 3 * 333666 = 1000998.
      EXPECT_EQ(p.time, int64_t(i) * duration) << "picture " << i;
      EXPECT_EQ(p.duration, duration);
    }
    EXPECT_EQ(pictures.front().key, 1);
    // With -g 12 the display index 12 starts the second GOP.
    EXPECT_EQ(pictures[12].key, 1);  // the second GOP's I picture
    EXPECT_EQ(pictures[1].key, 0);
  }
}

TEST_F(VideoMpegTest, WithoutEndOfStreamTheLastReferencePictureStaysHeld) {
  const std::string path = MakeStream(m_dir, "held.m2v", "testsrc=size=176x144:rate=25",
                                      {"-frames:v", "13", "-c:v", "mpeg2video", "-g", "12", "-bf", "2"});
  DecodeOptions options;
  options.fourcc = FourCC("MP2V");
  options.endOfStream = false;
  const auto data = mvtest::ReadFile(path);
  // Without the end the last picture stays unfinished and the reference
  // picture before it stays held.
  EXPECT_LT(DecodeAll(data, options).size(), 13u);
  options.endOfStream = true;
  EXPECT_EQ(DecodeAll(data, options).size(), 13u);
}

struct PulldownCase {
  const char* name;
  bool interlaced;
  std::vector<std::pair<bool, bool>> pattern;  // {top field first, repeat first field}
  size_t expected;
};

TEST_F(VideoMpegTest, RepeatFirstFieldWithTopFieldFirstRepeatsThePicture) {
  // Pictures alternate as 3:2 pulled-down film does: one in four carries
  // both flags.
  const std::vector<std::pair<bool, bool>> film = {{false, true}, {true, false}, {true, true}, {false, false}};
  // The film pattern sets both flags in one picture of four, so 24 coded pictures give 6 repeats
  // and 30 in all. Both flags on every picture give 48. Repeat without top field first gives no
  // repeat and stays at 24.
  const PulldownCase cases[] = {
      {"interlaced film", true, film, 30},
      {"progressive film", false, film, 30},
      {"every picture", true, {{true, true}}, 48},
      {"repeat without top field first", true, {{false, true}}, 24},
  };
  for (const PulldownCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = {"-frames:v", "24", "-c:v", "mpeg2video", "-g", "12", "-bf", "2"};
    if (c.interlaced) args.insert(args.end(), {"-flags", "+ildct+ilme"});
    const std::string path = MakeStream(m_dir, std::string(c.interlaced ? "i" : "p") + "film.m2v",
                                        "testsrc=size=176x144:rate=24000/1001", args);
    std::vector<uint8_t> data = mvtest::ReadFile(path);
    PatchFieldFlags(data, c.pattern);
    DecodeOptions options;
    options.fourcc = FourCC("MP2V");
    const auto pictures = DecodeAll(data, options);
    ASSERT_EQ(pictures.size(), c.expected);
    const int64_t duration = FrameDuration(24000.0 / 1001);
    // This pins the truncated duration, so the times below are compared as exact integers.
    ASSERT_EQ(duration, 417083);
    size_t repeats = 0;
    for (size_t i = 0; i < pictures.size(); ++i) {
      EXPECT_EQ(pictures[i].time, int64_t(i) * duration) << i;
      // A repeat is a picture with the same plane pointer and the same bytes as the one before it.
      if (i > 0 && pictures[i].planeY == pictures[i - 1].planeY &&
          pictures[i].yuv == pictures[i - 1].yuv)
        ++repeats;
    }
    // Every picture beyond the 24 coded ones must be such a repeat.
    EXPECT_EQ(repeats, c.expected - 24);
  }
}

TEST_F(VideoMpegTest, ResetDropsInputAndTimesStartAfresh) {
  const std::string path = MakeStream(m_dir, "reset.m2v", "testsrc=size=176x144:rate=25",
                                      {"-frames:v", "25", "-c:v", "mpeg2video", "-g", "12", "-bf", "2"});
  const auto data = mvtest::ReadFile(path);
  StreamInfo stream = ParseStream(data, FourCC("MP2V"));
  HAVDECODER h = AVDecoderInit(&stream, nullptr);
  ASSERT_TRUE(h);
  MEDIA_BLOCK block{};
  // The first half of the stream goes in as one block stamped 0.
  std::vector<uint8_t> copy(data.begin(), data.begin() + long(data.size() / 2));
  block.pBuffer = copy.data();
  block.nDataEnd = int32_t(copy.size());
  block.llPTS = block.llDTS = 0;
  ASSERT_EQ(AVDecoderPutData(h, &block), 0);
  int before = 0;
  while (AVDecoderGetNextFrame(h)) ++before;
  EXPECT_GT(before, 0);
  AVDecoderReset(h);
  // Reset also discards pictures that were finished but not yet taken.
  EXPECT_EQ(AVDecoderGetNextFrame(h), nullptr);

  // A block without payload changes nothing.
  MEDIA_BLOCK empty{};
  empty.pBuffer = copy.data();
  // A block with nDataEnd 0 gives 1 where a block with data gives 0, and no picture appears.
  EXPECT_EQ(AVDecoderPutData(h, &empty), 1);
  EXPECT_EQ(AVDecoderGetNextFrame(h), nullptr);

  std::vector<uint8_t> all = data;
  block.pBuffer = all.data();
  block.nDataEnd = int32_t(all.size());
  // After the reset the whole stream is fed with a new start time, and times count from it alone.
  block.llPTS = block.llDTS = 5000000;
  ASSERT_EQ(AVDecoderPutData(h, &block), 0);
  AVDecoderPutData(h, nullptr);
  std::vector<int64_t> times;
  int firstKey = -1;
  while (const MEDIA_FRAME* f = AVDecoderGetNextFrame(h)) {
    if (firstKey < 0) firstKey = f->video.bKeyFrame;
    times.push_back(f->llPTS);
  }
  ASSERT_EQ(times.size(), 25u);
  EXPECT_EQ(firstKey, 1);
  EXPECT_EQ(times.front(), 5000000);
  // 24 steps of 400000 after 5000000 end at 14600000.
  EXPECT_EQ(times.back(), 5000000 + 24 * 400000);
  AVDecoderClose(h);
}

TEST_F(VideoMpegTest, DamagedAndTruncatedStreamsDecodeWithoutHarm) {
  const std::string path = MakeStream(m_dir, "damaged.m2v", "testsrc=size=176x144:rate=25",
                                      {"-frames:v", "25", "-c:v", "mpeg2video", "-g", "12", "-bf", "2"});
  std::vector<uint8_t> data = mvtest::ReadFile(path);
  // Every 97th byte of the middle third is flipped, then the last fifth is cut off.
  for (size_t i = data.size() / 3; i < data.size() * 2 / 3; i += 97) data[i] ^= 0x5A;
  data.resize(data.size() * 4 / 5);
  // Blocks of 7 and 1 bytes split start codes and headers across blocks.
  for (int blockSize : {2048, 7, 1}) {
    DecodeOptions options;
    options.fourcc = FourCC("MP2V");
    options.blockSize = blockSize;
    const auto pictures = DecodeAll(data, options);
    // The bound is twice the 25 coded pictures, and every picture must keep the stream's size.
    EXPECT_LE(pictures.size(), 50u);
    for (const Picture& p : pictures) {
      EXPECT_EQ(p.width, 176);
      EXPECT_EQ(p.height, 144);
    }
  }
  // Garbage alone gives no picture.
  std::vector<uint8_t> noise(20000);
  // The noise comes from a fixed formula, so it is the same on every run.
  for (size_t i = 0; i < noise.size(); ++i) noise[i] = uint8_t(i * 2654435761u >> 13);
  StreamInfo stream{};
  stream.dwFourCC = FourCC("MP2V");
  // The properties are set by hand, because noise has no header to parse.
  stream.videoInfo = {176, 144, 25.0, 1.0, 0, 0, 0, 0, 0};
  HAVDECODER h = AVDecoderInit(&stream, nullptr);
  ASSERT_TRUE(h);
  MEDIA_BLOCK block{};
  block.pBuffer = noise.data();
  block.nDataEnd = int32_t(noise.size());
  // Return values are not checked; the only requirement is that no picture comes out.
  AVDecoderPutData(h, &block);
  AVDecoderPutData(h, nullptr);
  EXPECT_EQ(AVDecoderGetNextFrame(h), nullptr);
  AVDecoderClose(h);
}

}  // namespace
