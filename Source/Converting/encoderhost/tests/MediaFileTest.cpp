// The media file writer against a muxer that keeps what it is handed:
// frame-rate following, picture fitting, sound conversion and the sound
// time line.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "AudioConverter.h"
#include "DecoderHub/MediaFrame.h"
#include "EncodeTestSupport.h"
#include "PortTypes.h"
#include "RecordedStreams.h"

using namespace enctest;

namespace {

// Reads the folder of the application whose plug-ins include the record muxer from
// MV_ENC_RECORD_PLUGINS, and gives an empty string when the variable is unset.
std::string RecordApp() {
  const char* dir = getenv("MV_ENC_RECORD_PLUGINS");
  return dir ? dir : "";
}

// Lets a unique_ptr hand frames made by CreateYV12Frame back to ReleaseYV12Frame, so a failed
// ASSERT that leaves the test early still frees the picture.
struct FrameDeleter {
  void operator()(MEDIA_FRAME* f) const { ReleaseYV12Frame(f); }
};
typedef std::unique_ptr<MEDIA_FRAME, FrameDeleter> FramePtr;

// Each test gets a new Host over the record application and a pointer to the record plug-in's
// RecordedStreams. The muxer's create call resets that object, so `rec` only shows what the
// current test's file was given.
class Writer : public testing::Test {
 protected:
  void SetUp() override {
    host.reset(new Host(RecordApp()));
    ASSERT_EQ(host->ok(), 1);
    // RTLD_NOLOAD only finds a library that the host has already loaded and never maps a second
    // copy, so the streams read below are the ones the host's muxer fills. The dlclose two lines
    // on drops only the reference this probe took.
    void* lib = dlopen((RecordApp() + "/Encs/enpTestRecord.dylib").c_str(), RTLD_LAZY | RTLD_NOLOAD);
    ASSERT_NE(lib, nullptr);
    auto get = reinterpret_cast<RecordedStreams* (*)()>(dlsym(lib, "TestRecordedStreams"));
    dlclose(lib);
    ASSERT_NE(get, nullptr);
    // `rec` points into the plug-in's own global, so it stays valid only while `host` keeps the
    // plug-in loaded.
    rec = get();
  }
  void TearDown() override {
    // The open file is closed before the host is reset because closing it still calls into the
    // plug-in's code.
    if (file) EWCloseMediaFile(file, nullptr, nullptr);
    host.reset();
  }
  // The container is passed as a four-character literal (five bytes with the terminator). The
  // codecs are the record plug-in's RECV and RECA, and the target sound is 48000 Hz stereo at 16
  // bits.
  EncodeParam Param(const char (&container)[5], int w, int h, double fps) {
    EncodeParam p{};
    p.dwFileFormat = FourCC(container);
    p.video.dwFourCC = FourCC("RECV");
    p.video.nWidth = w;
    p.video.nHeight = h;
    p.video.dFrameRate = fps;
    p.video.nInterpolation = 2;
    p.audio.dwFourCC = FourCC("RECA");
    p.audio.nSampleRate = 48000;
    p.audio.nChannels = 2;
    p.audio.nBitsPerSample = 16;
    return p;
  }
  // The path is never opened by the record muxer, whose create entry ignores it. The handle is
  // kept in `file` so that TearDown closes it.
  bool Open(const EncodeParam& p, const xVideoInfo* v, const xAudioInfo* a) {
    file = EWCreateMediaFile(L"/dev/null", &p, v, a);
    return file != nullptr;
  }
  // Wraps interleaved 16-bit PCM in an audio frame without copying it. The size is in bytes: 480
  // stereo sample frames are 960 values, which is 1920 bytes. The result is whatever
  // EWWriteAudioData returns, and the tests compare it with byte counts such as 480 * 4.
  int Sound(const std::vector<int16_t>& pcm, int64_t time, int rate = 48000, int channels = 2) {
    MEDIA_FRAME f{};
    f.nType = MEDIA_FRAME_AUDIO;
    f.audio.nSampleRate = rate;
    f.audio.nChannels = channels;
    f.audio.nBitsPerSample = 16;
    f.audio.pData = const_cast<uint8_t*>(reinterpret_cast<const uint8_t*>(pcm.data()));
    f.audio.nDataSize = int32_t(pcm.size() * 2);
    f.audio.nBufferSize = f.audio.nDataSize;
    f.llTimeStamp = f.llPTS = time;
    return EWWriteAudioData(file, &f);
  }

  std::unique_ptr<Host> host;
  RecordedStreams* rec = nullptr;
  // Stays null until Open succeeds; TearDown closes it only if it is set.
  HMEDIAFILE file = nullptr;
};

// Describes the source video handed to EWCreateMediaFile. An aspect of 0:0 is the default unless a
// test gives one.
xVideoInfo VideoInfo(int w, int h, double fps, int ax = 0, int ay = 0) {
  xVideoInfo v{};
  v.nWidth = w;
  v.nHeight = h;
  v.dFrameRate = fps;
  v.dDuration = 10;
  v.nAspectX = ax;
  v.nAspectY = ay;
  return v;
}

// The byte rate follows from the other fields: 48000 Hz × 2 channels × 16 bits / 8 = 192000 bytes
// per second.
xAudioInfo AudioInfo(int rate, int channels, int bits = 16) {
  xAudioInfo a{};
  a.nSampleRate = rate;
  a.nChannels = channels;
  a.nBitsPerSample = bits;
  a.nBytesPerSecond = rate * channels * bits / 8;
  return a;
}

struct RateCase {
  const char* name;
  const char container[5];
  double source;
  double target;
  int frames;
  bool repeatStamps;  // every stamp given twice
  int expected;       // pictures handed on; -1: round(t x rate) + 1 after each
};

// Runs Writer's SetUp and TearDown once for each RateCase.
class Rates : public Writer, public testing::WithParamInterface<RateCase> {};

TEST_P(Rates, FramesFollowTheTarget) {
  const RateCase& c = GetParam();
  const xVideoInfo v = VideoInfo(64, 48, c.source);
  ASSERT_TRUE(Open(Param(c.container, 64, 48, c.target), &v, nullptr));
  FramePtr pic(CreateYV12Frame(64, 48, false, true));
  for (int i = 0; i < c.frames; ++i) {
    // With repeated stamps the index is halved, so the stamps run 0, 0, 1, 1, 2, …. Times are in
    // units of 1e7 per second.
    const int k = c.repeatStamps ? i / 2 : i;
    pic->llTimeStamp = pic->llPTS = int64_t(std::llround(k * 1e7 / c.source));
    EWWriteVideoFrame(file, pic.get());
    if (c.expected < 0) {
      // Take NtscIntoPal at i = 3. The stamp is 3 × 1e7 × 1001 / 30000 = 1001000. That is 0.1001 s
      // × 25 = 2.5025, which rounds to 3, plus 1, so 4 pictures must have reached the muxer.
      ASSERT_EQ(int64_t(rec->pictures.size()), std::llround(pic->llPTS / 1e7 * c.target) + 1) << i;
    }
  }
  if (c.expected >= 0) {
    EXPECT_EQ(int(rec->pictures.size()), c.expected);
  }
}

// In FifteenIntoThirty the last of 30 pictures sits at 29/15 s, which is 58 output slots at 30
// fps, hence 59 pictures. The two RECK cases keep the timing: at 25 into 25, ten distinct stamps
// give 10 pictures, while at 15 into 30 all 20 pictures are handed on.
INSTANTIATE_TEST_SUITE_P(
    Writer, Rates,
    testing::Values(RateCase{"NtscIntoPal", "REC0", 30000.0 / 1001, 25, 90, false, -1},
                    RateCase{"FifteenIntoThirty", "REC0", 15, 30, 30, false, 59},
                    RateCase{"TimedDropsRepeatedStamps", "RECK", 25, 25, 20, true, 10},
                    RateCase{"TimedFasterTargetTakesAll", "RECK", 15, 30, 20, true, 20}),
    [](const testing::TestParamInfo<RateCase>& i) { return std::string(i.param.name); });

// A stamp of -1 means no time. Each such picture still counts, and all five are handed on in
// order.
TEST_F(Writer, UnstampedPicturesTakeTheNextPosition) {
  const xVideoInfo v = VideoInfo(64, 48, 25);
  ASSERT_TRUE(Open(Param("REC0", 64, 48, 25), &v, nullptr));
  FramePtr pic(CreateYV12Frame(64, 48, false, true));
  for (int i = 0; i < 5; ++i) {
    pic->llTimeStamp = pic->llPTS = -1;
    EXPECT_EQ(EWWriteVideoFrame(file, pic.get()), 1);
  }
  EXPECT_EQ(rec->pictures.size(), 5u);
}

// The value in `mode` is passed as nResizeMode. What each value does is shown only by the case
// names below.
struct FitCase {
  const char* name;
  int mode;
  int ax, ay;
  uint8_t top, left;  // expected luma at row 1 and at column 1
  bool passes;        // the source planes reach the muxer
};

class Fits : public Writer, public testing::WithParamInterface<FitCase> {};

// The source is 720x576 with a 16:9 aspect into a target of the same size. The muxer samples luma
// at row 1 of the centre column (`top`) and at column 1 of the centre row (`left`).
TEST_P(Fits, PictureIntoTheTarget) {
  const FitCase& c = GetParam();
  const xVideoInfo v = VideoInfo(720, 576, 25, c.ax, c.ay);
  EncodeParam p = Param("REC0", 720, 576, 25);
  p.video.nResizeMode = c.mode;
  ASSERT_TRUE(Open(p, &v, nullptr));
  FramePtr pic(CreateYV12Frame(720, 576, false, true));
  // White, with grey edge columns that a crop removes.
  for (int y = 0; y < 576; ++y) {
    // Rows start nPitchY bytes apart, which may be more than the width, so every row is found
    // through the pitch.
    uint8_t* row = pic->video.image.pY + y * pic->video.image.nPitchY;
    memset(row, 235, 720);
    memset(row, 100, 40);
    memset(row + 680, 100, 40);
  }
  pic->llTimeStamp = pic->llPTS = 0;
  ASSERT_EQ(EWWriteVideoFrame(file, pic.get()), 1);
  ASSERT_EQ(rec->pictures.size(), 1u);
  const RecordedPicture& out = rec->pictures[0];
  EXPECT_EQ(out.width, 720);
  EXPECT_EQ(out.height, 576);
  EXPECT_EQ(out.top, c.top);
  EXPECT_EQ(out.left, c.left);
  EXPECT_EQ(out.centre, 235);
  // The source plane reaches the muxer itself only in the stretch case. Letterboxing shows black
  // 16 at the top and cropping removes the grey columns, and both give the muxer a new plane.
  EXPECT_EQ(out.plane == pic->video.image.pY, c.passes);
}

INSTANTIATE_TEST_SUITE_P(Writer, Fits,
                         testing::Values(FitCase{"SameSizeStretch", 0, 16, 9, 235, 100, true},
                                         FitCase{"WideLetterBoxed", 1, 16, 9, 16, 100, false},
                                         FitCase{"WideCroppedToFill", 5, 16, 9, 235, 235, false}),
                         [](const testing::TestParamInfo<FitCase>& i) { return std::string(i.param.name); });

// A 320x240 picture written to a 64x48 target is scaled to the target size before it reaches the
// muxer.
TEST_F(Writer, PicturesOfAnotherSizeAreFitted) {
  const xVideoInfo v = VideoInfo(64, 48, 25);
  ASSERT_TRUE(Open(Param("REC0", 64, 48, 25), &v, nullptr));
  FramePtr pic(CreateYV12Frame(320, 240, false, true));
  pic->llTimeStamp = pic->llPTS = 0;
  EXPECT_EQ(EWWriteVideoFrame(file, pic.get()), 1);
  ASSERT_EQ(rec->pictures.size(), 1u);
  EXPECT_EQ(rec->pictures[0].width, 64);
  EXPECT_EQ(rec->pictures[0].height, 48);
}

// Returns frames × channels interleaved values, all equal to `value`.
std::vector<int16_t> Constant(int frames, int channels, int16_t value) {
  return std::vector<int16_t>(size_t(frames) * channels, value);
}

// Worked through: the first piece at 10 ms is preceded by 480 silent stereo frames (960 zero
// values), so s[960] is 1234. The 777 piece runs from 20 ms to 30 ms. The 55 piece at 520 ms
// leaves a 490 ms hole of 777s, and the total is 0.53 s × 96000 values.
TEST_F(Writer, SoundHoleFilledWithTheLastSampleFrame) {
  const xVideoInfo v = VideoInfo(64, 48, 25);
  const xAudioInfo a = AudioInfo(48000, 2);
  ASSERT_TRUE(Open(Param("REC0", 64, 48, 25), &v, &a));
  // A hole at the start is silence; one later repeats the last sample frame.
  EXPECT_GT(Sound(Constant(480, 2, 1234), 100000), 0);  // 10 ms late
  EXPECT_GT(Sound(Constant(480, 2, 777), 200000), 0);
  const size_t before = rec->sound.size();
  // `before` is in bytes, so before / 2 is the first value after the 777 piece, which is where the
  // filled hole begins.
  EXPECT_GT(Sound(Constant(480, 2, 55), 200000 + 5000000), 0);  // 0.5 s hole
  const auto* s = reinterpret_cast<const int16_t*>(rec->sound.data());
  const size_t total = rec->sound.size() / 2;
  EXPECT_EQ(total, size_t(48000 * 2) * 53 / 100);  // up to 520 ms + 10 ms
  for (size_t i = 0; i < 960; ++i) ASSERT_EQ(s[i], 0) << i;
  EXPECT_EQ(s[960], 1234);
  for (size_t i = before / 2; i < total - 960; ++i) ASSERT_EQ(s[i], 777) << i;
  EXPECT_EQ(s[total - 1], 55);
  // The 490 ms filler is 94080 bytes, so it must reach the muxer split into pieces of at most 4096
  // bytes.
  for (const RecordedSound& piece : rec->pieces) EXPECT_LE(piece.size, 4096);
}

// The first piece covers 0 to 100 ms. The second is stamped at 90 ms, so its first 10 ms (480
// frames, 1920 bytes) overlap and are cut. What is left is 480 × 4 bytes stamped at 100 ms. A
// piece lying wholly before 150 ms writes 0 bytes.
TEST_F(Writer, SoundOverlapIsCut) {
  const xVideoInfo v = VideoInfo(64, 48, 25);
  const xAudioInfo a = AudioInfo(48000, 2);
  ASSERT_TRUE(Open(Param("REC0", 64, 48, 25), &v, &a));
  EXPECT_GT(Sound(Constant(4800, 2, 1), 0), 0);  // 0..100 ms
  // Starts 10 ms before the end: its first 480 sample frames go.
  EXPECT_EQ(Sound(Constant(960, 2, 2), 900000), 480 * 4);
  ASSERT_EQ(rec->pieces.size(), 2u);
  EXPECT_EQ(rec->pieces[1].time, 900000 + 100000);
  // Wholly before the end: dropped.
  EXPECT_EQ(Sound(Constant(480, 2, 3), 500000), 0);
  EXPECT_EQ(rec->sound.size(), size_t(4800 + 480) * 4);
}

// A piece with no stamp is put right after the previous one, and all of its 1920 bytes are taken.
TEST_F(Writer, UnstampedSoundIsAppended) {
  const xVideoInfo v = VideoInfo(64, 48, 25);
  const xAudioInfo a = AudioInfo(48000, 2);
  ASSERT_TRUE(Open(Param("REC0", 64, 48, 25), &v, &a));
  EXPECT_EQ(Sound(Constant(480, 2, 1), -1), 480 * 4);
  EXPECT_EQ(Sound(Constant(480, 2, 1), -1), 480 * 4);
  EXPECT_EQ(rec->sound.size(), size_t(960) * 4);
}

// 150000 stereo frames at 44100 Hz are 300000 values. They should come out as about 150000 × 48000
// / 44100 ≈ 163265 frames, within 64. Dividing the byte count by 4 gives stereo 16-bit frames.
TEST_F(Writer, SoundConvertedToTheTargetRate) {
  const xVideoInfo v = VideoInfo(64, 48, 25);
  const xAudioInfo a = AudioInfo(44100, 2);
  ASSERT_TRUE(Open(Param("REC0", 64, 48, 25), &v, &a));
  // One frame that converts to more than the converter's 262144 samples.
  const std::vector<int16_t> big = Constant(150000, 2, 1000);
  EXPECT_GT(Sound(big, 0, 44100), 0);
  const size_t converted = rec->sound.size() / 4;
  EXPECT_NEAR(double(converted), 150000.0 * 48000 / 44100, 64);
  ASSERT_FALSE(rec->pieces.empty());
  EXPECT_EQ(rec->pieces.back().rate, 48000);
  // A frame already at 48000 Hz still goes through the converter.
  const std::vector<int16_t> same = Constant(480, 2, 1000);
  Sound(same, -1, 48000);
  // The muxer gets a pointer other than the caller's buffer, so even a 48000 Hz piece is copied by
  // the converter and not passed through.
  EXPECT_NE(rec->pieces.back().data, reinterpret_cast<const uint8_t*>(same.data()));
}

// 4800 mono frames become 4800 stereo frames of 16 bits, which is 4800 × 4 bytes.
TEST_F(Writer, MonoSoundBecomesStereo) {
  const xVideoInfo v = VideoInfo(64, 48, 25);
  const xAudioInfo a = AudioInfo(48000, 1);
  ASSERT_TRUE(Open(Param("REC0", 64, 48, 25), &v, &a));
  EXPECT_GT(Sound(Constant(4800, 1, 500), 0, 48000, 1), 0);
  EXPECT_EQ(rec->sound.size(), size_t(4800) * 4);
  EXPECT_EQ(rec->pieces.back().channels, 2);
}

// The first piece fills values 0 to 959, and the lone 2-byte sample lands at index 960. The hole
// at 20 ms is then filled by repeating the last four bytes written, which are 9 and 42. Those
// bytes come from the end of what was written, not from memory before the 2-byte buffer.
TEST_F(Writer, ShortFrameIsNotReadBeforeItsStart) {
  const xVideoInfo v = VideoInfo(64, 48, 25);
  const xAudioInfo a = AudioInfo(48000, 2);
  ASSERT_TRUE(Open(Param("REC0", 64, 48, 25), &v, &a));
  EXPECT_GT(Sound(Constant(480, 2, 9), 0), 0);
  // One 16-bit sample alone, in a buffer of its own size.
  std::unique_ptr<int16_t[]> one(new int16_t[1]{42});
  MEDIA_FRAME f{};
  f.nType = MEDIA_FRAME_AUDIO;
  f.audio.nSampleRate = 48000;
  f.audio.nChannels = 2;
  f.audio.nBitsPerSample = 16;
  f.audio.pData = reinterpret_cast<uint8_t*>(one.get());
  f.audio.nDataSize = f.audio.nBufferSize = 2;
  f.llTimeStamp = f.llPTS = -1;
  EXPECT_EQ(EWWriteAudioData(file, &f), 2);
  // The next hole repeats (9, 42): the last four bytes written.
  EXPECT_GT(Sound(Constant(10, 2, 1), 200000), 0);
  const auto* s = reinterpret_cast<const int16_t*>(rec->sound.data());
  EXPECT_EQ(s[960], 42);
  EXPECT_EQ(s[961], 9);
  EXPECT_EQ(s[962], 42);
}

// `settingsBits` goes into the target settings and `sourceBits` into the source audio info.
// `message` is the log text that the refused create must add.
struct BitsCase {
  int settingsBits;
  int sourceBits;
  const char* message;
};

class Bits : public Writer, public testing::WithParamInterface<BitsCase> {};

TEST_P(Bits, EightBitSourceRefused) {
  const BitsCase& c = GetParam();
  const xVideoInfo v = VideoInfo(64, 48, 25);
  const xAudioInfo a = AudioInfo(48000, 2, c.sourceBits);
  EncodeParam p = Param("REC0", 64, 48, 25);
  p.audio.nBitsPerSample = c.settingsBits;
  // The log is read before and after, and only the new text (substr past `before`) is searched, so
  // lines left by earlier tests cannot match.
  const std::string before = LogText();
  EXPECT_FALSE(Open(p, &v, &a));
  const std::string log = LogText().substr(before.size());
  EXPECT_NE(log.find(c.message), std::string::npos) << log;
  // CreateFile resets the record, so `closed` being true shows the muxer was opened and then
  // closed again during this failed create.
  EXPECT_TRUE(rec->closed);
}

// An 8-bit source is refused both when the settings ask for 16 bits and when they also say 8, each
// with its own log line.
INSTANTIATE_TEST_SUITE_P(
    Writer, Bits,
    testing::Values(BitsCase{16, 8, "PFile::Create \"m_EncParam.audio.nBitsPerSample != pAudInfo->bitspersample\""},
                    BitsCase{8, 8, "PFile::Create \"16 != pAudInfo->bitspersample\""}));

}  // namespace
