// The constant-rate decorators over decoders with chosen stamps.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "AVEffect.h"
#include "FakeDecoders.h"

namespace {

constexpr int64_t kSecond = kUnitsPerSecond;

// Evenly spaced stamps rounded to whole units: at 25 per second, picture i is stamped start + i *
// kSecond / 25.
std::vector<int64_t> Stamps(int count, double rate, int64_t start = 0) {
  std::vector<int64_t> out;
  for (int i = 0; i < count; ++i) out.push_back(start + int64_t(std::llround(i * double(kSecond) / rate)));
  return out;
}

// The source picture shown at each output step until the end.
std::vector<int> Shown(VideoDecoder* even, int limit = 100000) {
  std::vector<int> out;
  for (int i = 0; i < limit; ++i) {
    const MEDIA_FRAME* f = even->GetFrame();
    if (!f) break;
    out.push_back(avtest::PaintedIndex(f));
    if (even->Forward(1) < 1) break;
  }
  return out;
}

// The first source picture at or after each output time.
std::vector<int> Expected(const std::vector<int64_t>& source, double rate, size_t outputs) {
  std::vector<int> out;
  for (size_t i = 0; i < outputs; ++i) {
    const int64_t t = int64_t(std::trunc(double(i) / rate * double(kSecond)));
    size_t k = 0;
    while (k + 1 < source.size() && source[k] < t) ++k;
    out.push_back(int(k));
  }
  return out;
}

// 250 pictures at 25 per second span 10 s. That gives about 300 output steps from 250 pictures, so
// about 50 steps repeat the one before; the test allows 49 plus or minus 2.
TEST(VideoRetime, To2997RepeatsAboutEveryFifth) {
  const std::vector<int64_t> stamps = Stamps(250, 25);
  avtest::FakeVideo source(16, 16, 25, 250, stamps);
  VideoDecoder* even = PEVideoCreate(&source, 30000.0 / 1001);
  ASSERT_NE(even, nullptr);
  EXPECT_NEAR(even->GetStreamInfo()->videoInfo.dFrameRate, 29.97, 0.001);
  const std::vector<int> shown = Shown(even);
  EXPECT_NEAR(double(shown.size()), std::round(29.97 * 10), 1.0);
  EXPECT_EQ(shown, Expected(stamps, 30000.0 / 1001, shown.size()));
  int repeats = 0;
  for (size_t i = 1; i < shown.size(); ++i) repeats += shown[i] == shown[i - 1];
  EXPECT_NEAR(repeats, 49, 2);
  // At the end: nothing passed, the index stays.
  const double at = even->GetOffset();
  EXPECT_EQ(even->Forward(1), 0);
  EXPECT_EQ(even->GetOffset(), at);
  PEVideoDestroy(even);
}

// Halving the rate shows pictures 0, 2, 4 and so on up to 98, 50 in all.
TEST(VideoRetime, From50To25SkipsEverySecond) {
  avtest::FakeVideo source(16, 16, 50, 100, Stamps(100, 50));
  VideoDecoder* even = PEVideoCreate(&source, 25);
  const std::vector<int> shown = Shown(even);
  ASSERT_EQ(shown.size(), 50u);
  for (size_t i = 0; i < shown.size(); ++i) EXPECT_EQ(shown[i], int(2 * i));
  PEVideoDestroy(even);
}

// The source starts at 3 s, but output stamps start at 0 and advance on a 1/30 s grid. Step i is
// stamped round(i / 30 * kSecond) with a duration of 333333 units. The planes are the source's
// own, not a copy.
TEST(VideoRetime, OutputStampsFollowTheGrid) {
  avtest::FakeVideo source(16, 16, 25, 40, Stamps(40, 25, 3 * kSecond));
  source.SetStart(3 * kSecond, 0);
  VideoDecoder* even = PEVideoCreate(&source, 30);
  for (int i = 0; i < 20; ++i) {
    const MEDIA_FRAME* f = even->GetFrame();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->llPTS, std::llround(i / 30.0 * double(kSecond)));
    EXPECT_EQ(f->llTimeStamp, f->llPTS);
    EXPECT_EQ(f->nDuration, 333333);
    EXPECT_EQ(f->video.image.pY, source.GetFrame()->video.image.pY) << "the source's planes";
    even->Forward(1);
  }
  PEVideoDestroy(even);
}

// Each seek must land on a whole step of the 29.97 grid and within 0.05 s of the target, where one
// step is about 0.0334 s. The next frame's stamp and GetOffset must agree with the time returned.
TEST(VideoRetime, SeekLandsOnTheGrid) {
  avtest::FakeVideo source(16, 16, 25, 250, Stamps(250, 25));
  VideoDecoder* even = PEVideoCreate(&source, 30000.0 / 1001);
  for (double target : {3.3, 0.0, 7.77, 1.01}) {
    const double reached = even->Seek(target, 1);
    const double steps = reached * 30000.0 / 1001;
    EXPECT_NEAR(steps, std::round(steps), 1e-4) << target;
    EXPECT_NEAR(reached, target, 0.05) << target;
    const MEDIA_FRAME* f = even->GetFrame();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->llPTS, std::llround(reached * double(kSecond)));
    EXPECT_NEAR(even->GetOffset(), reached, 1e-6);
  }
  PEVideoDestroy(even);
}

// Pictures 0 to 24 cover 0 to 0.96 s, and pictures 25 to 49 start at 2 s. Output steps 25 to 50
// (1.0 to 2.0 s) all find picture 25, the first at or after their time, and step 51 moves on to
// 26.
TEST(VideoRetime, GapRepeatsTheFirstFrameAfterIt) {
  // 1 s of pictures, a 1 s hole, then 1 s more.
  std::vector<int64_t> stamps = Stamps(25, 25);
  for (int64_t t : Stamps(25, 25, 2 * kSecond)) stamps.push_back(t);
  avtest::FakeVideo source(16, 16, 25, 50, stamps);
  VideoDecoder* even = PEVideoCreate(&source, 25);
  const std::vector<int> shown = Shown(even);
  ASSERT_GE(shown.size(), 75u);
  for (int i = 0; i < 25; ++i) EXPECT_EQ(shown[size_t(i)], i);
  for (int i = 25; i <= 50; ++i) EXPECT_EQ(shown[size_t(i)], 25) << i;
  EXPECT_EQ(shown[51], 26);
  PEVideoDestroy(even);
}

// Frames stamped kNoTime are neither dropped nor repeated: at the source's own rate, all 60 show
// once and in order.
TEST(VideoRetime, UnstampedFramesKeepTheirPlace) {
  std::vector<int64_t> stamps = Stamps(60, 25);
  for (int i : {3, 4, 5, 20, 40, 41}) stamps[size_t(i)] = kNoTime;
  avtest::FakeVideo source(16, 16, 25, 60, stamps);
  VideoDecoder* even = PEVideoCreate(&source, 25);
  const std::vector<int> shown = Shown(even);
  ASSERT_EQ(shown.size(), 60u);
  for (size_t i = 0; i < shown.size(); ++i) EXPECT_EQ(shown[i], int(i));
  PEVideoDestroy(even);
}

// A requested rate of 0 takes the source's 25, a request of 500 comes out as 30, and a null source
// gives null.
TEST(VideoRetime, RatesAndSourcesWithoutOne) {
  avtest::FakeVideo a(16, 16, 25, 10);
  VideoDecoder* e = PEVideoCreate(&a, 0);
  EXPECT_DOUBLE_EQ(e->GetStreamInfo()->videoInfo.dFrameRate, 25);
  PEVideoDestroy(e);
  e = PEVideoCreate(&a, 500);
  EXPECT_DOUBLE_EQ(e->GetStreamInfo()->videoInfo.dFrameRate, 30);
  PEVideoDestroy(e);
  EXPECT_EQ(PEVideoCreate(nullptr, 25), nullptr);
  // No rate anywhere: nothing to re-time, and no division by it.
  avtest::FakeVideo none(16, 16, 25, 10);
  none.GetStreamInfo()->videoInfo.dFrameRate = 0;
  EXPECT_EQ(PEVideoCreate(&none, 0), nullptr);
  // The processor then passes the source straight through: its own frame, and one step per
  // Forward.
  VideoDecoder* p = PCVideoInit(&none, nullptr, 0, false);
  EXPECT_EQ(p->GetFrame(), none.GetFrame()) << "the source's own timing";
  EXPECT_EQ(p->Forward(1), 1);
  PCVideoRelease(p);
  // Destroying null is accepted.
  PEVideoDestroy(nullptr);
}

// 40 pictures at 50 per second, re-timed to 25, give 20 steps.
TEST(VideoRetime, ThroughTheProcessor) {
  avtest::FakeVideo source(16, 16, 50, 40, Stamps(40, 50));
  VideoDecoder* p = PCVideoInit(&source, nullptr, 25, false);
  EXPECT_DOUBLE_EQ(p->GetStreamInfo()->videoInfo.dFrameRate, 25);
  EXPECT_EQ(Shown(p).size(), 20u);
  PCVideoRelease(p);
  // -1 keeps the source's timing; 0 re-times to its own rate.
  avtest::FakeVideo b(16, 16, 50, 40, Stamps(40, 50));
  p = PCVideoInit(&b, nullptr, -1, false);
  EXPECT_EQ(p->GetFrame(), b.GetFrame());
  PCVideoRelease(p);
  p = PCVideoInit(&b, nullptr, 0, false);
  EXPECT_NE(p->GetFrame(), b.GetFrame()) << "the decorator's record";
  // The decorator's record shares the source's planes.
  EXPECT_EQ(p->GetFrame()->video.image.pY, b.GetFrame()->video.image.pY);
  PCVideoRelease(p);
}

// ---- audio ----

std::vector<uint8_t> Pcm16(const std::vector<int16_t>& s) {
  std::vector<uint8_t> out(s.size() * 2);
  memcpy(out.data(), s.data(), out.size());
  return out;
}

// `frames` sample frames of `channels`, sample (k, c) = base + k * channels + c.
std::vector<uint8_t> Ramp(int frames, int channels, int base) {
  std::vector<int16_t> s;
  // The % 30000 keeps values inside int16_t. Each value depends on both position and channel, so a
  // shifted or swapped channel shows up.
  for (int k = 0; k < frames; ++k)
    for (int c = 0; c < channels; ++c) s.push_back(int16_t((base + k * channels + c) % 30000));
  return Pcm16(s);
}

// Converts a sample count to units, rounded: 1024 samples at 48000 per second is 1024 / 48000 s.
int64_t SampleTime(int64_t samples, int rate) { return int64_t(std::llround(double(samples) * kSecond / rate)); }

struct Piece {
  int64_t pts;
  std::vector<uint8_t> bytes;
};

// Copies each frame's bytes, because the decorator's record may be refilled by the next call. Ends
// at the first null.
std::vector<Piece> Drain(AudioDecoder* d) {
  std::vector<Piece> out;
  while (MEDIA_FRAME* f = d->GetNextFrame())
    out.push_back({f->llPTS, std::vector<uint8_t>(f->audio.pData, f->audio.pData + f->audio.nDataSize)});
  return out;
}

// The parameter is the channel count. 5 and 3 channels give sample frames of 10 and 6 bytes, which
// do not divide 2048.
class AudioHole : public ::testing::TestWithParam<int> {};

// Six frames of 1024 sample frames each, with 24000 sample frames (0.5 s) missing after the third.
// The fill must consist of whole sample frames, each a copy of the third frame's last one. It
// comes in pieces of 2048 bytes rounded down to whole sample frames (2040 for 6 channels, 2046 for
// 3). Each piece is stamped at 3 * 1024 plus the sample frames filled so far.
TEST_P(AudioHole, FillsWithTheLastSampleFrameInWholeFrames) {
  const int channels = GetParam();
  const int rate = 48000, per = 1024, frameBytes = channels * 2;
  std::vector<avtest::FakeAudioFrame> frames;
  int64_t pos = 0;
  for (int i = 0; i < 6; ++i) {
    frames.push_back({SampleTime(pos, rate), Ramp(per, channels, int(pos) * channels)});
    pos += per;
    if (i == 2) pos += rate / 2;  // a 0.5 s hole after the third frame
  }
  const std::vector<uint8_t> third = frames[2].bytes;
  const std::vector<uint8_t> fourth = frames[3].bytes;
  avtest::FakeAudio source(rate, channels, 16, frames);
  AudioDecoder* even = PEAudioCreate(&source);
  ASSERT_NE(even, nullptr);
  const std::vector<Piece> out = Drain(even);
  ASSERT_GT(out.size(), 4u);
  EXPECT_EQ(out[2].bytes, third);
  size_t i = 3;
  int64_t filled = 0;
  const int piece = 2048 / frameBytes * frameBytes;
  const std::vector<uint8_t> last(third.end() - frameBytes, third.end());
  while (i < out.size() && out[i].bytes != fourth) {
    const std::vector<uint8_t>& b = out[i].bytes;
    ASSERT_EQ(b.size() % size_t(frameBytes), 0u) << "piece " << i;
    // Only pieces that end before the hole is filled must be full size; the final piece may
    // differ.
    if (filled + int64_t(b.size()) < int64_t(rate / 2) * frameBytes) {
      EXPECT_EQ(b.size(), size_t(piece));
    }
    for (size_t k = 0; k < b.size(); k += size_t(frameBytes))
      ASSERT_TRUE(std::equal(last.begin(), last.end(), b.begin() + long(k))) << "channels in place";
    EXPECT_EQ(out[i].pts, SampleTime(3 * per + filled / frameBytes, rate));
    filled += int64_t(b.size());
    ++i;
  }
  // The fill totals exactly 24000 sample frames.
  EXPECT_EQ(filled, int64_t(rate / 2) * frameBytes);
  ASSERT_LT(i, out.size());
  EXPECT_EQ(out[i].pts, frames[3].pts);
  // After the fill come the fourth, fifth and sixth source frames, so there are i + 3 pieces in
  // all.
  EXPECT_EQ(out.size(), i + 3);
  PEAudioDestroy(even);
}

INSTANTIATE_TEST_SUITE_P(Channels, AudioHole, ::testing::Values(2, 6, 5, 3));

// 24000 stereo sample frames of 4 bytes make 96000 bytes. 45 pieces of 2048 take 92160 bytes, and
// the remaining 3840 come as one piece, between the two 4096-byte source frames.
TEST(AudioRetime, StereoHoleIs96000BytesIn2048BytePieces) {
  const int rate = 48000;
  std::vector<avtest::FakeAudioFrame> frames = {{0, Ramp(1024, 2, 0)},
                                                {SampleTime(1024 + 24000, rate), Ramp(1024, 2, 9)}};
  avtest::FakeAudio source(rate, 2, 16, frames);
  AudioDecoder* even = PEAudioCreate(&source);
  const std::vector<Piece> out = Drain(even);
  std::vector<size_t> sizes;
  for (const Piece& p : out) sizes.push_back(p.bytes.size());
  std::vector<size_t> want = {4096};
  for (int k = 0; k < 45; ++k) want.push_back(2048);
  want.push_back(96000 - 45 * 2048);
  want.push_back(4096);
  EXPECT_EQ(sizes, want);
  PEAudioDestroy(even);
}

// The second frame is stamped at sample 544 while output has reached 1024. Its first 480 sample
// frames (480 * 4 bytes) are cut, and it is stamped 1024. Output then reaches 1024 + 544 = 1568,
// the third frame's own stamp, so that frame passes whole.
TEST(AudioRetime, OverlapIsCut) {
  const int rate = 48000;
  // The second frame starts 10 ms (480 sample frames) before the first ends.
  std::vector<avtest::FakeAudioFrame> frames = {{0, Ramp(1024, 2, 0)},
                                                {SampleTime(1024 - 480, rate), Ramp(1024, 2, 5000)},
                                                {SampleTime(2048 - 480, rate), Ramp(1024, 2, 9000)}};
  const std::vector<uint8_t> second = frames[1].bytes;
  avtest::FakeAudio source(rate, 2, 16, frames);
  AudioDecoder* even = PEAudioCreate(&source);
  const std::vector<Piece> out = Drain(even);
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out[1].bytes, std::vector<uint8_t>(second.begin() + 480 * 4, second.end()));
  EXPECT_EQ(out[1].pts, SampleTime(1024, rate));
  EXPECT_EQ(out[2].bytes.size(), 4096u);
  EXPECT_EQ(out[2].pts, SampleTime(1024 + 544, rate));
  PEAudioDestroy(even);
}

// The second frame (samples 1000 to 1256) ends before output's 2048 and is dropped. The third
// (1256 to 2280) loses its first 792 sample frames, keeping the last 232, stamped 2048. The fourth
// starts at 2280, where output then stands, so it passes whole.
TEST(AudioRetime, FramesInsideOutputTimeAreDropped) {
  const int rate = 48000;
  // 2048 sample frames out; the next one lies wholly inside them, the one
  // after reaches 232 frames past them.
  std::vector<avtest::FakeAudioFrame> frames = {{0, Ramp(2048, 2, 0)},
                                                {SampleTime(1000, rate), Ramp(256, 2, 1)},
                                                {SampleTime(1256, rate), Ramp(1024, 2, 2)},
                                                {SampleTime(2280, rate), Ramp(256, 2, 3)}};
  const std::vector<uint8_t> third = frames[2].bytes, last = frames[3].bytes;
  avtest::FakeAudio source(rate, 2, 16, frames);
  AudioDecoder* even = PEAudioCreate(&source);
  const std::vector<Piece> out = Drain(even);
  PEAudioDestroy(even);
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out[1].bytes, std::vector<uint8_t>(third.end() - 232 * 4, third.end()));
  EXPECT_EQ(out[1].pts, SampleTime(2048, rate));
  EXPECT_EQ(out[2].bytes, last);
}

// Unstamped frames are stamped where output has reached, 1024 and 2048 samples. The fourth frame's
// 3072 then matches, so nothing is filled or cut.
TEST(AudioRetime, UnstampedFramesContinue) {
  const int rate = 48000;
  std::vector<avtest::FakeAudioFrame> frames = {{0, Ramp(1024, 2, 0)}, {kNoTime, Ramp(1024, 2, 1)},
                                                {kNoTime, Ramp(1024, 2, 2)}, {SampleTime(3072, rate), Ramp(1024, 2, 3)}};
  avtest::FakeAudio source(rate, 2, 16, frames);
  AudioDecoder* even = PEAudioCreate(&source);
  const std::vector<Piece> out = Drain(even);
  ASSERT_EQ(out.size(), 4u);
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(out[i].bytes, frames[i].bytes);
    EXPECT_EQ(out[i].pts, SampleTime(int64_t(i) * 1024, rate));
  }
  PEAudioDestroy(even);
}

// Frame 46 is stamped about 0.981 s and frame 47 about 1.0027 s, so the seek reports frame 47, the
// first at or after 1.0 s. The next frame carries its full 4096 bytes, with no fill for the jump
// from 0.
TEST(AudioRetime, SeekStampsWithThePositionReached) {
  const int rate = 48000;
  std::vector<avtest::FakeAudioFrame> frames;
  for (int i = 0; i < 100; ++i) frames.push_back({SampleTime(i * 1024, rate), Ramp(1024, 2, i)});
  avtest::FakeAudio source(rate, 2, 16, frames);
  AudioDecoder* even = PEAudioCreate(&source);
  const double r = even->Seek(1.0);
  EXPECT_NEAR(r, double(SampleTime(47 * 1024, rate)) / kSecond, 1e-6);
  const MEDIA_FRAME* f = even->GetNextFrame();
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->llPTS, SampleTime(47 * 1024, rate));
  EXPECT_EQ(f->audio.nDataSize, 4096) << "no fill after a seek";
  PEAudioDestroy(even);
}

// With a rate of 0, the 50 s hole is not filled: there are two pieces, and the second is the
// source frame unchanged.
TEST(AudioRetime, NoRateNoRetiming) {
  std::vector<avtest::FakeAudioFrame> frames = {{0, Ramp(100, 2, 0)}, {50 * kSecond, Ramp(100, 2, 1)}};
  avtest::FakeAudio source(0, 2, 16, frames);
  AudioDecoder* even = PEAudioCreate(&source);
  const std::vector<Piece> out = Drain(even);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[1].bytes, frames[1].bytes);
  PEAudioDestroy(even);
  EXPECT_EQ(PEAudioCreate(nullptr), nullptr);
}

}  // namespace
