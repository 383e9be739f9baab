// The PCM converter against ffmpeg's resampler, its channel maps, and the
// audio processor's volume and sample widths.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "AVEffect.h"
#include "AudioCompare.h"
#include "FakeDecoders.h"

namespace {

// Drives CAudioConverter directly, and the PCAudio entry points through avtest fakes. Where
// mapping or volume is integer arithmetic, output is checked sample by sample; where resampling is
// involved, it is checked by counts, running drift and signal-to-noise. Convert is the shared
// feeder: it pushes ragged pieces and drains after each Put, so the running output can be compared
// with the ideal ratio. AudioHandle releases each processor on scope exit, even when an ASSERT
// returns early.
struct AudioHandle {
  AudioDecoder* p;
  ~AudioHandle() { PCAudioRelease(p); }
};

std::vector<uint8_t> Bytes16(const std::vector<int16_t>& s) {
  std::vector<uint8_t> out(s.size() * 2);
  memcpy(out.data(), s.data(), out.size());
  return out;
}
// Reads nDataSize / 2 samples, so an odd trailing byte is dropped.
std::vector<int16_t> Samples16(const MEDIA_FRAME* f) {
  const int16_t* p = reinterpret_cast<const int16_t*>(f->audio.pData);
  return std::vector<int16_t>(p, p + f->audio.nDataSize / 2);
}

// Puts the input in pieces of 37..389 sample frames, checking the running
// output count against the exact ratio after each.
std::vector<int16_t> Convert(CAudioConverter& conv, const std::vector<int16_t>& in, int inCh, int outCh,
                             double ratio, double* worstDrift = nullptr) {
  std::vector<int16_t> out;
  // Each Get may hand back up to 65536 samples; the loop below keeps calling until Get returns 0.
  std::vector<int16_t> buf(1 << 16);
  size_t at = 0;
  int64_t inFrames = 0;
  unsigned seed = 1;
  double worst = 0;
  while (at < in.size()) {
    // A fixed-seed linear congruential step, so the piece sizes are the same on every run.
    seed = seed * 1103515245u + 12345u;
    // The modulus 353 gives 37..389 sample frames per piece, so pieces rarely line up with any
    // block the converter might use.
    const size_t frames = 37 + (seed >> 16) % 353;
    // The last piece is clamped to what is left; in.size() must be a multiple of inCh, or inFrames
    // below undercounts.
    const size_t n = std::min(frames * size_t(inCh), in.size() - at);
    conv.Put(in.data() + at, int(n));
    at += n;
    inFrames += int64_t(n) / inCh;
    for (int got; (got = conv.Get(buf.data(), int(buf.size()))) > 0;) out.insert(out.end(), buf.begin(), buf.begin() + got);
    // Output frames minus exact input frames × ratio: after 441 input frames at 48000 / 44100,
    // about 480 output frames are expected.
    worst = std::max(worst, std::fabs(double(out.size()) / outCh - double(inFrames) * ratio));
  }
  if (worstDrift) *worstDrift = worst;
  return out;
}

TEST(AudioConverter, ToneTo48kMatchesFfmpeg) {
  const std::string dir = mvtest::MakeTempDir("tone");
  const std::string tone = dir + "/tone.s16", ref = dir + "/ref.s16";
  ASSERT_EQ(mvtest::Ffmpeg({"-f", "lavfi", "-i", "sine=frequency=1000:sample_rate=44100:duration=1", "-ac", "2",
                            "-f", "s16le", tone}),
            0);
  ASSERT_EQ(mvtest::Ffmpeg({"-f", "s16le", "-ar", "44100", "-ac", "2", "-i", tone, "-ar", "48000", "-f", "s16le", ref}),
            0);
  const std::vector<int16_t> in = mvtest::BytesToS16(mvtest::ReadFile(tone));
  const std::vector<int16_t> want = mvtest::BytesToS16(mvtest::ReadFile(ref));
  // One second of stereo at 44100 Hz: 44100 × 2 = 88200 samples.
  ASSERT_EQ(in.size(), 88200u);
  CAudioConverter conv(2, 2, 44100, 48000);
  double drift = 0;
  const std::vector<int16_t> out = Convert(conv, in, 2, 2, 48000.0 / 44100, &drift);
  EXPECT_LE(drift, 1.0) << "running count within one sample frame";
  EXPECT_NEAR(double(out.size()), double(want.size()), 4.0);
  const double snr = mvtest::SnrDb(want, out);
  EXPECT_GE(snr, 25.0);
  printf("44.1 -> 48 kHz against ffmpeg: SNR %.1f dB\n", snr);
}

TEST(AudioConverter, DownsamplingKeepsTheCount) {
  std::vector<int16_t> in(48000);
  for (size_t i = 0; i < in.size(); ++i) in[i] = int16_t(8000 * std::sin(double(i) * 0.05));
  CAudioConverter conv(1, 1, 48000, 44100, 1024);
  double drift = 0;
  const std::vector<int16_t> out = Convert(conv, in, 1, 1, 44100.0 / 48000, &drift);
  EXPECT_LE(drift, 1.0);
  // 48000 mono samples at 48 kHz make one second, so 44100 output samples are expected.
  EXPECT_NEAR(double(out.size()), 44100.0, 1.0);
}

struct MapCase {
  const char* name;
  int inCh, outCh;
  std::vector<int16_t> in, want;
};

TEST(AudioConverter, ChannelMapTable) {
  // Put's return is the count of output samples it makes available. In "2 -> 1", each side is
  // halved before summing, so 1001 and -1001 give 500 - 500 = 0, and 3 and 3 give 1 + 1 = 2, not
  // 3. In "6 -> 2", left is channels 0, 2 and 4 (50000, clipped to 32767), right is 1, 3 and 4
  // (10200), and channel 5 is dropped. The negative case clips to -32767, not -32768.
  const std::vector<MapCase> cases = {
      {"1 -> 2", 1, 2, {1000, -7}, {1000, 1000, -7, -7}},
      {"1 -> 6", 1, 6, {1000}, {1000, 1000, 0, 0, 0, 0}},
      {"2 -> 1 halves each side", 2, 1, {1001, -1001, 3, 3}, {0, 2}},
      {"2 -> 6", 2, 6, {5, -5}, {5, -5, 0, 0, 0, 0}},
      {"6 -> 2 sums and clips", 6, 2, {20000, 100, 20000, 100, 10000, 5}, {32767, 10200}},
      {"6 -> 2 clips below", 6, 2, {-20000, -1, -20000, -1, -20000, 0}, {-32767, -20002}},
      {"6 -> 1", 6, 1, {10000, 10000, 10000, 10000, 10000, 7}, {32767}},
      {"7 -> 2", 7, 2, {300, 300, 300, 400, 400, 400, 400}, {300, 400}},
      {"7 -> 1", 7, 1, {70, 70, 70, 70, 70, 70, 70}, {70}},
      {"8 -> 1", 8, 1, {80, 80, 80, 80, 80, 80, 80, 80}, {80}},
      {"8 -> 2", 8, 2, {40, 40, 40, 40, 80, 80, 80, 80}, {40, 80}},
      {"unsupported 3 -> 2 is silence", 3, 2, {1, 2, 3, 4, 5, 6}, {0, 0, 0, 0}},
      {"unsupported 2 -> 4 is silence", 2, 4, {9, 9}, {0, 0, 0, 0}},
  };
  for (const MapCase& c : cases) {
    CAudioConverter conv(c.inCh, c.outCh, 48000, 48000);
    EXPECT_EQ(conv.Put(c.in.data(), int(c.in.size())), int(c.want.size())) << c.name;
    // Eight samples of slack, so any output beyond the expected samples would show up in the
    // comparison.
    std::vector<int16_t> out(c.want.size() + 8);
    out.resize(size_t(conv.Get(out.data(), int(out.size()))));
    EXPECT_EQ(out, c.want) << c.name;
  }
}

TEST(AudioConverter, TwoToSixResamplesEachChannelOnItsOwn) {
  // Right is always -left / 2, so after independent resampling the relation should still hold to
  // within rounding.
  std::vector<int16_t> in;
  for (int i = 0; i < 44100; ++i) {
    const int16_t l = int16_t(10000 * std::sin(i * 0.03));
    in.push_back(l);
    in.push_back(int16_t(-l / 2));
  }
  CAudioConverter conv(2, 6, 44100, 48000);
  double drift = 0;
  const std::vector<int16_t> out = Convert(conv, in, 2, 6, 48000.0 / 44100, &drift);
  EXPECT_LE(drift, 1.0);
  ASSERT_EQ(out.size() % 6, 0u);
  for (size_t f = 0; f < out.size(); f += 6) {
    ASSERT_NEAR(out[f + 1], -out[f] / 2, 2) << "frame " << f / 6;
    for (int c = 2; c < 6; ++c) ASSERT_EQ(out[f + size_t(c)], 0) << "frame " << f / 6 << " channel " << c;
  }
}

TEST(AudioConverter, OddStereoCountEndsOnTheLastInputPair) {
  CAudioConverter conv(2, 2, 44100, 48000);
  std::vector<int16_t> in;
  // Eleven stereo frames, the last one being (1000, -1000); the converted tail must end on that
  // same pair.
  for (int i = 0; i < 11; ++i) {
    in.push_back(int16_t(100 * i));
    in.push_back(int16_t(-100 * i));
  }
  const int n = conv.Put(in.data(), int(in.size()));
  EXPECT_EQ(n % 2, 0);
  std::vector<int16_t> out(static_cast<size_t>(n));
  conv.Get(out.data(), n);
  EXPECT_EQ(out[size_t(n) - 2], 1000);
  EXPECT_EQ(out[size_t(n) - 1], -1000);
}

TEST(AudioConverter, ChangeInputDropsWhatIsBuffered) {
  CAudioConverter conv(2, 2, 44100, 48000);
  // 882 samples are 441 stereo frames, 10 ms at 44.1 kHz.
  std::vector<int16_t> in(882, 100);
  EXPECT_GT(conv.Put(in.data(), int(in.size())), 0);
  // Same channels and rate as before: the buffered output survives. The rate change on the next
  // call empties it.
  conv.ChangeInput(2, 44100);
  EXPECT_GT(conv.GetValidSize(), 0) << "the same input keeps it";
  conv.ChangeInput(2, 22050);
  EXPECT_EQ(conv.GetValidSize(), 0);
  // At 22050 → 48000, 441 frames become about 960 stereo frames, 1920 samples.
  EXPECT_GT(conv.Put(in.data(), int(in.size())), 1700);
  conv.Reset();
  EXPECT_EQ(conv.GetValidSize(), 0);
  EXPECT_EQ(conv.GetFreeSize(), 0x40000 + 0) << "capacity unchanged by small puts";
}

TEST(AudioConverter, NoRatesAndHugeCountsAreSafe) {
  CAudioConverter conv(2, 2, 0, 48000, 16);
  std::vector<int16_t> in(4000, 7);
  // With input rate 0 there is no resampling, and 2 → 2 keeps 4000 samples. The later calls, with
  // a zero count or a null pointer, add nothing, and Put still reports the 4000 already held.
  EXPECT_EQ(conv.Put(in.data(), int(in.size())), 4000) << "no rate: mapped only";
  EXPECT_EQ(conv.Put(in.data(), 0), 4000);
  EXPECT_EQ(conv.Put(nullptr, 10), 4000);
}

TEST(AudioVolume, ChangeVolume16) {
  std::vector<int16_t> s = {20000, -20000, -32768, 32767, 100, -1};
  // Volume is a percentage: 200 doubles, clipping at ±32767, so -32768 also becomes -32767.
  ChangeVolume16(s.data(), int(s.size()), 200);
  EXPECT_EQ(s, (std::vector<int16_t>{32767, -32767, -32767, 32767, 200, -2}));
  ChangeVolume16(s.data(), int(s.size()), 0);
  EXPECT_EQ(s, std::vector<int16_t>(6, 0));
  std::vector<int16_t> t = {-32768, 5};
  ChangeVolume16(t.data(), 2, 100);
  EXPECT_EQ(t[0], -32768) << "100 leaves samples untouched";
}

TEST(AudioProcessor, RateZeroVolume100HandsOutTheSourcesFrames) {
  std::vector<avtest::FakeAudioFrame> frames = {{0, Bytes16({1, 2, 3, 4})}, {1000, Bytes16({-32768, 32767, 5, 6})}};
  avtest::FakeAudio source(48000, 2, 16, frames);
  // Zero rate, channels and bits take the source's format, and the stream info returned is the
  // source's own.
  AudioHandle p{PCAudioInit(&source, 0, 0, 0, 0)};
  ASSERT_NE(p.p, nullptr);
  EXPECT_EQ(p.p->GetStreamInfo(), source.GetStreamInfo());
  for (const auto& want : frames) {
    MEDIA_FRAME* f = p.p->GetNextFrame();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->llPTS, want.pts);
    EXPECT_EQ(std::vector<uint8_t>(f->audio.pData, f->audio.pData + f->audio.nDataSize), want.bytes);
  }
  EXPECT_EQ(p.p->GetNextFrame(), nullptr);
  EXPECT_EQ(PCAudioInit(nullptr, 0, 0, 0, 0), nullptr);
}

TEST(AudioProcessor, Volume0And200) {
  for (const int volume : {0, 200, 50}) {
    avtest::FakeAudio source(48000, 2, 16, {{0, Bytes16({20000, -20000, -32768, 100})}});
    AudioHandle p{PCAudioInit(&source, 0, 0, 0, 0)};
    EXPECT_EQ(PCSetVolum(p.p, volume), p.p);
    const std::vector<int16_t> got = Samples16(p.p->GetNextFrame());
    const std::vector<int16_t> want = volume == 0     ? std::vector<int16_t>{0, 0, 0, 0}
                                      : volume == 200 ? std::vector<int16_t>{32767, -32767, -32767, 200}
                                                      : std::vector<int16_t>{10000, -10000, -16384, 50};
    EXPECT_EQ(got, want) << volume;
  }
  EXPECT_EQ(PCSetVolum(nullptr, 5), nullptr);
}

TEST(AudioProcessor, EightBitVolumeScalesAround128) {
  for (const auto& [volume, want] : std::vector<std::pair<int, std::vector<uint8_t>>>{
           {50, {164, 64, 189, 69, 128}}, {200, {255, 0, 255, 0, 128}}, {0, {128, 128, 128, 128, 128}}}) {
    avtest::FakeAudio source(8000, 1, 8, {{0, {200, 0, 250, 10, 128}}});
    AudioHandle p{PCAudioInit(&source, 0, 0, 0, 0)};
    PCSetVolum(p.p, volume);
    MEDIA_FRAME* f = p.p->GetNextFrame();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(std::vector<uint8_t>(f->audio.pData, f->audio.pData + f->audio.nDataSize), want) << volume;
  }
}

TEST(AudioProcessor, EightBitInputIsWidenedBeforeConversion) {
  // The second frame's PTS is 900000 in kUnitsPerSecond units.
  avtest::FakeAudio source(22050, 1, 8, {{0, std::vector<uint8_t>(2000, 192)}, {900000, std::vector<uint8_t>(2000, 64)}});
  AudioHandle p{PCAudioInit(&source, 22050, 2, 16, 0)};
  const xAudioInfo& info = p.p->GetStreamInfo()->audioInfo;
  EXPECT_EQ(info.nSampleRate, 22050);
  EXPECT_EQ(info.nChannels, 2);
  EXPECT_EQ(info.nBitsPerSample, 16);
  MEDIA_FRAME* f = p.p->GetNextFrame();
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->audio.nBitsPerSample, 16);
  EXPECT_EQ(f->audio.nChannels, 2);
  const std::vector<int16_t> s = Samples16(f);
  ASSERT_EQ(s.size(), 4000u);
  // 192 is 64 above the 8-bit centre and widens to 64 × 256. Each mono sample is duplicated, so
  // 2000 bytes become 4000 16-bit samples, with no resampling at the same rate.
  for (int16_t v : s) ASSERT_EQ(v, 64 * 256);
  EXPECT_EQ(Samples16(p.p->GetNextFrame()), std::vector<int16_t>(4000, -64 * 256));
}

TEST(AudioProcessor, OtherWidthsPassUnconverted) {
  avtest::FakeAudio source(48000, 2, 24, {{0, std::vector<uint8_t>(600, 9)}});
  // 24-bit input is passed through unchanged, even though 44100 Hz, 16-bit output was asked for.
  AudioHandle p{PCAudioInit(&source, 44100, 2, 16, 0)};
  MEDIA_FRAME* f = p.p->GetNextFrame();
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->audio.nBitsPerSample, 24);
  EXPECT_EQ(f->audio.nDataSize, 600);
}

TEST(AudioProcessor, SmallFramesAreGatheredAndConverted) {
  std::vector<avtest::FakeAudioFrame> frames;
  std::vector<int16_t> all;
  for (int i = 0; i < 400; ++i) {
    std::vector<int16_t> s;
    for (int k = 0; k < 60; ++k) s.push_back(int16_t(3000 * std::sin((i * 30 + k / 2) * 0.02)));
    all.insert(all.end(), s.begin(), s.end());
    // Each frame holds 30 stereo frames; its PTS is its first sample index rescaled from 44100 Hz
    // into kUnitsPerSecond.
    frames.push_back({RescaleTime(int64_t(i) * 30, kUnitsPerSecond, 44100), Bytes16(s)});
  }
  avtest::FakeAudio source(44100, 2, 16, frames);
  AudioHandle p{PCAudioInit(&source, 48000, 2, 16, 0)};
  size_t total = 0;
  int64_t lastPts = -1;
  int calls = 0;
  while (MEDIA_FRAME* f = p.p->GetNextFrame()) {
    EXPECT_GT(f->audio.nDataSize, 0);
    EXPECT_GT(f->llPTS, lastPts);
    EXPECT_EQ(f->audio.nSampleRate, 48000);
    lastPts = f->llPTS;
    // Four bytes per 16-bit stereo frame.
    total += size_t(f->audio.nDataSize) / 4;
    ++calls;
  }
  // 400 × 30 = 12000 input frames; × 48000 / 44100 ≈ 13061.2 output frames.
  EXPECT_NEAR(double(total), 12000 * 48000.0 / 44100, 1.5);
  EXPECT_LT(calls, 400) << "small frames are gathered";
  EXPECT_GT(calls, 20);
}

TEST(AudioProcessor, EvenFlagFillsHoles) {
  // The first frame covers 1024 stereo frames from 0; the second starts at frame 1024 + 4800,
  // leaving a 4800-frame hole (100 ms at 48 kHz).
  std::vector<avtest::FakeAudioFrame> frames = {{0, Bytes16(std::vector<int16_t>(2048, 1))},
                                                {RescaleTime(1024 + 4800, kUnitsPerSecond, 48000),
                                                 Bytes16(std::vector<int16_t>(2048, 2))}};
  avtest::FakeAudio source(48000, 2, 16, frames);
  AudioHandle p{PCAudioInit(&source, 0, 0, 0, 1)};
  size_t bytes = 0;
  while (MEDIA_FRAME* f = p.p->GetNextFrame()) bytes += size_t(f->audio.nDataSize);
  // The last PCAudioInit argument, 1, makes the hole filled: 4096 bytes per real frame plus 4800 ×
  // 4 bytes for the hole.
  EXPECT_EQ(bytes, 4096u * 2 + 4800u * 4);
}

}  // namespace
