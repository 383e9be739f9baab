// A WAV file through the decode front's audio decoder object: its samples
// against ffmpeg's decode, its frame durations, and seeking.
#include "DecodeTestSupport.h"

namespace {

// The lavfi source in SetUp uses the same rate and channel count, so the reference holds 1.0 ×
// 8000 × 2 = 16000 interleaved values.
constexpr int kRate = 8000;
constexpr int kChannels = 2;
constexpr double kSeconds = 1.0;

class Wav : public mvtest::FrontFixture {
 protected:
  void SetUp() override {
    FrontFixture::SetUp();
    // If the base SetUp failed fatally, stop here and do not go on to make the file.
    if (HasFatalFailure()) return;
    // Without the RIFF splitter and the PCM decoder plug-ins there is nothing to decode, so no
    // file is made and the tests skip through SKIP_UNLESS_READY.
    if (!Need({"Spliters/dmpRiffAudio", "Decoders/avpAudioPcm"})) return;
    path = dir + "/tone.wav";
    ASSERT_EQ(mvtest::Ffmpeg({"-f", "lavfi", "-i", "sine=frequency=300:sample_rate=8000:duration=1", "-ac",
                              "2", "-c:a", "pcm_s16le", path}),
              0);
    wpath = mvtest::WidePath(path);
    reference = mvtest::FfmpegDecodeS16(path);
    ASSERT_EQ(reference.size(), size_t(kSeconds * kRate * kChannels));
  }
  AudioDecoder* Open() { return front.ADInit(wpath.c_str(), nullptr, nullptr, 0); }

  // Decodes to the end: samples and the summed durations (100 ns).
  struct Rest {
    std::vector<int16_t> samples;
    int64_t duration = 0;
    int64_t firstTime = -1;
  };
  // Each frame's samples are appended in order until a null or empty frame. The guard caps the
  // loop at 100000 frames, so a decoder that never ends cannot hang the test.
  static Rest DecodeRest(AudioDecoder* d) {
    Rest r;
    for (int guard = 0; guard < 100000; ++guard) {
      MEDIA_FRAME* f = d->GetNextFrame();
      if (!f || f->audio.nDataSize <= 0) break;
      EXPECT_EQ(f->audio.nSampleRate, kRate);
      EXPECT_EQ(f->audio.nChannels, kChannels);
      // Only the first frame's PTS is kept.
      if (r.firstTime == -1) r.firstTime = f->llPTS;
      const int16_t* p = reinterpret_cast<const int16_t*>(f->audio.pData);
      // nDataSize counts bytes, so halving it gives the number of int16 values.
      r.samples.insert(r.samples.end(), p, p + f->audio.nDataSize / 2);
      r.duration += f->nDuration;
    }
    return r;
  }

  std::string path;
  std::wstring wpath;
  std::vector<int16_t> reference;
};

#define SKIP_UNLESS_READY() \
  if (!missing.empty()) GTEST_SKIP() << missing << " is not built yet"

}  // namespace

TEST_F(Wav, DecodesExactlyItsSamplesAndItsDuration) {
  SKIP_UNLESS_READY();
  AudioDecoder* d = Open();
  ASSERT_NE(d, nullptr);
  ASSERT_NE(d->GetAudioInfo(), nullptr);
  EXPECT_EQ(d->GetAudioInfo()->nSampleRate, kRate);
  EXPECT_EQ(d->GetOffset(), 0.0);
  const Rest r = DecodeRest(d);
  EXPECT_EQ(r.samples, reference);
  // One second in 100 ns units is 10,000,000; the +0.5 rounds the double before truncation.
  EXPECT_EQ(r.duration, int64_t(kSeconds * 1e7 + 0.5));
  EXPECT_DOUBLE_EQ(d->GetAudioInfo()->dDuration, kSeconds);
  EXPECT_NEAR(d->GetOffset(), kSeconds, 1e-6);
  EXPECT_EQ(d->GetNextFrame(), nullptr);
  front.ADRelease(d);
}

TEST_F(Wav, SeekDropsWholeFramesUpToTheTarget) {
  SKIP_UNLESS_READY();
  AudioDecoder* d = Open();
  ASSERT_NE(d, nullptr);
  for (double t : {0.5, 0.75, 0.25}) {
    const double reached = d->Seek(t);
    // Seek drops whole frames, so the reached time may lie after t but never before it. The 1e-9
    // only absorbs rounding.
    ASSERT_GE(reached, t - 1e-9) << t;
    EXPECT_DOUBLE_EQ(d->GetOffset(), reached);
    const Rest r = DecodeRest(d);
    ASSERT_FALSE(r.samples.empty()) << t;
    // The rest is the reference from some point at or after t, to its end.
    const size_t start = reference.size() - r.samples.size();
    // For example, t = 0.75 gives 6000 × 2 = 12000, so the decoded rest must begin at index 12000
    // or later.
    EXPECT_GE(start, size_t(t * kRate) * kChannels) << t;
    EXPECT_TRUE(std::equal(r.samples.begin(), r.samples.end(), reference.begin() + long(start))) << t;
  }
  // Before the start means the start.
  EXPECT_EQ(d->Seek(-5), 0.0);
  EXPECT_EQ(DecodeRest(d).samples, reference);
  front.ADRelease(d);
}

TEST_F(Wav, SeekIntoTheEndDoesNotReportSuccess) {
  SKIP_UNLESS_READY();
  AudioDecoder* d = Open();
  ASSERT_NE(d, nullptr);
  for (double t : {kSeconds, kSeconds + 5}) {
    // Seeking to 0.2 first makes each failing seek start from a position inside the file.
    d->Seek(0.2);
    // A target at or beyond the end returns -1, and afterwards no frame is left to read.
    EXPECT_EQ(d->Seek(t), -1.0) << t;
    EXPECT_EQ(d->GetNextFrame(), nullptr);
  }
  // Still usable afterwards.
  EXPECT_DOUBLE_EQ(d->Seek(0.0), 0.0);
  EXPECT_EQ(DecodeRest(d).samples, reference);
  front.ADRelease(d);
}

TEST_F(Wav, AudioOnlyFileHasNoVideoDecoder) {
  SKIP_UNLESS_READY();
  // The file has only an audio stream, so VDInit returns null.
  EXPECT_EQ(front.VDInit(wpath.c_str(), nullptr, nullptr, 0), nullptr);
}
