// The ADPCM plug-in through its own table: blocks against ffmpeg's coding of
// the same PCM, the block sizes, the revised settings and long calls.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "EncoderPlugin.h"
#include "PortTypes.h"
#include "TestFiles.h"

namespace {

// Loads the plug-in from the application's Encs folder and fetches its table. item stays null when
// the library or its entry point is missing, and SetUp turns that into a failed assertion.
struct Plugin {
  Plugin() {
    handle = dlopen((mvtest::AppDir() + "/Encs/enpAudioPcm.dylib").c_str(), RTLD_NOW);
    if (!handle) return;
    auto get = reinterpret_cast<PFN_ENP_GET_ENCODERS>(dlsym(handle, ENP_GET_ENCODERS_NAME));
    item = get ? get() : nullptr;
  }
  ~Plugin() {
    if (handle) dlclose(handle);
  }
  void* handle = nullptr;
  const ENCODER_ITEM* item = nullptr;
};

// Asks for ADPCM at the given rate and channel count, 16-bit, with video off; every other setting
// stays zero.
EncodeParam Settings(int rate, int channels) {
  EncodeParam p{};
  p.audio.dwFourCC = FourCC("ADPM");
  p.audio.nSampleRate = rate;
  p.audio.nChannels = channels;
  p.audio.nBitsPerSample = 16;
  p.bNoVideo = 1;
  return p;
}

// Wraps caller-owned PCM in an audio frame without copying it; the const_cast is needed because
// the frame's data pointer is not const.
MEDIA_FRAME PcmFrame(const uint8_t* data, size_t bytes) {
  MEDIA_FRAME f{};
  f.nType = MEDIA_FRAME_AUDIO;
  f.audio.pData = const_cast<uint8_t*>(data);
  f.audio.nDataSize = int32_t(bytes);
  f.audio.nBufferSize = int32_t(bytes);
  f.llTimeStamp = f.llPTS = 0;
  return f;
}

struct Coded {
  std::vector<uint8_t> bytes;
  std::vector<int> blockSizes;
};

// Appends one call's output and checks that the sizes in its block list (count at aux[0], then one
// size each) add up to the bytes returned. Calls that returned 0 or less add nothing.
void Collect(Coded& c, int n, const MEDIA_FRAME* out, const int* aux) {
  if (n <= 0) return;
  ASSERT_NE(out, nullptr);
  ASSERT_NE(aux, nullptr);
  c.bytes.insert(c.bytes.end(), out->audio.pData, out->audio.pData + n);
  int sum = 0;
  for (int i = 0; i < aux[0]; ++i) {
    c.blockSizes.push_back(aux[1 + i]);
    sum += aux[1 + i];
  }
  EXPECT_EQ(sum, n);
}

// Feeds the PCM in pieces of the given sizes (repeating), then drains.
Coded EncodeAll(const ENCODER_ITEM* item, void* enc, const std::vector<uint8_t>& pcm,
                const std::vector<size_t>& pieces) {
  // The piece sizes cycle, so with {777, 3, 4097, 1} frames end in the middle of blocks, and some
  // frames hold more than one block's PCM.
  Coded c;
  size_t at = 0, k = 0;
  while (at < pcm.size()) {
    const size_t n = std::min(pieces[k++ % pieces.size()], pcm.size() - at);
    MEDIA_FRAME f = PcmFrame(pcm.data() + at, n);
    MEDIA_FRAME* out = nullptr;
    int* aux = nullptr;
    const int coded = item->Encode(enc, &f, &out, &aux);
    Collect(c, coded, out, aux);
    at += n;
  }
  // Drains until a call returns nothing; this encoder gives its padded last block on the first
  // drain and 0 after that.
  for (;;) {
    MEDIA_FRAME* out = nullptr;
    int* aux = nullptr;
    const int n = item->Encode(enc, nullptr, &out, &aux);
    if (n <= 0) break;
    Collect(c, n, out, aux);
  }
  return c;
}

// The "data" chunk of a WAV file.
std::vector<uint8_t> DataChunk(const std::vector<uint8_t>& wav) {
  // RIFF chunks start after the 12-byte file header. Each chunk has an 8-byte id and size header
  // and is padded to an even length, hence the size & 1.
  size_t at = 12;
  while (at + 8 <= wav.size()) {
    uint32_t size;
    memcpy(&size, wav.data() + at + 4, 4);
    if (memcmp(wav.data() + at, "data", 4) == 0) {
      // A declared size that runs past the end of the file is cut to the bytes present.
      const size_t n = std::min<size_t>(size, wav.size() - at - 8);
      return std::vector<uint8_t>(wav.begin() + long(at + 8), wav.begin() + long(at + 8 + n));
    }
    at += 8 + size + (size & 1);
  }
  return {};
}

class AdpcmTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(plugin.item, nullptr) << "enpAudioPcm.dylib did not load";
    dir = mvtest::MakeTempDir("adpcm");
  }
  void* Create(int rate, int channels) {
    const EncodeParam p = Settings(rate, channels);
    return plugin.item->CreateEncoder(FourCC("ADPM"), &p);
  }
  Plugin plugin;
  std::string dir;
};

TEST_F(AdpcmTest, TableNamesOneAudioEncoder) {
  const ENCODER_ITEM* item = plugin.item;
  EXPECT_EQ(item[0].dwFourCC, FourCC("ADPM"));
  EXPECT_EQ(std::wstring(item[0].szName), L"IMA ADPCM");
  EXPECT_EQ(std::wstring(item[0].szDescription), L"Intel Adpcm Audio Codec");
  EXPECT_EQ(item[0].nType, ENCODER_TYPE_AUDIO);
  EXPECT_EQ(item[0].GetVosData, nullptr);
  EXPECT_EQ(item[1].dwFourCC, 0u);
}

struct MatchCase {
  int rate;
  int channels;
  int samples;
  int blockSize;
};

TEST_F(AdpcmTest, BlocksEqualFfmpegsCoding) {
  const MatchCase cases[] = {
      {22050, 2, 22050, 1024},
      {8000, 1, 1000, 256},
      {8000, 1, 8000, 256},
      {44100, 2, 44100, 2048},
  };
  for (const MatchCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.rate) + " Hz, " + std::to_string(c.channels) + " channels");
    const std::string raw = dir + "/in.raw", wav = dir + "/ref.wav";
    const std::string r = std::to_string(c.rate);
    // Stereo uses a separate expression for each channel, joined by |, and both expressions add
    // noise.
    const std::string expr = c.channels == 2 ? "0.6*sin(440*2*PI*t)+0.1*random(0)|0.4*sin(1250*2*PI*t)"
                                             : "0.7*sin(330*2*PI*t)*sin(3*t)+0.05*random(1)";
    ASSERT_EQ(mvtest::RunProgram({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                                  "aevalsrc=" + expr + ":s=" + r, "-af",
                                  "atrim=end_sample=" + std::to_string(c.samples), "-f", "s16le", raw}),
              0);
    ASSERT_EQ(mvtest::RunProgram({"ffmpeg", "-v", "error", "-y", "-f", "s16le", "-ar", r, "-ac",
                                  std::to_string(c.channels), "-i", raw, "-c:a", "adpcm_ima_wav", "-block_size",
                                  std::to_string(c.blockSize), wav}),
              0);
    const std::vector<uint8_t> pcm = mvtest::ReadFile(raw);
    ASSERT_EQ(pcm.size(), size_t(c.samples) * size_t(c.channels) * 2);
    const std::vector<uint8_t> ref = DataChunk(mvtest::ReadFile(wav));
    ASSERT_FALSE(ref.empty());
    void* enc = Create(c.rate, c.channels);
    ASSERT_NE(enc, nullptr);
    const Coded got = EncodeAll(plugin.item, enc, pcm, {777, 3, 4097, 1});
    plugin.item->DestroyEncoder(enc);
    EXPECT_EQ(got.bytes.size(), ref.size());
    EXPECT_TRUE(got.bytes == ref);
    // Every block, the padded last one included, must have the full size. The count is samples
    // over samples-per-block rounded up: 1000 mono samples with 505 per block make 2 blocks.
    for (int s : got.blockSizes) EXPECT_EQ(s, c.blockSize);
    const int perBlock = (c.blockSize - 4 * c.channels) * 8 / (4 * c.channels) + 1;
    EXPECT_EQ(got.blockSizes.size(), size_t((c.samples + perBlock - 1) / perBlock));
  }
}

struct BlockCase {
  int rate;
  int channels;
  int blockSize;
  int pcmBytes;
};

TEST_F(AdpcmTest, BlockSizesFollowChannelsAndRate) {
  // Each case gives the block size expected for the rate and channel count and one block's PCM
  // bytes, 4*block-14*channels: 4*1024-14 = 4082 for mono at 1024.
  const BlockCase cases[] = {
      {22050, 2, 1024, 4068}, {8000, 1, 256, 1010}, {11025, 2, 512, 2020},
      {44100, 1, 1024, 4082}, {48000, 2, 1024, 4068}, {32000, 1, 1024, 4082},
  };
  for (const BlockCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.rate) + " Hz, " + std::to_string(c.channels) + " channels");
    void* enc = Create(c.rate, c.channels);
    ASSERT_NE(enc, nullptr);
    std::vector<uint8_t> pcm(size_t(c.pcmBytes) + 4 * size_t(c.channels), 0x11);
    MEDIA_FRAME* out = nullptr;
    int* aux = nullptr;
    // Exactly one block held: nothing is coded yet.
    MEDIA_FRAME f = PcmFrame(pcm.data(), size_t(c.pcmBytes));
    EXPECT_EQ(plugin.item->Encode(enc, &f, &out, &aux), 0);
    // One more sample frame completes the first block.
    f = PcmFrame(pcm.data(), size_t(2 * c.channels));
    EXPECT_EQ(plugin.item->Encode(enc, &f, &out, &aux), c.blockSize);
    ASSERT_NE(aux, nullptr);
    EXPECT_EQ(aux[0], 1);
    EXPECT_EQ(aux[1], c.blockSize);
    // The drain codes the held sample frame as a padded block, once.
    EXPECT_EQ(plugin.item->Encode(enc, nullptr, &out, &aux), c.blockSize);
    EXPECT_EQ(plugin.item->Encode(enc, nullptr, &out, &aux), 0);
    plugin.item->DestroyEncoder(enc);
  }
}

TEST_F(AdpcmTest, OneCallCodesMoreThan99Blocks) {
  void* enc = Create(8000, 1);
  ASSERT_NE(enc, nullptr);
  const int blocks = 250;
  // Two extra bytes, one mono sample, push the held PCM past the 250th block's 1010 bytes. All 250
  // blocks are therefore coded in this call rather than left for the drain.
  std::vector<uint8_t> pcm(size_t(blocks) * 1010 + 2);
  for (size_t i = 0; i < pcm.size(); ++i) pcm[i] = uint8_t(i * 7);
  MEDIA_FRAME f = PcmFrame(pcm.data(), pcm.size());
  MEDIA_FRAME* out = nullptr;
  int* aux = nullptr;
  EXPECT_EQ(plugin.item->Encode(enc, &f, &out, &aux), blocks * 256);
  ASSERT_NE(aux, nullptr);
  EXPECT_EQ(aux[0], blocks);
  for (int i = 1; i <= blocks; ++i) EXPECT_EQ(aux[i], 256) << i;
  EXPECT_EQ(out->audio.nDataSize, blocks * 256);
  plugin.item->DestroyEncoder(enc);
}

TEST_F(AdpcmTest, ReviseLimitsRatesAndChannels) {
  struct Case {
    int rate, channels, wantRate, wantChannels;
  };
  // Rates other than 8000, 11025, 22050 and 44100 become 22050, and any channel count but 1 or 2
  // becomes 2.
  const Case cases[] = {{48000, 2, 22050, 2}, {8000, 1, 8000, 1}, {44100, 6, 44100, 2}, {11025, 0, 11025, 2}};
  for (const Case& c : cases) {
    AudioParam a{};
    a.nSampleRate = c.rate;
    a.nChannels = c.channels;
    // Starting from 8 bits and VBR checks that revision overwrites both.
    a.nBitsPerSample = 8;
    a.bVBR = 1;
    ASSERT_EQ(plugin.item->ReviseAudioParam(&a), 1);
    EXPECT_EQ(a.nSampleRate, c.wantRate);
    EXPECT_EQ(a.nChannels, c.wantChannels);
    EXPECT_EQ(a.nBitsPerSample, 16);
    EXPECT_EQ(a.nBitrate, 22050);
    EXPECT_EQ(a.nMaxBitrate, 22050);
    EXPECT_EQ(a.bVBR, 0);
    EXPECT_EQ(a.dwFourCC, FourCC("ADPM"));
  }
  EXPECT_EQ(plugin.item->ReviseAudioParam(nullptr), 0);
}

TEST_F(AdpcmTest, RefusedSettingsAndCalls) {
  // Channel counts outside 1..2 are refused by CreateEncoder itself, whereas revision would have
  // changed them.
  EXPECT_EQ(Create(22050, 3), nullptr);
  EXPECT_EQ(Create(22050, 0), nullptr);
  EncodeParam p = Settings(22050, 2);
  EXPECT_EQ(plugin.item->CreateEncoder(FourCC("AC3 "), &p), nullptr);
  EXPECT_EQ(plugin.item->CreateEncoder(FourCC("ADPM"), nullptr), nullptr);
  p.bNoAudio = 1;
  EXPECT_EQ(plugin.item->CreateEncoder(FourCC("ADPM"), &p), nullptr);
  MEDIA_FRAME f{};
  MEDIA_FRAME* out = nullptr;
  int* aux = nullptr;
  // A null handle gives -1 before the frame is looked at.
  EXPECT_EQ(plugin.item->Encode(nullptr, &f, &out, &aux), -1);
  void* enc = Create(22050, 2);
  ASSERT_NE(enc, nullptr);
  EXPECT_EQ(plugin.item->Encode(enc, &f, &out, &aux), -1);  // no data
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(plugin.item->Encode(enc, nullptr, &out, &aux), 0);  // nothing held
  plugin.item->DestroyEncoder(enc);
  // Destroying a null handle must be harmless, since deleting null does nothing.
  plugin.item->DestroyEncoder(nullptr);
}

}  // namespace
