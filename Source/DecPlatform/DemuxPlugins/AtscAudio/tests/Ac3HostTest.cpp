// Raw AC-3 files end to end: the demuxer host finds this plug-in, the
// decoder host the AC-3 codec, and the decoded PCM matches ffmpeg's.
#include <gtest/gtest.h>

#include "AudioCompare.h"
#include "HostDecode.h"
#include "PortTypes.h"

namespace {

struct HostCase {
  const char* layout;
  const char* bitrate;
};

class Ac3ThroughHosts : public ::testing::TestWithParam<HostCase> {
 protected:
  void SetUp() override {
    if (!mvtest::HavePlugin("Spliters/dmpAtscAudio") || !mvtest::HavePlugin("Decoders/avpAudioAc3"))
      GTEST_SKIP() << "the AC-3 plug-ins are not in the application folder";
  }
  std::string dir_ = mvtest::MakeTempDir("ac3h");
  mvtest::Hosts hosts_;
};

std::string MakeFile(const std::string& dir, const std::string& layout,
                     const std::string& bitrate) {
  const int channels = layout == "stereo" ? 2 : 6;
  std::string expr;
  for (int c = 0; c < channels; ++c)
    expr += std::string(c ? "|" : "") + (c == 3 ? "0.05" : "0.2") + "*sin(2*PI*" +
            std::to_string(330 + 97 * c) + "*t)";
  const std::string path = dir + "/" + layout + ".ac3";
  EXPECT_EQ(mvtest::Ffmpeg({"-f", "lavfi", "-i",
                            "aevalsrc=" + expr + ":s=48000:c=" + layout + ":d=1.5", "-c:a", "ac3",
                            "-b:a", bitrate, "-center_mixlev", "0.707", "-surround_mixlev",
                            "0.707", path}),
            0);
  return path;
}

}  // namespace

TEST_P(Ac3ThroughHosts, DecodesEveryFrameFromTheFirst) {
  const HostCase& c = GetParam();
  const std::string path = MakeFile(dir_, c.layout, c.bitrate);
  const std::wstring wpath = mvtest::Wide(path);
  MEDIA_FILE_INFO* info = AVGetMediaInfo(wpath.c_str());
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->dwFourCC, FourCC("AC3 "));
  EXPECT_EQ(info->pPrograms[0].pAudioStreams[0].audioInfo.nChannels,
            std::string(c.layout) == "stereo" ? 2 : 6);
  AVReleaseMediaInfo(info);

  const std::vector<int16_t> ref = mvtest::FfmpegDecodeS16(path, {"-ac", "2"});
  const mvtest::HostDecoded d = mvtest::DecodeAudioThroughHosts(path);
  ASSERT_TRUE(d.opened);
  // The rewind after opening lands on the first frame, so nothing is lost.
  EXPECT_EQ(d.samples.size(), ref.size());
  EXPECT_EQ(d.channels, 2);
  EXPECT_EQ(d.sampleRate, 48000);
  for (size_t i = 0; i < d.times.size(); ++i) {
    EXPECT_EQ(d.sizes[i], 6144);
    EXPECT_EQ(d.times[i], int64_t(i) * 320000) << i;
    EXPECT_EQ(d.durations[i], 320000) << i;
  }
  const double snr = std::string(c.layout) == "stereo" ? mvtest::SnrDb(ref, d.samples)
                                                       : mvtest::SnrDbBestGain(ref, d.samples);
  EXPECT_GE(snr, 30.0);
}

INSTANTIATE_TEST_SUITE_P(Layouts, Ac3ThroughHosts,
                         ::testing::Values(HostCase{"stereo", "192k"}, HostCase{"5.1", "448k"}),
                         [](const auto& info) {
                           return std::string(info.param.layout) == "stereo" ? "stereo" : "s51";
                         });

TEST_F(Ac3ThroughHosts, SeekThenDecodeStartsAtTheBlockReached) {
  const std::string path = MakeFile(dir_, "stereo", "192k");
  const std::vector<int16_t> ref = mvtest::FfmpegDecodeS16(path, {"-ac", "2"});
  const mvtest::HostDecoded d = mvtest::DecodeAudioThroughHosts(path, 0, 10000000);
  ASSERT_TRUE(d.opened);
  ASSERT_FALSE(d.times.empty());
  EXPECT_EQ(d.times[0], 32 * 320000);
  // From frame 32 on, the same samples as ffmpeg's (after the decoder's
  // first block of warm-up).
  const std::vector<int16_t> tail(ref.begin() + 32 * 3072, ref.end());
  ASSERT_EQ(d.samples.size(), tail.size());
  const std::vector<int16_t> refLater(tail.begin() + 3072, tail.end());
  const std::vector<int16_t> gotLater(d.samples.begin() + 3072, d.samples.end());
  EXPECT_GE(mvtest::SnrDb(refLater, gotLater), 30.0);
}

TEST_F(Ac3ThroughHosts, CodecTableAndParserAreRegistered) {
  bool found = false;
  for (int i = 0; i < AVDecoderGetCount(); ++i) {
    const DECODER_PLUGIN_ITEM* item = AVDecoderGetItem(i);
    if (item->info.dwFourCC != FourCC("AC3 ")) continue;
    found = true;
    EXPECT_STREQ(item->info.szName, L"AC3 Audio Decoder");
    EXPECT_EQ(item->info.nPriority, 3);
    EXPECT_EQ(item->info.ParseVideoData, nullptr);
    EXPECT_NE(item->info.ParseAudioData, nullptr);
  }
  EXPECT_TRUE(found);

  const std::string path = MakeFile(dir_, "5.1", "448k");
  std::vector<uint8_t> bytes = mvtest::ReadFile(path);
  bytes.resize(2000);
  MEDIA_BLOCK block{};
  block.pBuffer = bytes.data();
  block.nDataEnd = int(bytes.size());
  xAudioInfo audio{};
  int bitrate = 0;
  EXPECT_EQ(AVParseAudioInfo(FourCC("AC3 "), &block, nullptr, &audio, &bitrate, nullptr), 0);
  EXPECT_EQ(audio.nSampleRate, 48000);
  EXPECT_EQ(audio.nChannels, 6);  // the stream as coded
  EXPECT_EQ(bitrate, 448000);
  EXPECT_EQ(AVParseAudioInfo(FourCC("ac3 "), &block, nullptr, &audio, &bitrate, nullptr), -1);

  // The entries accept null handles and blocks.
  StreamInfo s{};
  s.dwFourCC = FourCC("ac3 ");
  s.audioInfo.nSampleRate = 48000;
  s.audioInfo.nChannels = 2;
  s.audioInfo.nBitsPerSample = 16;
  HAVDECODER dec = AVDecoderInit(&s, nullptr);
  ASSERT_NE(dec, nullptr);
  EXPECT_EQ(AVDecoderPutData(dec, nullptr), 1);
  MEDIA_BLOCK empty{};
  EXPECT_EQ(AVDecoderPutData(dec, &empty), 1);
  EXPECT_EQ(AVDecoderGetNextFrame(dec), nullptr);
  AVDecoderReset(dec);
  AVDecoderClose(dec);
}

namespace {

// The media information describes the AC-3 stream as coded, in whichever
// container it comes, and an MPEG video rate of "variable" as unknown.
struct DescriptionCase {
  const char* container;  // ffmpeg's format name
  const char* extension;
};

void PrintTo(const DescriptionCase& c, std::ostream* os) { *os << c.container; }

class Ac3Descriptions : public ::testing::TestWithParam<DescriptionCase> {
 protected:
  void SetUp() override {
    for (const char* p : {"Spliters/dmpAtscAudio", "Spliters/dmpProgramStream", "Spliters/dmpTransportStream",
                          "Decoders/avpAudioAc3", "Decoders/avpVideoMpeg"}) {
      if (!mvtest::HavePlugin(p)) {
        GTEST_SKIP() << p << " is not in the application folder";
      }
    }
  }
  std::string dir_ = mvtest::MakeTempDir("ac3d");
  mvtest::Hosts hosts_;
};

int FfprobeChannels(const std::string& path) {
  return std::atoi(mvtest::RunAndCapture({"ffprobe", "-v", "error", "-select_streams", "a:0", "-show_entries",
                                          "stream=channels", "-of", "csv=p=0", path})
                       .c_str());
}

}  // namespace

TEST_P(Ac3Descriptions, ChannelsMatchFfprobe) {
  const DescriptionCase& c = GetParam();
  const bool withVideo = std::string(c.container) != "ac3";
  for (const char* layout : {"mono", "stereo", "5.1"}) {
    SCOPED_TRACE(layout);
    const std::string path = dir_ + "/" + layout + "." + c.extension;
    std::vector<std::string> args;
    if (withVideo) args = {"-f", "lavfi", "-i", "testsrc=size=176x144:rate=25:d=1.5"};
    const std::vector<std::string> sound = {"-f", "lavfi", "-i",
                                            std::string("sine=f=1000:r=48000:d=1.5,aformat=channel_layouts=") + layout,
                                            "-c:a", "ac3", "-b:a", "192k"};
    args.insert(args.end(), sound.begin(), sound.end());
    if (withVideo) args.insert(args.end(), {"-c:v", "mpeg2video", "-q:v", "4"});
    args.insert(args.end(), {"-f", c.container, path});
    ASSERT_EQ(mvtest::Ffmpeg(args), 0);
    MEDIA_FILE_INFO* info = AVGetMediaInfo(mvtest::Wide(path).c_str());
    ASSERT_NE(info, nullptr);
    ASSERT_GE(info->nProgramCount, 1);
    const ProgramInfo& program = info->pPrograms[0];
    ASSERT_GE(program.nAudioCount, 1);
    EXPECT_EQ(program.pAudioStreams[0].audioInfo.nChannels, FfprobeChannels(path));
    // ffmpeg marks a quantiser-driven MPEG video rate as variable.
    if (std::string(c.container) == "mpegts" && program.nVideoCount > 0) {
      EXPECT_EQ(program.pVideoStreams[0].nBitrate, 0);
    }
    AVReleaseMediaInfo(info);
  }
}

INSTANTIATE_TEST_SUITE_P(Containers, Ac3Descriptions,
                         ::testing::Values(DescriptionCase{"ac3", "ac3"}, DescriptionCase{"vob", "vob"},
                                           DescriptionCase{"mpegts", "ts"}),
                         [](const ::testing::TestParamInfo<DescriptionCase>& i) {
                           return std::string(i.param.extension);
                         });
