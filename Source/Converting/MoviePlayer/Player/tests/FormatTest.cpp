// The output format a stream plays in, over fake tone decoders; and a WAV
// file through the decode front, played sample for sample.
#include "DecodeTestSupport.h"
#include "PlayerTestSupport.h"

namespace {

using playertest::Capture;

// A 1 kHz tone at half scale in frames of 1024 sample frames, stamped.
std::vector<avtest::FakeAudioFrame> Tone(int rate, int channels, int bits, double seconds) {
  // Frames hold interleaved samples in the asked width, little-endian, with 8-bit samples unsigned
  // around 128.
  std::vector<avtest::FakeAudioFrame> frames;
  // For example, 22050 Hz for 0.4 s is 8820 sample frames: eight frames of 1024 and one of 628.
  const int total = int(rate * seconds), per = 1024, bytes = bits / 8;
  for (int first = 0; first < total; first += per) {
    avtest::FakeAudioFrame f;
    // The stamp is the first sample's time in kUnitsPerSecond units; for example, sample 1024 at
    // 44100 Hz is 1024 * kUnitsPerSecond / 44100.
    f.pts = int64_t(first) * kUnitsPerSecond / rate;
    const int n = std::min(per, total - first);
    for (int i = first; i < first + n; ++i) {
      const double v = 0.5 * std::sin(2 * M_PI * 1000.0 * i / rate);
      for (int c = 0; c < channels; ++c) {
        if (bits == 8) {
          // For example, v = 0.5 gives 128 + lround(63.5) = 192.
          f.bytes.push_back(uint8_t(128 + std::lround(v * 127)));
        } else {
          // The full scale is (1 << (bits - 1)) - 1, so 24 bits gives 8388607; the low byte is
          // pushed first.
          const int32_t s = int32_t(std::lround(v * ((1 << (bits - 1)) - 1)));
          for (int b = 0; b < bytes; ++b) f.bytes.push_back(uint8_t(uint32_t(s) >> (8 * b)));
        }
      }
    }
    frames.push_back(std::move(f));
  }
  return frames;
}

struct FormatCase {
  int rate, channels, bits;
  // converted says whether the player should report a converter for this input.
  int outRate;       // 0: no sound
  bool converted;
};
void PrintTo(const FormatCase& c, std::ostream* os) { *os << c.rate << " Hz, " << c.channels << " ch, " << c.bits << " bit"; }

class FormatChoice : public ::testing::TestWithParam<FormatCase> {};

TEST_P(FormatChoice, OpensAndKeepsTheTone) {
  const FormatCase c = GetParam();
  Capture capture(mvtest::MakeTempDir("fmt"));
  avtest::FakeAudio audio(c.rate, c.channels, c.bits, Tone(c.rate, c.channels, c.bits, 0.4));
  // A video beside the silent depths shows that pictures keep their pace.
  std::unique_ptr<avtest::FakeVideo> video;
  // A video is added only for the cases that give no sound.
  if (!c.outRate) video = std::make_unique<avtest::FakeVideo>(64, 48, 25.0, 20);
  PlayerControl player;
  auto* view = new playertest::RecordingView(&player);
  player.AttachView(view);
  player.SetDecoder(video.get(), &audio);
  const size_t before = view->Count();  // setting the decoder shows its picture
  ASSERT_EQ(player.Play(), 0);
  ASSERT_TRUE(playertest::WaitEnded(player, 5000));
  const xAudioInfo* out = player.GetOutputAudioInfo();
  ASSERT_NE(out, nullptr);
  if (!c.outRate) {
    EXPECT_FALSE(capture.Exists());
    auto shown = view->Pictures();
    // Only the pictures shown during play remain.
    shown.erase(shown.begin(), shown.begin() + long(before));
    ASSERT_EQ(shown.size(), 20u);
    // The mean interval over the 19 gaps between 20 pictures should be one frame at 25 per second.
    const double interval = double(shown.back().ms - shown.front().ms) / double(shown.size() - 1);
    EXPECT_NEAR(interval, 40.0, 3.0);
    return;
  }
  EXPECT_EQ(out->nSampleRate, c.outRate);
  EXPECT_EQ(out->nChannels, 2);
  EXPECT_EQ(player.HasConverter(), c.converted);
  const std::vector<int16_t> s = capture.Samples();
  const size_t end = playertest::SoundEnd(s);
  ASSERT_GT(end, 0u);
  // The tone's end, in frames, lies within 1% of 0.4 s at the output rate.
  EXPECT_NEAR(double(end / 2), 0.4 * c.outRate, 0.01 * c.outRate);
  for (int ch = 0; ch < 2; ++ch) {
    // The middle of the tone, away from the converter's edges.
    const std::vector<int16_t> x = playertest::Channel(s, 2, ch, end / 2 / 8, end / 2 * 3 / 4);
    EXPECT_NEAR(playertest::ToneHz(x, c.outRate), 1000.0, 1.0) << "channel " << ch;
    // A sine of peak 0.5 * 32767 has an RMS of peak / sqrt(2).
    const double expected = 20 * std::log10(0.5 * 32767 / std::sqrt(2.0));
    EXPECT_NEAR(playertest::RmsDb(x), expected, 0.5) << "channel " << ch;
  }
  // Silence after the tone, up to the second the end waits.
  for (size_t i = end; i < s.size(); ++i) ASSERT_EQ(s[i], 0);
  // At least 1.3 s of frames: 0.4 s of tone plus the second the end waits, less slack.
  EXPECT_GE(s.size() / 2, size_t(1.3 * c.outRate));
}

// Cases at 8 or 24 bits or at rate 0 play no sound; mono or 22050 Hz input is converted, and 22050
// Hz goes up to 48000.
INSTANTIATE_TEST_SUITE_P(Table, FormatChoice,
                         ::testing::Values(FormatCase{44100, 2, 16, 44100, false}, FormatCase{48000, 2, 16, 48000, false},
                                           FormatCase{22050, 2, 16, 48000, true}, FormatCase{48000, 1, 16, 48000, true},
                                           FormatCase{22050, 1, 16, 48000, true}, FormatCase{44100, 1, 16, 44100, true},
                                           FormatCase{48000, 2, 8, 0, false}, FormatCase{48000, 2, 24, 0, false},
                                           FormatCase{0, 2, 16, 0, false}),
                         [](const ::testing::TestParamInfo<FormatCase>& i) {
                           return std::to_string(i.param.rate) + "Hz_" + std::to_string(i.param.channels) + "ch_" +
                                  std::to_string(i.param.bits) + "bit";
                         });

class WavThroughFront : public mvtest::FrontFixture {};

TEST_F(WavThroughFront, PlaysSampleForSampleThenSilence) {
  MV_NEED_PLUGINS("Spliters/dmpRiffAudio", "Decoders/avpAudioPcm");
  const std::string path = dir + "/tone.wav";
  ASSERT_EQ(mvtest::Ffmpeg({"-f", "lavfi", "-i", "aevalsrc=0.4*sin(2*PI*440*t)|0.3*sin(2*PI*660*t):s=48000:d=0.8",
                            "-c:a", "pcm_s16le", path}),
            0);
  const std::vector<int16_t> ref = mvtest::FfmpegDecodeS16(path);
  // 0.8 s at 48000 Hz in two channels is 76800 samples.
  ASSERT_EQ(ref.size(), size_t(0.8 * 48000 * 2));
  Capture capture(dir);
  const std::wstring w = mvtest::WidePath(path);
  AudioDecoder* audio = front.ADInit(w.c_str(), nullptr, nullptr, 0);
  ASSERT_NE(audio, nullptr);
  {
    PlayerControl player;
    player.SetDecoder(nullptr, audio);
    ASSERT_EQ(player.Play(), 0);
    ASSERT_TRUE(playertest::WaitEnded(player, 5000));
    EXPECT_FALSE(player.HasConverter());
    // 0.8 s of sound plus the second the end waits.
    EXPECT_NEAR(player.GetPlayedTime(), 1.8, 0.1);
  }
  front.ADRelease(audio);
  const std::vector<int16_t> s = capture.Samples();
  ASSERT_GE(s.size(), ref.size());
  for (size_t i = 0; i < ref.size(); ++i) ASSERT_EQ(s[i], ref[i]) << "sample " << i;
  for (size_t i = ref.size(); i < s.size(); ++i) ASSERT_EQ(s[i], 0) << "sample " << i;
  // The capture grows by whole pulls: 0x4000 bytes is 8192 samples.
  EXPECT_EQ(s.size() % (0x4000 / 2), 0u);
}

}  // namespace
