// Where the audio decoder object's seeks land, for WAV and AC-3 audio: the
// position it reports is never before the target, and the first frame it
// delivers afterwards begins at that position, at most one frame later.
#include "DecodeTestSupport.h"

namespace {

constexpr double kSeconds = 2.0;

struct SeekFile {
  const char* name;
  std::vector<std::string> encode;  // ffmpeg's output options
  bool pcm;  // samples after a seek are those of the whole decode at their time
};

using AudioSeek = mvtest::FrontFixture;

struct Frame {
  int64_t pts;
  int32_t duration;
};

const MEDIA_FRAME* Next(AudioDecoder* d) {
  const MEDIA_FRAME* f = d->GetNextFrame();
  return f && f->audio.nDataSize > 0 ? f : nullptr;
}

}  // namespace

TEST_F(AudioSeek, LandsAtTheTargetAtMostOneFrameLate) {
  MV_NEED_PLUGINS("Spliters/dmpRiffAudio", "Spliters/dmpAtscAudio", "Spliters/dmpProgramStream",
                  "Decoders/avpAudioPcm", "Decoders/avpAudioAc3");
  const SeekFile files[] = {
      {"tone.wav", {"-ar", "44100", "-ac", "2", "-c:a", "pcm_s16le"}, true},
      {"tone.ac3", {"-ac", "2", "-c:a", "ac3", "-b:a", "192k"}, false},
      {"tone.vob", {"-ac", "2", "-c:a", "ac3", "-b:a", "192k", "-f", "vob"}, false},
  };
  std::vector<std::string> args = {"-f", "lavfi", "-i",
                                   "aevalsrc=0.5*sin(2*PI*440*t)|0.3*sin(2*PI*660*t):s=48000:d=" +
                                       std::to_string(kSeconds)};
  for (const SeekFile& f : files) {
    args.insert(args.end(), {"-map", "0:a"});
    args.insert(args.end(), f.encode.begin(), f.encode.end());
    args.push_back(dir + "/" + f.name);
  }
  ASSERT_EQ(mvtest::Ffmpeg(args), 0);
  // Forwards, backwards, inside the first frame and near the end, then
  // targets spread over the whole stream in a scrambled order.
  std::vector<double> targets = {0.5, 1.234, 0.1, 0.013, 1.75, 0.64, 1.9, 0.333};
  for (int k = 0; k < 32; ++k) targets.push_back(((k * 13) % 32) * 0.0617 + 0.004);

  for (const SeekFile& file : files) {
    SCOPED_TRACE(file.name);
    const std::wstring wpath = mvtest::WidePath(dir + "/" + file.name);
    AudioDecoder* d = front.ADInit(wpath.c_str(), nullptr, nullptr, 0);
    ASSERT_NE(d, nullptr);
    // The whole stream once: its frames' times and the longest frame.
    std::vector<Frame> all;
    std::vector<int16_t> whole;
    int32_t longest = 0;
    for (const MEDIA_FRAME* f = Next(d); f && all.size() < 100000; f = Next(d)) {
      const int16_t* p = reinterpret_cast<const int16_t*>(f->audio.pData);
      whole.insert(whole.end(), p, p + f->audio.nDataSize / 2);
      all.push_back({f->llPTS, f->nDuration});
      longest = std::max(longest, f->nDuration);
    }
    ASSERT_GT(all.size(), 10u);
    const int64_t start = all.front().pts;
    const double frame = longest / 1e7;
    const double slack = 0.001;

    // A seek beyond the described duration seeks to the duration.
    const double duration = d->GetAudioInfo()->dDuration;
    for (double target : targets) {
      SCOPED_TRACE(target);
      const double t = std::min(target, duration);
      const double reached = d->Seek(target);
      EXPECT_GE(reached, t - 1e-9);
      EXPECT_LE(reached, t + frame + slack);
      EXPECT_DOUBLE_EQ(d->GetOffset(), reached);
      const MEDIA_FRAME* f = Next(d);
      ASSERT_NE(f, nullptr);
      double at = double(f->llPTS - start) / 1e7;
      if (file.pcm) {
        // Sample-exact: the rest of the stream is the whole decode's tail.
        const int channels = f->audio.nChannels;
        const int rate = f->audio.nSampleRate;
        const int16_t* p = reinterpret_cast<const int16_t*>(f->audio.pData);
        std::vector<int16_t> rest(p, p + f->audio.nDataSize / 2);
        for (const MEDIA_FRAME* g = Next(d); g; g = Next(d)) {
          p = reinterpret_cast<const int16_t*>(g->audio.pData);
          rest.insert(rest.end(), p, p + g->audio.nDataSize / 2);
        }
        ASSERT_LE(rest.size(), whole.size());
        EXPECT_TRUE(std::equal(rest.begin(), rest.end(), whole.end() - long(rest.size())));
        at = double((whole.size() - rest.size()) / size_t(channels)) / rate;
      } else {
        // A frame of the whole decode begins there.
        EXPECT_TRUE(std::any_of(all.begin(), all.end(),
                                [&](const Frame& g) { return std::llabs(g.pts - f->llPTS) <= 10; }));
      }
      // The audio delivered begins at or after the target and the position,
      // not a whole frame after them.
      EXPECT_GE(at, t - slack);
      EXPECT_GE(at, reached - slack);
      EXPECT_LE(at, t + frame + slack);
    }
    front.ADRelease(d);
  }
}
