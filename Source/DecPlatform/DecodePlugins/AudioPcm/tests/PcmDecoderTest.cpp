// The PCM/ADPCM decoding core against the data of WAV files made by ffmpeg
// and ffmpeg's decode of them.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "AudioCompare.h"
#include "CPCMDecoder.h"
#include "PortTypes.h"
#include "WavChunks.h"

namespace {

struct Decoded {
  std::vector<int16_t> samples;
  std::vector<int64_t> times;
  std::vector<int32_t> durations;
  std::vector<int> sizes;
};

StreamInfo PcmStream(const char* fourcc, int channels, int rate, int bits) {
  StreamInfo s{};
  s.nType = 3;
  s.dwFourCC = MakeFourCC(fourcc[0], fourcc[1], fourcc[2], fourcc[3]);
  s.audioInfo.nSampleRate = rate;
  s.audioInfo.nChannels = channels;
  s.audioInfo.nBitsPerSample = bits;
  s.audioInfo.nBytesPerSecond = channels * bits * rate / 8;
  return s;
}

// An EXTRA_DATA whose first buffer is the fmt chunk (owned by the test).
struct WaveExtra {
  explicit WaveExtra(std::vector<uint8_t> fmt) : bytes(std::move(fmt)) {
    extra.pData[0] = bytes.data();
    extra.nSize[0] = int(bytes.size());
  }
  std::vector<uint8_t> bytes;
  EXTRA_DATA extra{};
};

void Drain(CPCMDecoder& dec, Decoded& out) {
  for (int guard = 0; guard < 100000; ++guard) {
    MEDIA_FRAME* f = dec.GetNextFrame();
    if (!f) return;
    ASSERT_EQ(f->audio.nBitsPerSample, 16);
    const int16_t* p = reinterpret_cast<const int16_t*>(f->audio.pData);
    out.samples.insert(out.samples.end(), p, p + f->audio.nDataSize / 2);
    out.times.push_back(f->llPTS);
    out.durations.push_back(f->nDuration);
    out.sizes.push_back(f->audio.nDataSize);
  }
  FAIL() << "decoder never asked for more input";
}

// Feeds the bytes in blocks stamped as the WAV demuxer stamps them (from
// the declared byte rate, in whole milliseconds).
Decoded Feed(CPCMDecoder& dec, const std::vector<uint8_t>& bytes, int blockSize, int byteRate) {
  Decoded out;
  for (size_t pos = 0; pos < bytes.size(); pos += blockSize) {
    const int n = int(std::min(bytes.size() - pos, size_t(blockSize)));
    const int64_t t = byteRate > 0 ? int64_t(pos) * 1000 / byteRate * 10000 : -1;
    dec.PutData(bytes.data() + pos, n, t);
    Drain(dec, out);
  }
  return out;
}

}  // namespace

TEST(PcmWav, EveryFormatDecodesLikeFfmpeg) {
  struct Case {
    const char* name;
    const char* codec;
    const char* fourcc;
    int channels;
    int rate;
    bool giveFormat;  // hand the fmt chunk over as extra data
  };
  const Case cases[] = {
      {"s16", "pcm_s16le", "PCM ", 2, 44100, false},
      {"u8", "pcm_u8", "PCM ", 1, 22050, false},
      {"u8_avi", "pcm_u8", "PCM8", 2, 11025, false},
      {"s24", "pcm_s24le", "PCM ", 2, 48000, false},
      {"s32", "pcm_s32le", "PCM ", 1, 32000, false},
      {"alaw", "pcm_alaw", "PCMA", 1, 8000, false},
      {"mulaw", "pcm_mulaw", "PCMM", 2, 8000, false},
      {"ima", "adpcm_ima_wav", "PMIW", 2, 44100, true},
      {"ima_mono", "adpcm_ima_wav", "PMIW", 1, 22050, true},
      {"ms", "adpcm_ms", "PMMS", 2, 22050, true},
      {"ms_mono", "adpcm_ms", "PMMS", 1, 8000, true},
  };
  // All fixtures in one ffmpeg run, all reference decodes in another.
  const std::string dir = mvtest::MakeTempDir("pcm");
  std::vector<std::string> args = {"-f", "lavfi", "-i",
                                   "aevalsrc=0.5*sin(2*PI*440*t)|0.4*sin(2*PI*620*t+1):s=48000:d=0.6"};
  std::vector<std::string> paths;
  for (const Case& c : cases) {
    paths.push_back(dir + "/" + c.name + ".wav");
    args.insert(args.end(), {"-map", "0", "-ac", std::to_string(c.channels), "-ar",
                             std::to_string(c.rate), "-c:a", c.codec, paths.back()});
  }
  ASSERT_EQ(mvtest::Ffmpeg(args), 0);
  const auto refs = mvtest::FfmpegDecodeS16(paths, {});

  for (size_t k = 0; k < std::size(cases); ++k) {
    const Case& c = cases[k];
    SCOPED_TRACE(c.name);
    WavChunks wav;
    ASSERT_TRUE(ReadWavChunks(mvtest::ReadFile(paths[k]), &wav));
    const std::vector<int16_t>& ref = refs[k];
    ASSERT_FALSE(ref.empty());

    const StreamInfo s = PcmStream(c.fourcc, wav.channels, wav.rate, wav.bits);
    WaveExtra extra(wav.fmt);
    CPCMDecoder dec;
    ASSERT_TRUE(dec.Open(&s, c.giveFormat ? &extra.extra : nullptr));
    if (c.giveFormat) {
      EXPECT_EQ(dec.BlockSize(), wav.blockAlign);
    }
    const Decoded d = Feed(dec, wav.data, 2048, s.audioInfo.nBytesPerSecond);
    ASSERT_EQ(d.samples.size(), ref.size());
    EXPECT_TRUE(d.samples == ref) << "first difference at "
                                  << (std::mismatch(d.samples.begin(), d.samples.end(),
                                                    ref.begin())
                                          .first -
                                      d.samples.begin());
    if (std::string(c.codec) == "pcm_s16le") {
      EXPECT_EQ(0, memcmp(d.samples.data(), wav.data.data(), wav.data.size()));
    }
    // The frames' durations add up to the samples' length, whatever the
    // stored width (8 bits, 4-bit ADPCM).
    int64_t total = 0;
    for (int32_t du : d.durations) total += du;
    const int64_t expected = int64_t(ref.size() / wav.channels) * 10000000 / wav.rate;
    EXPECT_NEAR(double(total), double(expected), 1e4 + 2.0 * d.durations.size());
    EXPECT_EQ(d.times.front(), 0);
  }
}

TEST(PcmDecoder, AdpcmBlockSizeFromContainerOrTable) {
  struct Case {
    const char* fourcc;
    int channels, rate;
    int containerBlock;  // 0: no wave format given
    int expected;
  };
  const Case cases[] = {
      {"IMA4", 2, 44100, 0, 68},     {"PMIW", 1, 22050, 0, 512},
      {"PMIW", 2, 44100, 0, 2048},   {"PMIW", 1, 48000, 0, 1024},
      {"PMMS", 2, 8000, 0, 512},     {"PMMS", 3, 44100, 0, 1024},
      {"PMIW", 2, 44100, 1024, 1024}, {"PMMS", 1, 22050, 256, 256},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.fourcc) + " " + std::to_string(c.containerBlock));
    const StreamInfo s = PcmStream(c.fourcc, c.channels, c.rate, 4);
    std::vector<uint8_t> fmt(20, 0);
    fmt[0] = 0x11;
    fmt[2] = uint8_t(c.channels);
    memcpy(&fmt[4], &c.rate, 4);
    fmt[12] = uint8_t(c.containerBlock & 0xFF);
    fmt[13] = uint8_t(c.containerBlock >> 8);
    fmt[14] = 4;
    WaveExtra extra(fmt);
    CPCMDecoder dec;
    ASSERT_TRUE(dec.Open(&s, c.containerBlock ? &extra.extra : nullptr));
    EXPECT_EQ(dec.BlockSize(), c.expected);
  }
}

TEST(PcmDecoder, EightBitSamplesAreUnsigned) {
  for (const char* fourcc : {"RAW ", "PCM8", "PCM "}) {
    SCOPED_TRACE(fourcc);
    const StreamInfo s = PcmStream(fourcc, 1, 8000, 8);
    CPCMDecoder dec;
    ASSERT_TRUE(dec.Open(&s, nullptr));
    const uint8_t bytes[] = {0x80, 0x00, 0xFF, 0x81};
    dec.PutData(bytes, 4, 0);
    MEDIA_FRAME* f = dec.GetNextFrame();
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(f->audio.nDataSize, 8);
    const int16_t* p = reinterpret_cast<const int16_t*>(f->audio.pData);
    EXPECT_EQ(p[0], 0);
    EXPECT_EQ(p[1], -32768);
    EXPECT_EQ(p[2], 32512);
    EXPECT_EQ(p[3], 256);
    EXPECT_EQ(f->nDuration, 5000);  // 4 samples at 8 kHz, not twice that
  }
}

TEST(PcmDecoder, FramingOfWholeSamplesAndBlocks) {
  {
    const StreamInfo s = PcmStream("PCM ", 2, 48000, 16);
    CPCMDecoder dec;
    ASSERT_TRUE(dec.Open(&s, nullptr));
    std::vector<uint8_t> block(4000, 1);
    dec.PutData(block.data(), 4000, 0);
    MEDIA_FRAME* f = dec.GetNextFrame();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->audio.nDataSize, 4000);
    EXPECT_EQ(dec.GetNextFrame(), nullptr);
  }
  {
    const StreamInfo s = PcmStream("PCM ", 1, 48000, 24);
    CPCMDecoder dec;
    ASSERT_TRUE(dec.Open(&s, nullptr));
    std::vector<uint8_t> block(3001, 1);
    dec.PutData(block.data(), 3001, 0);
    MEDIA_FRAME* f = dec.GetNextFrame();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->audio.nDataSize, 2000);
    EXPECT_EQ(dec.WorkFill(), 1);  // not a whole sample
  }
  {
    const StreamInfo s = PcmStream("IMA4", 2, 44100, 16);
    CPCMDecoder dec;
    ASSERT_TRUE(dec.Open(&s, nullptr));
    std::vector<uint8_t> block(100, 0);
    dec.PutData(block.data(), 100, 0);
    MEDIA_FRAME* f = dec.GetNextFrame();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->audio.nDataSize, 64 * 2 * 2);
    // The other 32 bytes wait for the rest of their block.
    EXPECT_EQ(dec.GetNextFrame(), nullptr);
    dec.PutData(block.data(), 36, -1);
    f = dec.GetNextFrame();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->audio.nDataSize, 64 * 2 * 2);
    EXPECT_EQ(dec.GetNextFrame(), nullptr);
  }
}

TEST(PcmDecoder, TimesWithinAndAcrossBlocks) {
  const StreamInfo s = PcmStream("PCM ", 2, 44100, 16);
  std::vector<uint8_t> bytes(176400, 0);
  auto collect = [](CPCMDecoder& dec) {
    std::vector<MEDIA_FRAME> frames;
    for (MEDIA_FRAME* f = dec.GetNextFrame(); f && frames.size() < 100; f = dec.GetNextFrame())
      frames.push_back(*f);
    return frames;
  };
  {
    // One second in one block: the first frame takes its stamp, the rest
    // follow on from it.
    CPCMDecoder dec;
    ASSERT_TRUE(dec.Open(&s, nullptr));
    dec.PutData(bytes.data(), int(bytes.size()), 0);
    const std::vector<MEDIA_FRAME> frames = collect(dec);
    ASSERT_EQ(frames.size(), 18u);
    EXPECT_EQ(frames[0].llPTS, 0);
    EXPECT_EQ(frames[0].nDuration, 580498);
    for (size_t i = 1; i < frames.size(); ++i)
      EXPECT_EQ(frames[i].llPTS, frames[i - 1].llPTS + frames[i - 1].nDuration) << i;
  }
  {
    // The frame that finishes a block with another queued behind it runs up
    // to that block's stamp.
    CPCMDecoder dec;
    ASSERT_TRUE(dec.Open(&s, nullptr));
    dec.PutData(bytes.data(), 30720, 0);
    dec.PutData(bytes.data(), 10240, 20000000);
    const std::vector<MEDIA_FRAME> frames = collect(dec);
    ASSERT_EQ(frames.size(), 4u);
    EXPECT_EQ(frames[1].llPTS, 580498);
    EXPECT_EQ(frames[2].llPTS, 1160996);
    EXPECT_EQ(frames[2].nDuration, 20000000 - 1160996);
    EXPECT_EQ(frames[3].llPTS, 20000000);
    EXPECT_EQ(frames[3].nDuration, 580498);
  }
}

// DVD LPCM keeps the high 16 bits of 20- and 24-bit samples at the front of
// each group of four, their low bits after them (mono: after each pair).
TEST(PcmDecoder, LpcmDecodesAtTheDepthOfItsStream) {
  struct Case {
    int bits, channels;
    std::vector<uint8_t> group;
  };
  const Case cases[] = {
      {16, 2, {0x12, 0x34, 0xAB, 0xCD, 0x7F, 0xFF, 0x80, 0x00}},
      {20, 2, {0x12, 0x34, 0xAB, 0xCD, 0x7F, 0xFF, 0x80, 0x00, 0x5E, 0xF0}},
      {20, 1, {0x12, 0x34, 0xAB, 0xCD, 0x5E, 0x7F, 0xFF, 0x80, 0x00, 0xF0}},
      {24, 2, {0x12, 0x34, 0xAB, 0xCD, 0x7F, 0xFF, 0x80, 0x00, 0x56, 0xEF, 0xFF, 0x00}},
      {24, 1, {0x12, 0x34, 0xAB, 0xCD, 0x56, 0xEF, 0x7F, 0xFF, 0x80, 0x00, 0xFF, 0x00}},
  };
  const std::vector<int16_t> expected = {0x1234, int16_t(0xABCD), 0x7FFF, int16_t(0x8000)};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.bits) + " bits, " + std::to_string(c.channels) + " channels");
    const StreamInfo s = PcmStream("LPCM", c.channels, 48000, c.bits);
    CPCMDecoder dec;
    ASSERT_TRUE(dec.Open(&s, nullptr));
    // Two groups and three bytes of a third, which wait for the rest.
    std::vector<uint8_t> bytes = c.group;
    bytes.insert(bytes.end(), c.group.begin(), c.group.end());
    bytes.insert(bytes.end(), c.group.begin(), c.group.begin() + 3);
    dec.PutData(bytes.data(), int(bytes.size()), 0);
    MEDIA_FRAME* f = dec.GetNextFrame();
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(f->audio.nDataSize, 16);
    EXPECT_EQ(f->audio.nChannels, c.channels);
    const int16_t* p = reinterpret_cast<const int16_t*>(f->audio.pData);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(p[i], expected[size_t(i % 4)]) << i;
    EXPECT_EQ(f->nDuration, 8 / c.channels * 10000000 / 48000);
    EXPECT_EQ(dec.WorkFill(), 3);
  }
  // Blocks whose header names another format are not taken.
  CPCMDecoder dec;
  const StreamInfo s = PcmStream("LPCM", 2, 44100, 20);
  ASSERT_TRUE(dec.Open(&s, nullptr));
  const uint8_t same[3] = {0x00, 0x61, 0x80}, other[3] = {0x00, 0xE1, 0x80};
  EXPECT_TRUE(dec.AcceptsLpcmHeader(same));
  EXPECT_FALSE(dec.AcceptsLpcmHeader(other));
}

// Blocks that end inside a sample group: every frame still starts at its
// own time, and the durations add up to the samples.
TEST(PcmDecoder, LpcmTimesAcrossBlocksThatSplitGroups) {
  const int rate = 48000;
  const StreamInfo s = PcmStream("LPCM", 2, rate, 20);
  CPCMDecoder dec;
  ASSERT_TRUE(dec.Open(&s, nullptr));
  const int block = 2013;  // 402.6 stereo samples
  const int blocks = 40;
  std::vector<uint8_t> bytes(size_t(block) * blocks, 0x11);
  int64_t total = 0;
  int64_t samples = 0;
  for (int b = 0; b < blocks; ++b) {
    // Stamped at the first whole sample, as a muxer does.
    const int64_t first = (int64_t(b) * block * 8 + 39) / 40;
    dec.PutData(bytes.data() + size_t(b) * block, block, first * 10000000 / rate);
    for (MEDIA_FRAME* f = dec.GetNextFrame(); f; f = dec.GetNextFrame()) {
      EXPECT_NEAR(double(f->llPTS), double(samples) * 1e7 / rate, 1e7 / rate) << b;
      total += f->nDuration;
      samples += f->audio.nDataSize / 4;
    }
  }
  EXPECT_NEAR(double(total), double(samples) * 1e7 / rate, double(blocks));
}

TEST(PcmDecoder, RefusesWhatItCannotDecode) {
  CPCMDecoder dec;
  EXPECT_FALSE(dec.Open(nullptr, nullptr));
  struct Case {
    const char* fourcc;
    int channels, rate, bits;
    bool opens;
  };
  const Case cases[] = {
      {"MP3 ", 2, 44100, 16, false}, {"PCM ", 0, 44100, 16, false}, {"PCM ", 2, 0, 16, false},
      {"raw ", 1, 8000, 8, true},
      // DVD LPCM of a depth, rate or channel count that it cannot carry.
      {"LPCM", 2, 48000, 28, false}, {"LPCM", 2, 22050, 16, false}, {"LPCM", 9, 48000, 16, false},
  };
  for (const Case& c : cases) {
    const StreamInfo s = PcmStream(c.fourcc, c.channels, c.rate, c.bits);
    EXPECT_EQ(dec.Open(&s, nullptr), c.opens) << c.fourcc << " " << c.channels << " " << c.rate;
  }
}

TEST(PcmDecoder, DamagedAdpcmDecodesWithoutOverrun) {
  std::mt19937 rng(99);
  for (const char* fourcc : {"PMIW", "PMMS", "IMA4", "PMI4", "PMI3", "PMYA", "PMG7", "PMCT",
                             "PMSW"}) {
    SCOPED_TRACE(fourcc);
    for (int channels : {1, 2}) {
      const StreamInfo s = PcmStream(fourcc, channels, 22050, 4);
      CPCMDecoder dec;
      // libavcodec's G.726 decodes one channel only.
      if (!dec.Open(&s, nullptr)) {
        EXPECT_EQ(std::string(fourcc) + std::to_string(channels), "PMG72");
        continue;
      }
      std::vector<uint8_t> noise(9000);
      for (auto& b : noise) b = uint8_t(rng());
      const Decoded d = Feed(dec, noise, 777, 0);
      for (int size : d.sizes) EXPECT_GT(size, 0);
    }
  }
}
