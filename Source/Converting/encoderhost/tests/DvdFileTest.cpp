// DVD title files: MPEG-2 video with AC-3 sound in a program stream that
// ffprobe describes as asked and dvdauthor takes without a warning.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "EncodeTestSupport.h"
#include "PortTypes.h"
#include "TestFiles.h"

using namespace enctest;

namespace {

// size, rate and aspect are the exact strings ffprobe prints for that norm and shape.
struct DvdCase {
  bool pal;
  bool wide;
  const char* size;
  const char* rate;
  const char* aspect;
};

class DvdFiles : public testing::TestWithParam<DvdCase> {};

TEST_P(DvdFiles, ProbeAndAuthor) {
  const DvdCase c = GetParam();
  Host host;
  ASSERT_EQ(host.ok(), 1);
  const std::string dir = mvtest::MakeTempDir("dvd");
  const std::string path = dir + "/title.mpg";
  Source source;
  // 250 frames last 10 s at PAL's 25 fps but about 8.34 s at NTSC's 29.97; sound is 10 s in both.
  source.frames = 250;
  source.audioSeconds = 10.0;
  source.toneFrom = 0;
  const EncodeRun run = EncodeFile(path, DvdParam(c.pal, c.wide), source);
  ASSERT_TRUE(run.created);
  EXPECT_EQ(run.closed, 1);
  // Multiplexing reports rise to 10000; the temporary files are gone.
  ASSERT_FALSE(run.progress.empty());
  EXPECT_EQ(run.progress.back(), 10000u);
  // The reported mux progress must never fall.
  for (size_t i = 1; i < run.progress.size(); ++i) EXPECT_GE(run.progress[i], run.progress[i - 1]);
  // Only the title file may remain in the folder.
  EXPECT_EQ(ListFolder(dir), std::vector<std::string>{"title.mpg"});

  auto v = Probe(path, "v:0", true);
  EXPECT_EQ(v["codec_name"], "mpeg2video");
  EXPECT_EQ(v["profile"], "Main");
  EXPECT_EQ(v["level"], "8");
  EXPECT_EQ(v["field_order"], "progressive");
  EXPECT_EQ(v["width"] + "x" + v["height"], c.size);
  EXPECT_EQ(v["r_frame_rate"], c.rate);
  EXPECT_EQ(v["display_aspect_ratio"], c.aspect);
  EXPECT_EQ(v["nb_read_frames"], "250");
  auto a = Probe(path, "a:0", true);
  EXPECT_EQ(a["codec_name"], "ac3");
  // DvdParam asks for 44100 Hz, yet 48000 is expected: 10 s × 48000 = 480000 samples, and 480000 /
  // 1536 per AC-3 frame = 312.5, rounded up to 313.
  EXPECT_EQ(a["nb_read_frames"], "313");  // 10 s: the last frame padded with silence
  EXPECT_EQ(a["sample_rate"], "48000");
  EXPECT_EQ(a["channels"], "2");

  std::string messages;
  EXPECT_EQ(AuthorDvd(path, c.pal, c.wide, &messages), 0) << messages;
  EXPECT_EQ(messages.find("WARN"), std::string::npos) << messages;
  EXPECT_EQ(messages.find("ERR"), std::string::npos) << messages;
}

INSTANTIATE_TEST_SUITE_P(Norms, DvdFiles,
                         testing::Values(DvdCase{true, false, "720x576", "25/1", "4:3"},
                                         DvdCase{true, true, "720x576", "25/1", "16:9"},
                                         DvdCase{false, false, "720x480", "30000/1001", "4:3"},
                                         DvdCase{false, true, "720x480", "30000/1001", "16:9"}),
                         [](const testing::TestParamInfo<DvdCase>& i) {
                           // Suffix names such as PalWide or NtscStandard.
                           return std::string(i.param.pal ? "Pal" : "Ntsc") +
                                  (i.param.wide ? "Wide" : "Standard");
                         });

// The white picture 50 at 25 fps and the tone from sample 96000 at 48 kHz both fall at 2.0 s.
// After each stream's start time is added, they must agree within one frame period of 40 ms.
TEST(DvdTiming, PictureAndSoundStayTogether) {
  Host host;
  const std::string path = mvtest::MakeTempDir("timing") + "/t.mpg";
  Source source;
  source.frames = 100;
  source.audioSeconds = 4.0;
  source.whiteFrame = 50;  // 2.0 s
  source.toneFrom = 96000;
  const EncodeRun run = EncodeFile(path, DvdParam(true, false), source);
  ASSERT_EQ(run.closed, 1);
  const double videoStart = std::atof(Probe(path, "v:0")["start_time"].c_str());
  const double audioStart = std::atof(Probe(path, "a:0")["start_time"].c_str());
  const int white = FirstBrightFrame(path, 720, 576);
  const int64_t tone = FirstLoudSample(path);
  ASSERT_EQ(white, 50);
  // The tone is a sine starting at zero, so the first sample above 3000 comes a few samples after
  // 96000.
  ASSERT_GE(tone, 96000);
  const double tv = videoStart + white / 25.0;
  const double ta = audioStart + double(tone) / 48000.0;
  EXPECT_NEAR(tv, ta, 1.0 / 25.0) << "video " << videoStart << " audio " << audioStart;
}

// The highest rates a user may ask are capped so that the DVD muxer never
// runs dry and dvdauthor takes the file.
TEST(DvdRates, CappedBesideTheSound) {
  Host host;
  ENCODER_ITEM video{}, audio{};
  ASSERT_EQ(EWGetEncoderInfo(FourCC("MP2V"), &video), 1);
  ASSERT_EQ(EWGetEncoderInfo(FourCC("AC3 "), &audio), 1);
  EncodeParam p = DvdParam(true, false);
  p.video.nBitrate = 9800000;
  p.audio.nBitrate = 448000;
  EncodeParam revised = p;
  // Audio is revised first because the video cap depends on the audio rate: 9878400 − 448000 =
  // 9430400.
  ASSERT_EQ(audio.ReviseAudioParam(&revised.audio), 1);
  ASSERT_EQ(video.ReviseVideoParam(&revised), 1);
  EXPECT_EQ(revised.audio.nBitrate, 448000);
  // The 9.8 Mbit/s asked for is cut to 9,430,400.
  EXPECT_EQ(revised.video.nBitrate, 9878400 - 448000);
  EncodeParam vbr = p;
  vbr.video.bVBR = 1;
  vbr.video.nBitrate = 9000000;
  vbr.video.nMaxBitrate = 9800000;
  ASSERT_EQ(video.ReviseVideoParam(&vbr), 1);
  // With a variable rate the maximum is what gets capped, and the mean must not exceed it.
  EXPECT_EQ(vbr.video.nMaxBitrate, 9878400 - 448000);
  EXPECT_LE(vbr.video.nBitrate, vbr.video.nMaxBitrate);

  const std::string path = mvtest::MakeTempDir("cap") + "/cap.mpg";
  Source source;
  source.frames = 125;
  source.audioSeconds = 5.0;
  source.toneFrom = 0;
  // Only log lines added during this encode are searched.
  const std::string before = LogText();
  // p still asks for 9.8 Mbit/s; the file it gives must still show no underflow in the log and
  // pass dvdauthor.
  const EncodeRun run = EncodeFile(path, p, source);
  ASSERT_EQ(run.closed, 1);
  const std::string log = LogText().substr(before.size());
  EXPECT_EQ(log.find("underflow"), std::string::npos) << log;
  std::string messages;
  EXPECT_EQ(AuthorDvd(path, true, false, &messages), 0) << messages;
  EXPECT_EQ(messages.find("WARN"), std::string::npos) << messages;
  EXPECT_EQ(messages.find("ERR"), std::string::npos) << messages;
}

}  // namespace
