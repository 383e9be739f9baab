// The audio slideshow over WAV sources made by ffmpeg: where a clip lands,
// mixing with clamping, stretching, sources that end early and channel
// mapping with a rate change.
#include <cstdlib>

#include "SlideTestSupport.h"

namespace {

using slidetest::SlideFixture;

// An end or source end of 0 leaves it to be settled from the source, as ClipLandsAtItsStartSample
// shows: start 1.5 plus 3 s gives 4.5.
AudioProcessParam Clip(double start, double end, double begin, double srcEnd) {
  AudioProcessParam p{};
  p.dStart = start;
  p.dEnd = end;
  p.dSourceBegin = begin;
  p.dSourceEnd = srcEnd;
  p.nVolume = 100;
  return p;
}

class AudioSlideTest : public SlideFixture {
 protected:
  // Every sample of the show, pulled frame by frame.
  std::vector<int16_t> PullAll(AudioDecoder* s) {
    std::vector<int16_t> out;
    for (int guard = 0; guard < 100000; ++guard) {
      const MEDIA_FRAME* f = s->GetNextFrame();
      if (!f || f->audio.nDataSize <= 0) break;
      const auto* p = reinterpret_cast<const int16_t*>(f->audio.pData);
      out.insert(out.end(), p, p + f->audio.nDataSize / 2);
    }
    return out;
  }
  AudioDecoder* MakeShow(int rate, int channels, std::initializer_list<std::pair<std::string, AudioProcessParam>> clips) {
    const AudioSlideParam p{rate, channels, 16, 0};
    AudioDecoder* s = sd.AudioCreate(&p);
    EXPECT_NE(s, nullptr);
    // Each clip must be accepted; c is a copy, so the record handed in can be written back.
    for (auto c : clips) EXPECT_EQ(sd.AddAudio(s, mvtest::Wide(c.first).c_str(), &c.second), 1) << c.first;
    return s;
  }
};

// from 1 with step 2 reads only the right channel of interleaved stereo.
int64_t FirstLoud(const std::vector<int16_t>& s, int threshold, size_t from = 0, size_t step = 1) {
  for (size_t i = from; i < s.size(); i += step)
    if (std::abs(int(s[i])) > threshold) return int64_t(i);
  return -1;
}

TEST_F(AudioSlideTest, ClipLandsAtItsStartSample) {
  const std::string click = MakeWav("click.wav", "aevalsrc=if(eq(n\\,0)\\,0.9\\,0)|0:s=8000:d=3");
  AudioDecoder* s = MakeShow(8000, 2, {{click, Clip(1.5, 0, 0, 0)}});
  ASSERT_NE(s, nullptr);
  EXPECT_NEAR(s->GetStreamInfo()->audioInfo.dDuration, 4.5, 1e-6);
  const std::vector<int16_t> out = PullAll(s);
  EXPECT_EQ(out.size(), size_t(8000 * 4.5) * 2);
  // 1.5 s × 8000 = 12000 frames, and the left sample of that frame sits at index 24000.
  EXPECT_EQ(FirstLoud(out, 1000), int64_t(12000) * 2);
  EXPECT_EQ(FirstLoud(out, 0, 1, 2), -1) << "the right channel stays silent";
  sd.AudioDestroy(s);
}

TEST_F(AudioSlideTest, OverlappingClipsSumWithClamping) {
  const std::string a = MakeWav("a.wav", "aevalsrc=0.6|-0.6:s=8000:d=3");
  const std::string b = MakeWav("b.wav", "aevalsrc=0.3|-0.6:s=8000:d=2");
  const std::vector<int16_t> ra = mvtest::FfmpegDecodeS16(a), rb = mvtest::FfmpegDecodeS16(b);
  ASSERT_FALSE(ra.empty());
  ASSERT_FALSE(rb.empty());
  AudioDecoder* s = MakeShow(8000, 2, {{a, Clip(0, 0, 0, 0)}, {b, Clip(1, 0, 0, 0)}});
  ASSERT_NE(s, nullptr);
  const std::vector<int16_t> out = PullAll(s);
  ASSERT_EQ(out.size(), size_t(8000 * 3) * 2);
  const int l = ra[0], r = ra[1], lb = rb[0], rb1 = rb[1];
  struct Probe {
    size_t frame;
    int left, right;
  };
  const Probe probes[] = {
      {100, l, r}, {7999, l, r}, {8000, l + lb, std::max(-32768, r + rb1)}, {20000, l + lb, -32768}, {23999, l + lb, -32768}};
  for (const Probe& p : probes) {
    EXPECT_EQ(out[2 * p.frame], p.left) << p.frame;
    EXPECT_EQ(out[2 * p.frame + 1], p.right) << p.frame;
  }
  sd.AudioDestroy(s);
}

TEST_F(AudioSlideTest, ShorterIntervalPlaysFaster) {
  struct Case {
    int rate;
    double source, output, burst;
  };
  // The last one's stretched rate (48000 x 20 x 4096) needs 64 bits.
  const Case cases[] = {{8000, 2, 1, 1.0}, {48000, 20, 1, 10.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.source) + " s into " + std::to_string(c.output) + " s");
    const std::string b = std::to_string(c.burst), r = std::to_string(c.rate), d = std::to_string(c.source);
    const std::string burst =
        MakeWav("burst" + r + ".wav",
                "aevalsrc=if(between(t\\," + b + "\\," + b + "+0.05)\\,0.8*sin(300*2*PI*t)\\,0):s=" + r + ":d=" + d,
                {"-ac", "1"});
    AudioDecoder* s = MakeShow(c.rate, 1, {{burst, Clip(0, c.output, 0, c.source)}});
    ASSERT_NE(s, nullptr);
    const std::vector<int16_t> out = PullAll(s);
    EXPECT_EQ(out.size(), size_t(c.rate * c.output));
    const double expected = c.burst * c.output / c.source * c.rate;
    // The tolerance grows with the squeeze: 24 and 240 samples.
    EXPECT_NEAR(double(FirstLoud(out, 2000)), expected, 12.0 * c.source / c.output);
    sd.AudioDestroy(s);
  }
}

TEST_F(AudioSlideTest, SourceEndingEarlyGivesSilence) {
  const std::string dc = MakeWav("dc.wav", "aevalsrc=0.5:s=8000:d=2", {"-ac", "1"});
  // The source end of 4 s is past the 2 s file, so the last 2 s must be silent; 4 s of mono at
  // 8000 Hz is 32000 samples.
  AudioDecoder* s = MakeShow(8000, 1, {{dc, Clip(0, 4, 0, 4)}});
  ASSERT_NE(s, nullptr);
  const std::vector<int16_t> out = PullAll(s);
  ASSERT_EQ(out.size(), 32000u);
  EXPECT_GT(out[100], 10000);
  EXPECT_GT(out[15000], 10000);
  // Scanning starts 100 samples past the 2 s mark (16000).
  EXPECT_EQ(FirstLoud(out, 0, 16100), -1);
  sd.AudioDestroy(s);
}

TEST_F(AudioSlideTest, SixChannelsIntoStereoKeepLeftAndRightApart) {
  const std::string six =
      MakeWav("six.wav", "aevalsrc=0.7*sin(440*2*PI*t)|0|0|0|0|0:s=11025:d=3:c=5.1");
  AudioDecoder* s = MakeShow(8000, 2, {{six, Clip(0, 0, 0, 0)}});
  ASSERT_NE(s, nullptr);
  const std::vector<int16_t> out = PullAll(s);
  ASSERT_EQ(out.size(), size_t(8000 * 3) * 2);
  EXPECT_GE(FirstLoud(out, 5000, 0, 2), 0) << "the left channel carries the tone";
  EXPECT_EQ(FirstLoud(out, 200, 1, 2), -1) << "the right channel stays silent";
  sd.AudioDestroy(s);
}

TEST_F(AudioSlideTest, SeekBeyondTheEndReportsTheDuration) {
  const std::string dc = MakeWav("dc.wav", "aevalsrc=0.5:s=8000:d=2", {"-ac", "1"});
  AudioDecoder* s = MakeShow(8000, 1, {{dc, Clip(0, 0, 0, 0)}});
  ASSERT_NE(s, nullptr);
  EXPECT_NEAR(s->Seek(1.0), 1.0, 1e-9);
  const MEDIA_FRAME* f = s->GetNextFrame();
  ASSERT_NE(f, nullptr);
  // 1 s in 100-ns units is 10,000,000.
  EXPECT_EQ(f->llPTS, 10000000);
  EXPECT_GT(reinterpret_cast<const int16_t*>(f->audio.pData)[10], 10000);
  // A seek past the 2 s show reports 2 s, and the next frame is empty.
  EXPECT_NEAR(s->Seek(5.0), 2.0, 1e-9);
  EXPECT_EQ(s->GetNextFrame()->audio.nDataSize, 0);
  sd.AudioDestroy(s);
}

}  // namespace
