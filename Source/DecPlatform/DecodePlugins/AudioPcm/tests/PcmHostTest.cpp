// WAV files and LPCM in VOB files end to end, through the demuxer and
// decoder hosts with the plug-ins of the application folder.
#include <gtest/gtest.h>

#include "AudioCompare.h"
#include "HostDecode.h"
#include "PortTypes.h"
#include "WavChunks.h"

namespace {

// Each test skips itself in SetUp when the PCM decoder plug-in is absent. dir_ is made when the
// fixture object is built, and hosts_ lives for the test.
class PcmThroughHosts : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!mvtest::HavePlugin("Decoders/avpAudioPcm")) GTEST_SKIP() << "no PCM plug-in";
  }
  std::string dir_ = mvtest::MakeTempDir("pcmh");
  mvtest::Hosts hosts_;
};

// This is a two-channel lavfi tone, 440 Hz on the left and 700 Hz on the right, and each test
// appends its own rate and duration. Each channel's amplitude stays under 1, so no source sample
// clips.
const char kTone[] = "aevalsrc=0.5*sin(2*PI*440*t)|0.3*sin(2*PI*700*t+2)";

}  // namespace

// The 16-bit samples a WAV data chunk holds: 8-bit data is unsigned, wider
// data keeps its two most significant bytes.
std::vector<int16_t> ExpectedSamples(const WavChunks& wav) {
  // Sample width in bytes. For 24-bit, bytes is 3 and the bytes at i+2 and i+1 are kept: 10 20 30
  // gives 0x3020. For 8-bit, 200 gives (200-128)*256 = 18432.
  const int bytes = wav.bits / 8;
  std::vector<int16_t> out;
  // A trailing partial sample is dropped because the whole sample must fit.
  for (size_t i = 0; i + bytes <= wav.data.size(); i += bytes) {
    if (bytes == 1)
      out.push_back(int16_t((wav.data[i] - 128) * 256));
    else
      out.push_back(int16_t(wav.data[i + bytes - 1] << 8 | wav.data[i + bytes - 2]));
  }
  return out;
}

TEST_F(PcmThroughHosts, WavFilesDecodeToTheirSamples) {
  if (!mvtest::HavePlugin("Spliters/dmpRiffAudio")) GTEST_SKIP() << "no WAV demuxer";
  struct Case {
    const char* codec;
    int channels, rate;
  };
  const Case cases[] = {{"pcm_s16le", 2, 44100}, {"pcm_u8", 1, 22050}, {"pcm_u8", 2, 8000},
                        {"pcm_s24le", 2, 48000}};
  // One ffmpeg run writes every case, because each output repeats -map 0 on the single 48000 Hz,
  // 1.3 s input and resamples it with -ar.
  std::vector<std::string> args = {"-f", "lavfi", "-i", std::string(kTone) + ":s=48000:d=1.3"};
  std::vector<std::string> paths;
  for (const Case& c : cases) {
    // The channel count is part of the name, so the two pcm_u8 cases land in different files.
    paths.push_back(dir_ + "/" + c.codec + std::to_string(c.channels) + ".wav");
    args.insert(args.end(), {"-map", "0", "-ac", std::to_string(c.channels), "-ar",
                             std::to_string(c.rate), "-c:a", c.codec, paths.back()});
  }
  ASSERT_EQ(mvtest::Ffmpeg(args), 0);
  for (size_t k = 0; k < std::size(cases); ++k) {
    const Case& c = cases[k];
    SCOPED_TRACE(std::string(c.codec) + " " + std::to_string(c.channels));
    WavChunks wav;
    ASSERT_TRUE(ReadWavChunks(mvtest::ReadFile(paths[k]), &wav));
    // The expected samples come from the file ffmpeg wrote, so resampling and quantisation are
    // already in them.
    const std::vector<int16_t> expected = ExpectedSamples(wav);
    const mvtest::HostDecoded d = mvtest::DecodeAudioThroughHosts(paths[k]);
    ASSERT_TRUE(d.opened);
    EXPECT_EQ(d.channels, c.channels);
    EXPECT_EQ(d.sampleRate, c.rate);
    ASSERT_EQ(d.samples.size(), expected.size());
    EXPECT_TRUE(d.samples == expected);
    // The frames' durations add up to the file's length (8-bit data
    // included).
    int64_t total = 0;
    for (int32_t du : d.durations) total += du;
    // The division by 1e7 treats durations as 100-ns units. For example, 22050 Hz mono for 1.3 s
    // is 28665 frames, which is 1.3 s. Integer division by channels counts frames, not values.
    const double seconds = double(expected.size() / c.channels) / c.rate;
    EXPECT_NEAR(total / 1e7, seconds, 0.002);
    EXPECT_EQ(d.times.front(), 0);
  }
}

TEST_F(PcmThroughHosts, LpcmInAVobEqualsTheSourceSamples) {
  if (!mvtest::HavePlugin("Spliters/dmpProgramStream"))
    GTEST_SKIP() << "the program stream demuxer is not in the application folder";
  const std::string src = dir_ + "/src.wav";
  const std::string vob = dir_ + "/lpcm.vob";
  // This writes the source as 16-bit stereo at 48000 Hz. The VOB below re-encodes it as pcm_dvd
  // next to a small MPEG-2 video.
  ASSERT_EQ(mvtest::Ffmpeg({"-f", "lavfi", "-i", std::string(kTone) + ":s=48000:d=1.5", "-c:a",
                            "pcm_s16le", src}),
            0);
  ASSERT_EQ(mvtest::Ffmpeg({"-f", "lavfi", "-i", "testsrc=size=64x48:rate=25", "-i", src, "-t",
                            "1.5", "-c:v", "mpeg2video", "-c:a", "pcm_dvd", "-f", "vob", vob}),
            0);
  WavChunks wav;
  ASSERT_TRUE(ReadWavChunks(mvtest::ReadFile(src), &wav));
  const std::vector<int16_t> source = mvtest::BytesToS16(wav.data);

  const mvtest::HostDecoded d = mvtest::DecodeAudioThroughHosts(vob);
  ASSERT_TRUE(d.opened) << "no demuxer or decoder for the VOB's LPCM";
  EXPECT_EQ(d.channels, 2);
  EXPECT_EQ(d.sampleRate, 48000);
  ASSERT_FALSE(d.samples.empty());
  // The decoded samples may be shorter than the source, but they must be a prefix of it. At 1.5 s
  // of stereo 48000 Hz that is 144000 values, so the test needs more than 129600.
  ASSERT_LE(d.samples.size(), source.size());
  EXPECT_TRUE(std::equal(d.samples.begin(), d.samples.end(), source.begin()));
  EXPECT_GT(d.samples.size(), source.size() * 9 / 10);
}

// This checks the decoder table's PCM rows in table order, then feeds a 16-bit mono PCM decoder a
// null block and a block with a buffer but zero-initialised length and fields. Both are refused
// with 0 and no frame.
TEST_F(PcmThroughHosts, TableRowsAndNullArguments) {
  const char* expected[][2] = {
      {"LPCM AUDIO Decoder", "LPCM"},         {"PCM AUDIO Decoder", "PCM "},
      {"PCM AUDIO Decoder", "PCM8"},          {"PCM AUDIO Decoder", "PCMA"},
      {"PCM AUDIO Decoder", "PCMM"},          {"PCM AUDIO Decoder", "TWOS"},
      {"PCM AUDIO Decoder", "RAW "},          {"ADPCM_MS AUDIO Decoder", "PMMS"},
      {"ADPCM_IMA_WAV AUDIO Decoder", "PMIW"}, {"ADPCM_YAMAHA AUDIO Decoder", "PMYA"},
      {"ADPCM_G726 AUDIO Decoder", "PMG7"},   {"ADPCM_IMA_QT AUDIO Decoder", "IMA4"},
      {"ADPCM_IMA_DK4 AUDIO Decoder", "PMI4"}, {"ADPCM_IMA_DK3 AUDIO Decoder", "PMI3"},
      {"ADPCM_CT AUDIO Decoder", "PMCT"},     {"ADPCM_SWF AUDIO Decoder", "PMSW"},
      {"IMA-4 ADPCM Audio Decoder", "IMA4"},  {"u-law Decoder", "ULAW"},
  };
  std::vector<const DECODER_PLUGIN_ITEM*> rows;
  for (int i = 0; i < AVDecoderGetCount(); ++i) {
    const DECODER_PLUGIN_ITEM* item = AVDecoderGetItem(i);
    const std::wstring name = item->info.szName;
    // The "u-law" check is needed because that name lacks "PCM". "IMA-4 ADPCM" passes through its
    // "PCM".
    if (name.find(L"PCM") != std::wstring::npos || name.find(L"u-law") != std::wstring::npos)
      rows.push_back(item);
  }
  ASSERT_EQ(rows.size(), sizeof(expected) / sizeof(expected[0]));
  for (size_t i = 0; i < rows.size(); ++i) {
    const std::string n(expected[i][0]);
    // Each char is widened one by one, which matches only because every expected name is ASCII.
    EXPECT_EQ(std::wstring(rows[i]->info.szName), std::wstring(n.begin(), n.end()));
    const char* f = expected[i][1];
    // IMA4 is expected twice, once for the QuickTime ADPCM row and once for the IMA-4 row.
    EXPECT_EQ(rows[i]->info.dwFourCC, MakeFourCC(f[0], f[1], f[2], f[3]));
    EXPECT_EQ(rows[i]->info.nPriority, 3);
    EXPECT_EQ(rows[i]->info.ParseAudioData, nullptr);
  }

  StreamInfo s{};
  s.dwFourCC = FourCC("PCM ");
  s.audioInfo.nSampleRate = 8000;
  s.audioInfo.nChannels = 1;
  s.audioInfo.nBitsPerSample = 16;
  HAVDECODER dec = AVDecoderInit(&s, nullptr);
  ASSERT_NE(dec, nullptr);
  EXPECT_EQ(AVDecoderPutData(dec, nullptr), 0);
  uint8_t bytes[8] = {};
  MEDIA_BLOCK empty{};
  empty.pBuffer = bytes;
  EXPECT_EQ(AVDecoderPutData(dec, &empty), 0);
  EXPECT_EQ(AVDecoderGetNextFrame(dec), nullptr);
  AVDecoderReset(dec);
  AVDecoderClose(dec);
}
