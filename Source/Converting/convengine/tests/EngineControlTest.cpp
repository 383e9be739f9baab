// Pause, resume, abort, the callback's stop, trimming, split parts, single
// streams, failures and the settings, length and disk-space rules.
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <thread>

#include "EngineTestSupport.h"

using namespace convtest;

namespace {

// Skips the test when the fixture's `missing` text is non-empty, naming it.
#define SKIP_UNLESS_READY() \
  if (!missing.empty()) GTEST_SKIP() << missing << " is not built yet"

void SleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

template <typename F>
bool WaitFor(F done) {
  // Tries for up to 3000 × 5 ms (about 15 s), then checks once more.
  for (int i = 0; i < 3000 && !done(); ++i) SleepMs(5);
  return done();
}

// Pauses are counted: a second pause returns 2, and after one resume (returning 1) the conversion
// is still paused, so the report count does not change over 200 ms. The second resume returns 0
// and lets the run finish. A split setting is refused while the worker runs.
TEST_F(EngineFixture, PauseTwiceResumeOnce) {
  SKIP_UNLESS_READY();
  Observer o;
  Job job = PalJob("paused.mpg");
  int pause1 = -1, pause2 = -1, resume1 = -1, resume2 = -1, before = -1, after = -1, split = -1;
  job.whileRunning = [&](HMCCONVERT h) {
    ASSERT_TRUE(WaitFor([&] { return o.reports.load() > 0; }));
    pause1 = MCPause(h);
    pause2 = MCPause(h);
    resume1 = MCResume(h);
    split = MCSetSplitParam(h, 1, 1000);  // refused while the worker lives
    SleepMs(100);
    before = o.reports.load();
    SleepMs(200);
    after = o.reports.load();
    resume2 = MCResume(h);
  };
  const JobResult r = Run(job, &o);
  EXPECT_EQ(pause1, 1);
  EXPECT_EQ(pause2, 2);
  EXPECT_EQ(resume1, 1);
  EXPECT_EQ(before, after);
  EXPECT_EQ(resume2, 0);
  EXPECT_EQ(split, 0);
  EXPECT_EQ(r.targets, 0);
  EXPECT_EQ(r.result, 0);
  EXPECT_TRUE(r.sawFull);
  ExpectDvdTitle(job.output, true, false, 10.0);
}

// An abort during a pause gives result 1. The file keeps some pictures (fewer than the 250 of the
// full run) and its audio stream.
TEST_F(EngineFixture, AbortWhilePausedKeepsThePartialFile) {
  SKIP_UNLESS_READY();
  Observer o;
  Job job = PalJob("aborted.mpg");
  int aborted = -1;
  job.whileRunning = [&](HMCCONVERT h) {
    ASSERT_TRUE(WaitFor([&] { return o.reports.load() > 3; }));
    MCPause(h);
    SleepMs(50);
    aborted = MCAbort(h, 0, 0);
  };
  const JobResult r = Run(job, &o);
  EXPECT_EQ(aborted, 1);
  EXPECT_EQ(r.result, 1);
  EXPECT_FALSE(r.sawFull);
  const StreamFacts v = Facts(job.output, "v:0", true);
  EXPECT_EQ(v.codec, "mpeg2video");
  EXPECT_GT(v.frames, 0);
  EXPECT_LT(v.frames, 250);
  EXPECT_EQ(Facts(job.output, "a:0").codec, "ac3");
}

// A callback that returns 0 at its first report gives result 2, after exactly one report.
TEST_F(EngineFixture, CallbackStopsAtTheFirstReport) {
  SKIP_UNLESS_READY();
  Observer o;
  o.control = [](uint32_t) { return 0u; };
  Job job = PalJob("stopped.mpg");
  const JobResult r = Run(job, &o);
  EXPECT_EQ(r.result, 2);
  EXPECT_FALSE(r.sawFull);
  EXPECT_EQ(o.reports.load(), 1);
}

// Begin 2 and length 3 give 75 pictures at 25 fps, with the audio starting within one picture of
// the video.
TEST_F(EngineFixture, TrimTwoPlusThree) {
  SKIP_UNLESS_READY();
  Job job = PalJob("trim.mpg");
  job.begin = 2;
  job.length = 3;
  const JobResult r = Run(job);
  EXPECT_EQ(r.result, 0);
  const StreamFacts v = Facts(job.output, "v:0", true);
  EXPECT_NEAR(v.frames, 75, 1);
  const StreamFacts a = Facts(job.output, "a:0");
  EXPECT_NEAR(a.duration, 3.0, 0.04 + 0.032);
  EXPECT_NEAR(a.start, v.start, 0.04);
}

// A 4000 ms split of a 10 s source gives three parts of 4, 4 and 2 s, named with _00 to _02 before
// the extension. Each part's audio starts with its pictures.
TEST_F(EngineFixture, SplitIntoParts) {
  SKIP_UNLESS_READY();
  Job job = PalJob("movie.mpg");
  job.splitMs = 4000;
  const JobResult r = Run(job);
  EXPECT_EQ(r.result, 0);
  EXPECT_EQ(r.targets, 3);
  ASSERT_EQ(r.parts, (std::vector<std::string>{dir + "/movie_00.mpg", dir + "/movie_01.mpg", dir + "/movie_02.mpg"}));
  const double lengths[] = {4, 4, 2};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(r.parts[size_t(i)]);
    const StreamFacts v = Facts(r.parts[size_t(i)], "v:0", true);
    const StreamFacts a = Facts(r.parts[size_t(i)], "a:0");
    EXPECT_NEAR(v.frames / 25.0, lengths[i], 0.04 + 1e-6);
    EXPECT_EQ(a.codec, "ac3");
    EXPECT_NEAR(a.start, v.start, 0.04);
    EXPECT_NEAR(a.duration, lengths[i], 0.04 + 0.032);
  }
}

// With no video decoder the audio-only loop runs, and the file holds only one audio stream.
TEST_F(EngineFixture, SoundOnly) {
  SKIP_UNLESS_READY();
  Job job;
  job.audio = MakeSource("sound.wav", {"-f", "lavfi", "-i", "sine=f=440:r=48000:d=10", "-ac", "2"});
  job.output = dir + "/sound.mpg";
  job.param = enctest::DvdParam(true, false);
  const JobResult r = Run(job);
  EXPECT_EQ(r.result, 0);
  EXPECT_TRUE(r.sawFull);
  EXPECT_EQ(enctest::CountStreams(job.output, "audio"), 1);
  EXPECT_EQ(enctest::CountStreams(job.output, "video"), 0);
  EXPECT_NEAR(Facts(job.output, "a:0").duration, 10.0, 0.04 + 0.032);
}

// bNoAudio sends the run to the video-only loop, which yields all 250 pictures.
TEST_F(EngineFixture, PictureOnly) {
  SKIP_UNLESS_READY();
  Job job = PalJob("picture.mpg");
  job.param.bNoAudio = 1;
  const JobResult r = Run(job);
  EXPECT_EQ(r.result, 0);
  EXPECT_EQ(enctest::CountStreams(job.output, "video"), 1);
  EXPECT_EQ(enctest::CountStreams(job.output, "audio"), 0);
  EXPECT_NEAR(Facts(job.output, "v:0", true).frames, 250, 1);
}

// The output's folder is a plain file, or the output itself is an existing folder.
struct FailureCase {
  const char* name;
  bool folderIsFile;  // else the output is a folder itself
};

class Failures : public EngineFixture, public testing::WithParamInterface<FailureCase> {};

// MCStart still returns 0; the failure comes as result 3 with no progress record.
TEST_P(Failures, EndWithResultThree) {
  SKIP_UNLESS_READY();
  Job job = PalJob("plain/title.mpg");
  if (GetParam().folderIsFile)
    mvtest::WriteFile(dir + "/plain", std::string("x"));
  else
    job.output = mvtest::MakeTempDir("target");
  job.length = 1;
  const JobResult r = Run(job);
  EXPECT_EQ(r.start, 0);
  EXPECT_EQ(r.result, 3);
  EXPECT_FALSE(r.finalHasInfo);
  EXPECT_FALSE(r.sawFull);
}

INSTANTIATE_TEST_SUITE_P(Engine, Failures,
                         testing::Values(FailureCase{"FolderIsAFile", true}, FailureCase{"OutputIsAFolder", false}),
                         [](const testing::TestParamInfo<FailureCase>& i) { return std::string(i.param.name); });

// A picture source of a given size, rate and length made in memory.
class FakeVideo : public VideoDecoder {
 public:
  // count is seconds × fps, truncated. One 64x48 frame is reused whatever w and h are, with its
  // stamps rewritten at each position.
  FakeVideo(int w, int h, double fps, double seconds, bool stamped = true)
      : m_fps(fps), m_count(int(seconds * fps)), m_stamped(stamped) {
    m_info.nType = AV_STREAM_TYPE_VIDEO;
    m_info.videoInfo.nWidth = w;
    m_info.videoInfo.nHeight = h;
    m_info.videoInfo.dFrameRate = fps;
    m_info.videoInfo.dDuration = seconds;
    m_info.dDuration = seconds;
    m_frame = CreateYV12Frame(64, 48, false, true);
    Stamp();
  }
  ~FakeVideo() override { ReleaseYV12Frame(m_frame); }
  void Close() override {}
  int Open(const wchar_t*, const DecParam*, int*) override { return 0; }
  int SetExDecodeParam(uint32_t, uint32_t, uint32_t) override { return 0; }
  StreamInfo* GetStreamInfo() const override { return const_cast<StreamInfo*>(&m_info); }
  // Returns the time actually reached, index / fps.
  double Seek(double seconds, uint32_t) override {
    m_index = int(seconds * m_fps);
    Stamp();
    return m_index / m_fps;
  }
  double GetOffset() const override { return m_index / m_fps; }
  MEDIA_FRAME* GetFrame() const override { return m_index < m_count ? m_frame : nullptr; }
  int Forward(int n) override {
    m_index += n;
    Stamp();
    // Returns n while inside the source and 0 once past the last picture, so the video-only loop
    // stops right after writing it.
    return m_index < m_count ? n : 0;
  }
  xVideoInfo* GetVideoInfo() const override { return const_cast<xVideoInfo*>(&m_info.videoInfo); }
  int Seek(int frame, uint32_t) override {
    m_index = frame;
    Stamp();
    return frame;
  }
  int GetFrameOffset() const override { return m_index; }

 private:
  // Stamps are index × 1e7 / fps, or -1 for an unstamped source.
  void Stamp() { m_frame->llTimeStamp = m_frame->llPTS = m_stamped ? int64_t(m_index * 1e7 / m_fps) : -1; }
  StreamInfo m_info{};
  double m_fps;
  int m_count;
  bool m_stamped;
  int m_index = 0;
  MEDIA_FRAME* m_frame = nullptr;
};

// A picture-only DVD conversion of a made-up source, to the end.
int RunFake(FakeVideo& video, double begin, double length, const std::string& out, Observer& o,
            uint32_t splitMs = 0, int* parts = nullptr) {
  // Returns MCStart's value. The target count is read before the handle is destroyed.
  HMCCONVERT h = MCCreate(&video, nullptr);
  if (splitMs) MCSetSplitParam(h, 1, splitMs);
  EncodeParam p = enctest::DvdParam(true, false);
  p.bNoAudio = 1;
  MCSetEncodeParam(h, &p);
  const std::wstring wout = mvtest::WidePath(out);
  MCSetOutputFile(h, wout.c_str());
  const int start = MCStart(h, begin, length, nullptr, &OnProgress, &o);
  while (MCWait(h, 10) == 258) {
  }
  if (parts) *parts = MCGetTargetCount(h);
  MCDestroy(h);
  return start;
}

// Zero size, rate and bitrate take the source's 640x480 and 25 fps and a bitrate of 512000.
// MCCreate with no decoders returns null.
TEST_F(EngineFixture, ZeroSettingsTakeTheSource) {
  SKIP_UNLESS_READY();
  FakeVideo video(640, 480, 25, 10);
  HMCCONVERT h = MCCreate(&video, nullptr);
  ASSERT_NE(h, nullptr);
  EncodeParam p = enctest::DvdParam(true, true);
  p.video.nWidth = p.video.nHeight = 0;
  p.video.dFrameRate = 0;
  p.video.nBitrate = 0;
  EXPECT_EQ(MCSetEncodeParam(h, &p), 1);
  EncodeParam got{};
  EXPECT_EQ(MCGetEncodeParam(h, &got), 1);
  EXPECT_EQ(got.video.nWidth, 640);
  EXPECT_EQ(got.video.nHeight, 480);
  const double rate = got.video.dFrameRate;  // packed record: read by value
  EXPECT_EQ(rate, 25.0);
  EXPECT_EQ(got.video.nBitrate, 512000);
  // The aspect passes unchanged.
  EXPECT_EQ(got.video.nAspectX, 16);
  EXPECT_EQ(got.video.nAspectY, 9);
  MCDestroy(h);
  EXPECT_EQ(MCCreate(nullptr, nullptr), nullptr);
}

// A 300 fps source is stored as it is, and passing null settings turns the rate into 30. Before a
// start, a split setting is accepted and there are no targets.
TEST_F(EngineFixture, DefaultsOfANewConversion) {
  FakeVideo video(352, 288, 300, 10);
  HMCCONVERT h = MCCreate(&video, nullptr);
  EncodeParam got{};
  MCGetEncodeParam(h, &got);
  EXPECT_EQ(got.video.dwFourCC, FourCC("XVID"));
  EXPECT_EQ(got.audio.dwFourCC, FourCC("AAC "));
  EXPECT_EQ(got.dwFileFormat, FourCC("MP4 "));
  EXPECT_EQ(got.video.nWidth, 352);
  EXPECT_EQ(got.audio.nSampleRate, 22050);
  // A stored rate above 200 becomes 30.
  MCSetEncodeParam(h, nullptr);
  MCGetEncodeParam(h, &got);
  const double rate = got.video.dFrameRate;
  EXPECT_EQ(rate, 30.0);
  EXPECT_EQ(MCSetSplitParam(h, 1, 1000), 1);
  EXPECT_EQ(MCGetTargetCount(h), 0);
  wchar_t name[512];
  EXPECT_EQ(MCGetTargetFileName(h, name, 0), 0);
  EXPECT_EQ(MCWait(h, 0), 0);
  EXPECT_EQ(MCPause(h), 0);
  MCDestroy(h);
  EXPECT_EQ(MCStart(nullptr, 0, -1, nullptr, nullptr, nullptr), -1);
  EXPECT_EQ(MCWait(nullptr, 0), -1);
}

struct LengthCase {
  double length;
  double expected;
};

class Lengths : public EngineFixture, public testing::WithParamInterface<LengthCase> {};

// From 10 s into a 100 s source, a length of -1, a length past the end and one under 0.001 all
// give 90. The last call's value is 2 because the callback stops the run.
TEST_P(Lengths, FromBeginTen) {
  SKIP_UNLESS_READY();
  FakeVideo video(64, 48, 25, 100);
  Observer o;
  o.control = [](uint32_t) { return 0u; };  // stop at the first report
  ASSERT_EQ(RunFake(video, 10, GetParam().length, dir + "/length.mpg", o), 0);
  EXPECT_DOUBLE_EQ(o.last.dConvLength, GetParam().expected);
  EXPECT_EQ(o.Calls().back().value, 2u);
}

INSTANTIATE_TEST_SUITE_P(Engine, Lengths,
                         testing::Values(LengthCase{-1, 90}, LengthCase{200, 90}, LengthCase{30, 30},
                                         LengthCase{0.0005, 90}));

// Unstamped pictures follow one another by frame time, so 4 s at 25 fps gives 100 pictures and
// result 0.
TEST_F(EngineFixture, UnstampedPicturesFollowEachOther) {
  SKIP_UNLESS_READY();
  FakeVideo video(64, 48, 25, 4, false);
  const std::string out = dir + "/unstamped.mpg";
  Observer o;
  ASSERT_EQ(RunFake(video, 0, -1, out, o), 0);
  EXPECT_EQ(o.Calls().back().value, 0u);
  EXPECT_NEAR(Facts(out, "v:0", true).frames, 100, 1);
}

// Each picture-only part starts at 0 from its own first picture. The name
// has no extension, its folder has a dot.
TEST_F(EngineFixture, PictureOnlyParts) {
  SKIP_UNLESS_READY();
  FakeVideo video(64, 48, 25, 10);
  Observer o;
  int parts = 0;
  const std::string folder = mvtest::MakeTempDir("parts.d");
  ASSERT_EQ(RunFake(video, 0, -1, folder + "/clip", o, 4000, &parts), 0);
  EXPECT_EQ(o.Calls().back().value, 0u);
  // Parts hold 100, 100 and 50 pictures, each starting near 0.
  ASSERT_EQ(parts, 3);
  const int frames[] = {100, 100, 50};
  for (int i = 0; i < 3; ++i) {
    const std::string part = folder + "/clip_0" + std::to_string(i);
    SCOPED_TRACE(part);
    const StreamFacts v = Facts(part, "v:0", true);
    EXPECT_NEAR(v.frames, frames[i], 1);
    EXPECT_LT(v.start, 0.6);
  }
}

// A begin past the 10 s end writes no picture but still ends with code 1, full progress and finite
// values.
TEST_F(EngineFixture, BeginPastTheEndReportsFiniteValues) {
  SKIP_UNLESS_READY();
  FakeVideo video(64, 48, 25, 10);
  Observer o;
  ASSERT_EQ(RunFake(video, 20, -1, dir + "/past.mpg", o), 0);
  const std::vector<Call> calls = o.Calls();
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.back().code, 1u);
  EXPECT_EQ(o.last.nProgress, 10000);
  EXPECT_TRUE(std::isfinite(o.last.dSpeed));
  EXPECT_TRUE(std::isfinite(o.last.dPosition));
  EXPECT_GE(o.last.tRemain.nHours, 0);
}

// Sound that goes on after the last picture is fed pass by pass: reports
// go on and the callback can still stop it.
TEST_F(EngineFixture, SoundAfterThePicturesStillReports) {
  SKIP_UNLESS_READY();
  Observer o;
  o.control = [&](uint32_t) { return o.last.dPosition > 3.0 ? 0u : 1u; };
  Job job;
  job.video = job.audio = MakeSource("tail.vob", Plus(Lavfi("testsrc2=s=720x576:r=25:d=2", "sine=f=440:r=48000:d=6"),
                                                      kVobArgs));
  job.output = dir + "/tail.mpg";
  job.param = enctest::DvdParam(true, false);
  const JobResult r = Run(job, &o);
  EXPECT_EQ(r.result, 2);
  EXPECT_GT(o.last.dPosition, 3.0);
  EXPECT_LT(o.last.dPosition, 5.0);
}

// (6000000 + 192000) / 8 = 774000 bytes/s × 3600 = 2786400000. With both streams off the estimate
// is 0.
TEST(EngineDisk, Estimates) {
  EncodeParam p{};
  p.video.nBitrate = 6000000;
  p.audio.nBitrate = 192000;
  EXPECT_EQ(MCGetEstimateDiskSpaceEx(&p, 3600), 2786400000LL);
  EXPECT_EQ(MCGetEstimateDiskSpaceEx(&p, 0.000001), 0);
  EXPECT_EQ(MCGetEstimateDiskSpaceEx(nullptr, 10), 0);
  EncodeParam vbr = p;
  vbr.video.bVBR = 1;
  vbr.video.nMaxBitrate = 8000000;
  // (6000000 * 4) / 10 + (8000000 * 6) / 10 = 7200000
  EXPECT_EQ(MCGetEstimateDiskSpaceEx(&vbr, 10), int64_t((7200000 + 192000) / 8) * 10);
  EncodeParam off = p;
  off.bNoVideo = off.bNoAudio = 1;
  EXPECT_EQ(MCGetEstimateDiskSpaceEx(&off, 3600), 0);
  EXPECT_EQ(MCGetDiskFreeSpace(L"/tmp/x.mpg"), 4294967295LL);
  EXPECT_EQ(MCGetDiskFreeSpace(L""), 0);
  EXPECT_EQ(MCGetDiskFreeSpace(nullptr), 0);
  EXPECT_EQ(MCSetThreadPriority(), 0);
}

// 3723456 ms = 3600000 + 120000 + 3000 + 456, that is 1 h 2 min 3 s 456 ms.
TEST(EngineHelpers, TimeData) {
  const MC_TIME t = GetTimeData(3723456u);
  EXPECT_EQ(t.nHours, 1);
  EXPECT_EQ(t.nMinutes, 2);
  EXPECT_EQ(t.nSeconds, 3);
  EXPECT_EQ(t.nMilliseconds, 456);
}

// The 2x2 plane is doubled pixel by pixel to 4x4 and brought back unchanged. Mono to stereo copies
// each sample to both channels and returns 6 values.
TEST(EngineHelpers, PlanesAndSamples) {
  const uint8_t src[4] = {1, 2, 3, 4};  // 2 x 2
  uint8_t big[16];
  YUV420_2_444(big, src, 2, 2);
  const uint8_t expected[16] = {1, 1, 2, 2, 1, 1, 2, 2, 3, 3, 4, 4, 3, 3, 4, 4};
  EXPECT_EQ(memcmp(big, expected, 16), 0);
  uint8_t small[4];
  YUV444_2_420(small, big, 4, 4);
  EXPECT_EQ(memcmp(small, src, 4), 0);
  const int16_t mono[3] = {5, -6, 7};
  int16_t stereo[6];
  EXPECT_EQ(ConvertTo16BitsStero(stereo, 16, 1, reinterpret_cast<const uint8_t*>(mono), 3), 6);
  EXPECT_EQ(stereo[2], -6);
  EXPECT_EQ(stereo[3], -6);
}

}  // namespace
