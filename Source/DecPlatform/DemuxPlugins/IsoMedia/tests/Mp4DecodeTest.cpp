// MP4 and QuickTime files end to end: the hosts find this plug-in, MPEG-2
// video in MP4 decodes through the decode front to ffmpeg's pictures, AC-3
// sound decodes to ffmpeg's samples, and QCELP speech in 3GP to ffmpeg's.
#include <random>

#include "AudioCompare.h"
#include "CelpPackets.h"
#include "DecodeTestSupport.h"
#include "Mp4TestFiles.h"
#include "PortTypes.h"

namespace {

// The picture size must match the testsrc size 176x144 given to ffmpeg in SetUp; change them
// together.
constexpr int kWidth = 176;
constexpr int kHeight = 144;

// Builds one two-second MPEG-2 video and AC-3 stereo clip per test. If Need reports plug-ins still
// missing, SetUp returns before writing the clip, and each test then skips through
// SKIP_UNLESS_READY.
class Mp4Decode : public mvtest::FrontFixture {
 protected:
  void SetUp() override {
    FrontFixture::SetUp();
    // A fatal failure in the base SetUp leaves the fixture unusable, so no clip is made.
    if (HasFatalFailure()) return;
    if (!Need({"Spliters/dmpIsoMedia", "Decoders/avpVideoMpeg", "Decoders/avpAudioAc3"})) return;
    path = dir + "/clip.mp4";
    // With -g 12, a key picture starts every 12 frames, so the 50 frames of two seconds at 25 fps
    // hold key pictures at frames 0, 12, 24, 36 and 48.
    ASSERT_EQ(mvtest::Ffmpeg({"-f", "lavfi", "-i", "testsrc=size=176x144:rate=25:duration=2", "-f", "lavfi",
                              "-i", "sine=frequency=440:sample_rate=48000:duration=2", "-c:v", "mpeg2video",
                              "-g", "12", "-b:v", "800k", "-c:a", "ac3", "-b:a", "128k", "-ac", "2", path}),
              0);
    // The front's calls take wide paths, so the tests use wpath, while path is passed to ffmpeg.
    wpath = mvtest::WidePath(path);
  }

  std::string path;
  std::wstring wpath;
};

// SetUp leaves the names of plug-ins that are not built in missing, and the skip message lists
// them.
#define SKIP_UNLESS_READY() \
  if (!missing.empty()) GTEST_SKIP() << missing << " is not built yet"

TEST_F(Mp4Decode, MediaInfoNamesThisPlugin) {
  SKIP_UNLESS_READY();
  MEDIA_FILE_INFO* info = front.GetMediaInfo(wpath.c_str(), 0);
  ASSERT_NE(info, nullptr);
  ASSERT_GE(info->nProgramCount, 1);
  const ProgramInfo& p = info->pPrograms[0];
  ASSERT_EQ(p.nVideoCount, 1);
  ASSERT_EQ(p.nAudioCount, 1);
  // These are the FourCCs the plug-in must report for the two encoders chosen in SetUp.
  EXPECT_EQ(p.pVideoStreams[0].dwFourCC, FourCC("MP2V"));
  EXPECT_EQ(p.pVideoStreams[0].videoInfo.nWidth, kWidth);
  EXPECT_EQ(p.pAudioStreams[0].dwFourCC, FourCC("AC3 "));
  EXPECT_EQ(p.pAudioStreams[0].audioInfo.nSampleRate, 48000);
  front.ReleaseMediaInfo(info);
}

TEST_F(Mp4Decode, EveryPictureMatchesFfmpegsDecode) {
  SKIP_UNLESS_READY();
  // The reference is ffmpeg's own decode at the fixture size, and the helper's returned count must
  // equal every picture in it.
  const mvtest::RawVideo reference = mvtest::FfmpegDecodeVideo(path, kWidth, kHeight);
  ASSERT_GT(reference.Count(), 0u);
  EXPECT_EQ(mvtest::ExpectEveryPictureMatches(front, wpath, reference), reference.Count());
}

TEST_F(Mp4Decode, Ac3SoundMatchesFfmpegsDecode) {
  SKIP_UNLESS_READY();
  // The Hosts object lives until the end of the test, so it outlasts the decode through the hosts.
  mvtest::Hosts hosts;
  const mvtest::HostDecoded d = mvtest::DecodeAudioThroughHosts(path);
  ASSERT_TRUE(d.opened);
  // Edit lists are not applied: the reference keeps the encoder's priming too.
  const std::string out = path + ".ref.s16";
  // The reference is interleaved signed 16-bit little-endian stereo, the same layout as the host's
  // samples.
  ASSERT_EQ(mvtest::Ffmpeg({"-ignore_editlist", "1", "-i", path, "-ac", "2", "-f", "s16le", out}), 0);
  const std::vector<int16_t> ref = mvtest::BytesToS16(mvtest::ReadFile(out));
  ASSERT_FALSE(ref.empty());
  // A 30 dB floor accepts small decoder differences without needing bit-exact output.
  EXPECT_GE(mvtest::SnrDb(ref, d.samples), 30.0);
}

}  // namespace

namespace {

// QuickTime sound through the hosts and the PCM plug-in.
TEST(Mp4DecodeSound, QuickTimeSoundMatchesFfmpegsDecode) {
  // This test uses no fixture, so it checks the two plug-ins itself and skips when either is
  // absent.
  if (!mvtest::HavePlugin("Spliters/dmpIsoMedia") || !mvtest::HavePlugin("Decoders/avpAudioPcm"))
    GTEST_SKIP() << "the plug-ins are not in the application folder";
  mvtest::Hosts hosts;
  const std::string dir = mvtest::MakeTempDir("movs");
  // Each codec gets its own .mov file, and SCOPED_TRACE names the codec in any failure inside the
  // loop.
  for (const char* codec : {"pcm_s16be", "pcm_u8", "adpcm_ima_qt"}) {
    SCOPED_TRACE(codec);
    const std::string path = dir + "/" + codec + ".mov";
    ASSERT_EQ(mvtest::Ffmpeg({"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=1", "-ac", "2",
                              "-c:a", codec, path}),
              0);
    const mvtest::HostDecoded d = mvtest::DecodeAudioThroughHosts(path);
    ASSERT_TRUE(d.opened);
    const std::string out = path + ".ref.s16";
    ASSERT_EQ(mvtest::Ffmpeg({"-ignore_editlist", "1", "-i", path, "-ac", "2", "-f", "s16le", out}), 0);
    const std::vector<int16_t> ref = mvtest::BytesToS16(mvtest::ReadFile(out));
    // The sample counts must agree within 1 percent: one second of 48 kHz stereo is 96000 values,
    // so up to 960 may differ.
    EXPECT_NEAR(double(d.samples.size()), double(ref.size()), ref.size() * 0.01);
    EXPECT_GE(mvtest::SnrDb(ref, d.samples), 30.0);
  }
}

// A 3GP file with QCELP speech as phones store it: an mp4a entry whose
// decoder configuration names "Qcel", 300 packets of 35 bytes at 8 kHz.
std::vector<uint8_t> QcelpMovie(const std::vector<celptest::Packet>& packets) {
  using namespace mp4test;
  Bytes mdat;
  // Every packet is padded and placed back to back in mdat, so all samples form one chunk that
  // starts at the mdat payload.
  for (const celptest::Packet& p : packets) Append(mdat, celptest::Padded(p));
  TrackSpec t;
  t.handler = "soun";
  t.format = "mp4a";
  // Each packet covers 160 ticks of an 8000 Hz clock, which is 20 ms. So 300 packets span 48000
  // ticks, or 6 s, the duration checked later.
  t.timescale = 8000;
  t.duration = uint32_t(packets.size() * 160);
  t.stts = {{uint32_t(packets.size()), 160}};
  // This single sample-to-chunk entry puts every packet into chunk 1.
  t.stsc = {{{1, uint32_t(packets.size()), 1}}};
  // Every sample is declared as 35 bytes, so each padded packet must be exactly that long or later
  // sample offsets drift.
  t.constSize = 35;
  t.sizeCount = uint32_t(packets.size());
  // The one chunk offset must equal where the mdat payload starts, which depends on the ftyp box
  // coming first.
  t.stco = {kMdatStart};
  t.channels = 1;
  Bytes esds = {0, 0, 0, 0, 3, 20, 0, 1, 0, 4, 15, 0xE1, 0x15, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 5, 4};
  // The "Qcel" tag is appended after the esds payload bytes.
  Tag(esds, "Qcel");
  t.entryChildren = Box("esds", esds);
  Bytes f = Ftyp("3gp4", {"3gp4", "isom"});
  Append(f, Box("mdat", mdat));
  Append(f, Moov({t}));
  return f;
}

class Mp4Speech : public mvtest::FrontFixture {};

TEST_F(Mp4Speech, QcelpIn3gpIsDescribedAndDecodes) {
  if (!Need({"Spliters/dmpIsoMedia", "Decoders/avpVoiceCelp"})) GTEST_SKIP() << missing << " is not built yet";
  // The fixed seed makes the spectrum and the packet sequence the same on every run.
  std::mt19937 rng(733);
  const celptest::Spectrum spectrum = celptest::RandomSpectrum(rng);
  std::vector<celptest::Packet> packets;
  const int rates[] = {kCelpFull, kCelpHalf, kCelpQuarter};
  // Each packet's rate is picked at random from the three rates, so the file mixes packet rates.
  for (int i = 0; i < 300; ++i) packets.push_back(celptest::RandomPacket(rng, rates[rng() % 3], spectrum));
  const std::string path = dir + "/speech.3gp";
  ASSERT_TRUE(mvtest::WriteFile(path, QcelpMovie(packets)));
  const std::wstring wpath = mvtest::WidePath(path);

  MEDIA_FILE_INFO* info = front.GetMediaInfo(wpath.c_str(), 0);
  ASSERT_NE(info, nullptr);
  ASSERT_EQ(info->pPrograms[0].nAudioCount, 1);
  const StreamInfo& s = info->pPrograms[0].pAudioStreams[0];
  EXPECT_EQ(s.dwFourCC, FourCC("CELP"));
  EXPECT_EQ(s.audioInfo.nSampleRate, 8000);
  EXPECT_EQ(s.audioInfo.nChannels, 1);
  // The expected 6.0 comes from 300 packets of 160 ticks at 8000 Hz.
  EXPECT_NEAR(s.dDuration, 6.0, 0.01);
  front.ReleaseMediaInfo(info);

  AudioDecoder* audio = front.ADInit(wpath.c_str(), nullptr, nullptr, 0);
  ASSERT_NE(audio, nullptr);
  std::vector<int16_t> samples;
  // Frames are read until GetNextFrame returns null. Each frame's bytes are read as 16-bit
  // samples, nDataSize / 2 of them.
  while (MEDIA_FRAME* f = audio->GetNextFrame()) {
    const auto* p = reinterpret_cast<const int16_t*>(f->audio.pData);
    samples.insert(samples.end(), p, p + f->audio.nDataSize / 2);
  }
  front.ADRelease(audio);
  // ffmpeg reads the same file as QCELP too.
  const std::vector<int16_t> ref = mvtest::FfmpegDecodeS16(path);
  // ffmpeg yields 160 samples per packet, so 300 packets give 48000 samples.
  ASSERT_EQ(ref.size(), size_t(300 * 160));
  // The plug-in may produce more samples than the reference, so its output is cut to the reference
  // length before the SNR check.
  ASSERT_GE(samples.size(), ref.size());
  samples.resize(ref.size());
  EXPECT_GE(mvtest::SnrDb(ref, samples), 30.0);
}

}  // namespace
