// The other output formats and the ways a file can fail.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <memory>

#include "DecoderHub/MediaFrame.h"
#include "EncodeTestSupport.h"
#include "PortTypes.h"
#include "ProbeFields.h"
#include "TestFiles.h"

using namespace enctest;

namespace {

// Starts from DvdParam's settings and sets the container, codecs, 352x288 size, 1.5 Mbit/s bitrate
// and 48 kHz sound. FourCC takes a five-byte array, so each argument is read as four characters
// and a terminator, and callers pass literals such as "MPV ".
EncodeParam SmallParam(const char* container, const char* video, const char* audio) {
  EncodeParam p = DvdParam(true, false);
  p.dwFileFormat = FourCC(reinterpret_cast<const char(&)[5]>(*container));
  p.video.dwFourCC = FourCC(reinterpret_cast<const char(&)[5]>(*video));
  p.audio.dwFourCC = FourCC(reinterpret_cast<const char(&)[5]>(*audio));
  p.video.nWidth = 352;
  p.video.nHeight = 288;
  p.video.nBitrate = 1500000;
  p.audio.nSampleRate = 48000;
  return p;
}

// Frees frames from CreateYV12Frame through ReleaseYV12Frame when a unique_ptr goes out of scope.
struct FrameDeleter {
  void operator()(MEDIA_FRAME* f) const { ReleaseYV12Frame(f); }
};

// The elementary .mpv file is expected to hold nothing but the encoder's packets: the file must
// equal, byte for byte, the packets from feeding the same 30 pictures through the MP2V entries by
// hand. No progress is reported for this format.
TEST(OutputFiles, ElementaryVideoIsItsPackets) {
  Host host;
  const std::string path = mvtest::MakeTempDir("mpv") + "/v.mpv";
  const EncodeParam p = SmallParam("MPV ", "MP2V", "MP2A");
  Source source;
  source.frames = 30;
  source.audioSeconds = 0;
  const EncodeRun run = EncodeFile(path, p, source);
  ASSERT_EQ(run.closed, 1);
  EXPECT_TRUE(run.progress.empty());

  // The same pictures through the encoder entries themselves.
  ENCODER_ITEM item{};
  ASSERT_EQ(EWGetEncoderInfo(FourCC("MP2V"), &item), 1);
  EncodeParam revised = p;
  // The encoder is made from the revised copy of the settings. The byte comparison below depends
  // on this hand-run encoder matching the one the file was written with.
  ASSERT_EQ(item.ReviseVideoParam(&revised), 1);
  void* encoder = item.CreateEncoder(FourCC("MP2V"), &revised);
  ASSERT_NE(encoder, nullptr);
  std::unique_ptr<MEDIA_FRAME, FrameDeleter> picture(CreateYV12Frame(352, 288, false, true));
  std::vector<uint8_t> packets;
  auto append = [&](MEDIA_FRAME* out) {
    if (out && out->packet.nLength > 0)
      packets.insert(packets.end(), out->packet.pData, out->packet.pData + out->packet.nLength);
  };
  for (int i = 0; i < 30; ++i) {
    PaintFrame(picture.get(), i, false);
    MEDIA_FRAME* out = nullptr;
    item.Encode(encoder, picture.get(), &out, nullptr);
    append(out);
  }
  int drained = 0;
  // A null input drains the encoder until Encode returns 0 or less. `out` is reset before each
  // call so a packet from the previous pass is never appended twice, and append skips null or
  // empty results.
  for (MEDIA_FRAME* out = nullptr; item.Encode(encoder, nullptr, &out, nullptr) > 0; out = nullptr, ++drained)
    append(out);
  item.DestroyEncoder(encoder);
  EXPECT_GT(drained, 0);  // the pictures held for B-pictures come at the end
  EXPECT_EQ(mvtest::ReadFile(path), packets);
  EXPECT_EQ(Probe(path, "v:0", true)["nb_read_frames"], "30");
}

TEST(OutputFiles, Mpeg1SystemStream) {
  Host host;
  const std::string path = mvtest::MakeTempDir("mpg1") + "/s.mpg";
  Source source;
  source.frames = 25;
  source.audioSeconds = 1.0;
  source.toneFrom = 0;
  const EncodeRun run = EncodeFile(path, SmallParam("MPG1", "MP1V", "MP2A"), source);
  ASSERT_EQ(run.closed, 1);
  // Progress ends at 10000, the value the other tests treat as the top of the scale.
  EXPECT_EQ(run.progress.back(), 10000u);
  auto v = Probe(path, "v:0", true);
  EXPECT_EQ(v["codec_name"], "mpeg1video");
  EXPECT_EQ(v["nb_read_frames"], "25");
  auto a = Probe(path, "a:0", true);
  EXPECT_EQ(a["codec_name"], "mp2");
  EXPECT_EQ(a["sample_rate"], "48000");
  // An MPEG audio layer II frame holds 1152 samples, and 48000 / 1152 ≈ 41.7, so 42 frames.
  EXPECT_EQ(a["nb_read_frames"], "42");  // 48000 samples: the last frame padded
  EXPECT_EQ(mvtest::RunAndCapture({"ffprobe", "-v", "error", "-show_entries", "format=format_name", "-of",
                                   "csv=p=0", path}),
            "mpeg\n");
}

TEST(OutputFiles, VideoOnlyProgramStream) {
  Host host;
  const std::string dir = mvtest::MakeTempDir("noaudio");
  const std::string path = dir + "/v.mpg";
  EncodeParam p = DvdParam(true, false);
  p.bNoAudio = 1;
  Source source;
  source.frames = 30;
  source.audioSeconds = 0;
  const EncodeRun run = EncodeFile(path, p, source);
  ASSERT_EQ(run.closed, 1);
  EXPECT_EQ(run.progress.back(), 10000u);
  EXPECT_EQ(CountStreams(path, "video"), 1);
  EXPECT_EQ(CountStreams(path, "audio"), 0);
  EXPECT_EQ(ListFolder(dir), std::vector<std::string>{"v.mpg"});
  // A program stream, not a bare elementary stream.
  const auto bytes = mvtest::ReadFile(path);
  ASSERT_GE(bytes.size(), 4u);
  // A program stream begins with the pack start code 00 00 01 BA, so its fourth byte is 0xBA.
  EXPECT_EQ(bytes[3], 0xBA);
  std::string messages;
  EXPECT_EQ(AuthorDvd(path, true, false, &messages), 0) << messages;
}

// The lower-case 'mpg2' container with DvdParam(false, true) reports no progress. It must give 60
// MPEG-2 pictures at 16:9 with AC-3 sound, and authoring must log neither WARN nor ERR.
TEST(OutputFiles, RealTimeProgramStream) {
  Host host;
  const std::string path = mvtest::MakeTempDir("rt") + "/r.mpg";
  EncodeParam p = DvdParam(false, true);
  p.dwFileFormat = FourCC("mpg2");
  Source source;
  source.frames = 60;
  source.audioSeconds = 2.0;
  source.toneFrom = 0;
  const EncodeRun run = EncodeFile(path, p, source);
  ASSERT_EQ(run.closed, 1);
  EXPECT_TRUE(run.progress.empty());
  auto v = Probe(path, "v:0", true);
  EXPECT_EQ(v["codec_name"], "mpeg2video");
  EXPECT_EQ(v["nb_read_frames"], "60");
  EXPECT_EQ(v["display_aspect_ratio"], "16:9");
  EXPECT_EQ(Probe(path, "a:0")["codec_name"], "ac3");
  std::string messages;
  EXPECT_EQ(AuthorDvd(path, false, true, &messages), 0) << messages;
  EXPECT_EQ(messages.find("WARN"), std::string::npos) << messages;
  EXPECT_EQ(messages.find("ERR"), std::string::npos) << messages;
}

TEST(OutputFiles, TwoProgramStreamsAtOnce) {
  Host host;
  const std::string dir = mvtest::MakeTempDir("two");
  const EncodeParam p = SmallParam("MPG2", "MP2V", "MP2A");
  // b is built from a by cutting off "a.mpg" (five characters) and adding "b.mpg".
  const std::wstring a = std::wstring(dir.begin(), dir.end()) + L"/a.mpg", b = a.substr(0, a.size() - 5) + L"b.mpg";
  HMEDIAFILE fa = EWCreateMediaFile(a.c_str(), &p, nullptr, nullptr);
  HMEDIAFILE fb = EWCreateMediaFile(b.c_str(), &p, nullptr, nullptr);
  ASSERT_NE(fa, nullptr);
  ASSERT_NE(fb, nullptr);
  std::unique_ptr<MEDIA_FRAME, FrameDeleter> picture(CreateYV12Frame(352, 288, false, true));
  // 1920 stereo frames at 48000 Hz are 40 ms, one picture's length at 25 fps.
  std::vector<int16_t> pcm(1920 * 2, 0);
  MEDIA_FRAME sound{};
  sound.nType = MEDIA_FRAME_AUDIO;
  sound.audio.nSampleRate = 48000;
  sound.audio.nChannels = 2;
  sound.audio.nBitsPerSample = 16;
  sound.audio.pData = reinterpret_cast<uint8_t*>(pcm.data());
  sound.audio.nDataSize = sound.audio.nBufferSize = int32_t(pcm.size() * 2);
  // Writes to the two files are interleaved. b gets only the first 10 pictures and is closed while
  // a is still open, and each file must keep its own count.
  for (int i = 0; i < 20; ++i) {
    PaintFrame(picture.get(), i, false);
    EWWriteVideoFrame(fa, picture.get());
    EWWriteAudioData(fa, &sound);
    if (i < 10) {
      EWWriteVideoFrame(fb, picture.get());
      EWWriteAudioData(fb, &sound);
    }
  }
  EXPECT_EQ(EWCloseMediaFile(fb, nullptr, nullptr), 1);
  EXPECT_EQ(EWCloseMediaFile(fa, nullptr, nullptr), 1);
  EXPECT_EQ(Probe(dir + "/a.mpg", "v:0", true)["nb_read_frames"], "20");
  EXPECT_EQ(Probe(dir + "/b.mpg", "v:0", true)["nb_read_frames"], "10");
}

// With nothing written, the create still succeeds and no progress value may pass 10000. The folder
// is either empty or holds only e.mpg, and the close reports 1 exactly when that file is left.
TEST(OutputFiles, NothingWrittenClosesCleanly) {
  Host host;
  const std::string dir = mvtest::MakeTempDir("empty");
  Source source;
  source.frames = 0;
  source.audioSeconds = 0;
  const EncodeRun run = EncodeFile(dir + "/e.mpg", DvdParam(true, false), source);
  ASSERT_TRUE(run.created);
  for (uint32_t v : run.progress) EXPECT_LE(v, 10000u);
  const auto left = ListFolder(dir);
  EXPECT_TRUE(left.empty() || left == std::vector<std::string>{"e.mpg"});
  EXPECT_EQ(run.closed == 1, !left.empty());
}

// A regular file named "plain" stands where a folder is expected. Creating a program stream or an
// .mpv under it must fail, and the folder must still hold only "plain".
TEST(OutputFiles, FolderThatIsAFileFailsTheCreate) {
  Host host;
  const std::string dir = mvtest::MakeTempDir("notdir");
  ASSERT_TRUE(mvtest::WriteFile(dir + "/plain", std::string("x")));
  const EncodeParam p = DvdParam(true, false);
  for (const char* name : {"/plain/t.mpg"}) {
    const std::string path = dir + name;
    const std::wstring wide(path.begin(), path.end());
    EXPECT_EQ(EWCreateMediaFile(wide.c_str(), &p, nullptr, nullptr), nullptr);
  }
  EncodeParam mpv = SmallParam("MPV ", "MP2V", "MP2A");
  const std::wstring wide = std::wstring(dir.begin(), dir.end()) + L"/plain/v.mpv";
  EXPECT_EQ(EWCreateMediaFile(wide.c_str(), &mpv, nullptr, nullptr), nullptr);
  EXPECT_EQ(ListFolder(dir), std::vector<std::string>{"plain"});
}

// A folder stands where the output file should go. The create succeeds, but the close returns 0,
// and the folder is left in place and empty. The search starts at `before` so that only this
// test's log lines count.
TEST(OutputFiles, OutputThatIsAFolderFailsTheCloseAndLeavesNothing) {
  Host host;
  const std::string dir = mvtest::MakeTempDir("isdir");
  const std::string path = dir + "/out.mpg";
  ASSERT_EQ(mkdir(path.c_str(), 0755), 0);
  Source source;
  source.frames = 10;
  source.audioSeconds = 0.4;
  const std::string before = LogText();
  const EncodeRun run = EncodeFile(path, DvdParam(true, false), source);
  ASSERT_TRUE(run.created);
  EXPECT_EQ(run.closed, 0);
  EXPECT_EQ(ListFolder(dir), std::vector<std::string>{"out.mpg"});
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_TRUE(ListFolder(path).empty());
  // The MPEG plug-in's own lines reach the log through "logsink.dylib".
  EXPECT_NE(LogText().find("enpMPG::Mux file[", before.size()), std::string::npos);
}

}  // namespace
