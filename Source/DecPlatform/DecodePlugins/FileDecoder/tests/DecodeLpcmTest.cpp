// DVD LPCM of every depth in VOB files, through the decode front's audio
// decoder object: the samples against ffmpeg's decode of the same file
// reduced to 16 bits, the frames' format and their summed durations.
#include <cstdlib>

#include "DecodeTestSupport.h"
#include "LpcmFormat.h"
#include "ProbeFields.h"
#include "PsBytes.h"

namespace {

constexpr double kSeconds = 0.6;

struct LpcmCase {
  int bits;
  int channels;
  int rate;
};

std::string Name(const LpcmCase& c) {
  return std::to_string(c.bits) + "bit_" + std::to_string(c.channels) + "ch_" + std::to_string(c.rate);
}

// A sample of the test tone in `bits` bits.
int32_t Tone(size_t frame, int channel, int rate, int bits) {
  const double t = double(frame) / rate;
  const double v = channel == 0 ? 0.5 * std::sin(2 * M_PI * 440 * t) : 0.3 * std::sin(2 * M_PI * 700 * t + 2);
  return int32_t(std::lrint(v * double(1 << (bits - 1))));
}

// 20-bit samples as DVD LPCM stores them: groups of four samples, their high
// 16 bits first and their low 4 bits packed in pairs after them (mono puts
// the pair's byte after every two samples).
pstest::Bytes PackTwentyBit(int channels, int rate, size_t frames) {
  std::vector<int32_t> s;
  for (size_t f = 0; f < frames; ++f)
    for (int c = 0; c < channels; ++c) s.push_back(Tone(f, c, rate, 20));
  pstest::Bytes out;
  auto high = [&](int32_t v) {
    out.push_back(uint8_t(v >> 12));
    out.push_back(uint8_t(v >> 4));
  };
  auto low = [&](int32_t a, int32_t b) { out.push_back(uint8_t((a & 0xF) << 4 | (b & 0xF))); };
  for (size_t i = 0; i + 4 <= s.size(); i += 4) {
    if (channels == 1) {
      high(s[i]), high(s[i + 1]), low(s[i], s[i + 1]);
      high(s[i + 2]), high(s[i + 3]), low(s[i + 2], s[i + 3]);
    } else {
      for (int k = 0; k < 4; ++k) high(s[i + k]);
      low(s[i], s[i + 1]), low(s[i + 2], s[i + 3]);
    }
  }
  return out;
}

// ffmpeg writes LPCM of 16 and 24 bits only: 20-bit video objects are put
// together here, one private stream packet per 2048-byte pack, every packet
// with the three LPCM header bytes and the time of its first whole sample.
// The sample groups run on across packets, as ffmpeg's packets do.
pstest::Bytes TwentyBitVob(int channels, int rate) {
  using namespace pstest;
  const size_t frameBits = size_t(channels) * 20;
  const Bytes samples = PackTwentyBit(channels, rate, size_t(kSeconds * rate));
  const uint8_t header = uint8_t(MakeLpcmFormat({20, rate, channels}));
  constexpr size_t kPayload = 2048 - 14 - 14 - 4 - 3;
  Bytes file;
  for (size_t at = 0; at < samples.size(); at += kPayload) {
    const size_t n = std::min(kPayload, samples.size() - at);
    Bytes payload = {0x00, header, 0x80};
    payload.insert(payload.end(), samples.begin() + long(at), samples.begin() + long(at + n));
    const int64_t frame = int64_t((at * 8 + frameBits - 1) / frameBits);
    const int64_t pts = 45000 + frame * 90000 / rate;
    const size_t rest = kPayload - n;
    Bytes pack = Mpeg2Pack();
    Append(pack, Mpeg2Pes(0xBD, payload, pts, -1, rest < 6 ? int(rest) : 0, {0xA0, 1, 0, 4}));
    if (rest >= 6) Append(pack, Padding(rest));
    Append(file, pack);
  }
  return file;
}

using Lpcm = mvtest::FrontFixture;

struct Decoded {
  std::vector<int16_t> samples;
  int64_t duration = 0;
  bool formatKept = true;  // every frame as the decoder object says
};

Decoded DecodeAll(AudioDecoder* d) {
  Decoded r;
  const xAudioInfo* info = d->GetAudioInfo();
  for (int guard = 0; guard < 100000; ++guard) {
    const MEDIA_FRAME* f = d->GetNextFrame();
    if (!f || f->audio.nDataSize <= 0) break;
    r.formatKept &= f->audio.nChannels == info->nChannels && f->audio.nSampleRate == info->nSampleRate &&
                    f->audio.nBitsPerSample == 16;
    const int16_t* p = reinterpret_cast<const int16_t*>(f->audio.pData);
    r.samples.insert(r.samples.end(), p, p + f->audio.nDataSize / 2);
    r.duration += f->nDuration;
  }
  return r;
}

}  // namespace

TEST_F(Lpcm, EveryDepthDecodesLikeFfmpegReducedToSixteenBits) {
  MV_NEED_PLUGINS("Spliters/dmpProgramStream", "Decoders/avpAudioPcm");
  const LpcmCase cases[] = {
      {16, 1, 48000}, {16, 2, 48000}, {16, 1, 96000}, {16, 2, 96000}, {20, 1, 48000}, {20, 2, 48000},
      {20, 1, 96000}, {20, 2, 96000}, {24, 1, 48000}, {24, 2, 48000}, {24, 1, 96000}, {24, 2, 96000},
  };
  // ffmpeg makes the 16- and 24-bit files in one run, as VOB and as DVD
  // files (with navigation packs).
  std::vector<std::string> paths;
  std::vector<std::string> args;
  int inputs = 0;
  for (const LpcmCase& c : cases) {
    paths.push_back(dir + "/" + Name(c) + ".vob");
    if (c.bits == 20) {
      ASSERT_TRUE(mvtest::WriteFile(paths.back(), TwentyBitVob(c.channels, c.rate)));
      continue;
    }
    const std::string tone = c.channels == 1 ? "aevalsrc=0.5*sin(2*PI*440*t)"
                                             : "aevalsrc=0.5*sin(2*PI*440*t)|0.3*sin(2*PI*700*t+2)";
    args.insert(args.end(), {"-f", "lavfi", "-i", tone + ":s=" + std::to_string(c.rate) + ":d=" +
                                                      std::to_string(kSeconds)});
    args.insert(args.end(), {"-map", std::to_string(inputs++) + ":a", "-c:a", "pcm_dvd"});
    args.insert(args.end(), {"-sample_fmt", c.bits == 24 ? "s32" : "s16"});
    args.insert(args.end(), {"-f", c.channels == 1 ? "vob" : "dvd", paths.back()});
  }
  ASSERT_EQ(mvtest::Ffmpeg(args), 0);
  const std::vector<std::vector<int16_t>> refs = mvtest::FfmpegDecodeS16(paths, {"-c:a", "pcm_s16le"});

  for (size_t k = 0; k < std::size(cases); ++k) {
    const LpcmCase& c = cases[k];
    SCOPED_TRACE(Name(c));
    const std::vector<int16_t>& ref = refs[k];
    ASSERT_EQ(ref.size(), size_t(kSeconds * c.rate) * size_t(c.channels));
    const std::wstring wpath = mvtest::WidePath(paths[k]);
    AudioDecoder* d = front.ADInit(wpath.c_str(), nullptr, nullptr, 0);
    ASSERT_NE(d, nullptr);
    ASSERT_NE(d->GetAudioInfo(), nullptr);
    EXPECT_EQ(d->GetAudioInfo()->nSampleRate, c.rate);
    EXPECT_EQ(d->GetAudioInfo()->nChannels, c.channels);
    EXPECT_EQ(d->GetAudioInfo()->nBitsPerSample, 16);
    // The stream record gives the 16-bit samples handed out, not the coded depth.
    ASSERT_NE(d->GetStreamInfo(), nullptr);
    EXPECT_EQ(d->GetStreamInfo()->audioInfo.nBitsPerSample, 16);

    const Decoded got = DecodeAll(d);
    EXPECT_TRUE(got.formatKept);
    ASSERT_EQ(got.samples.size(), ref.size());
    size_t worst = 0;
    for (size_t i = 0; i < ref.size(); ++i)
      worst = std::max<size_t>(worst, size_t(std::abs(got.samples[i] - ref[i])));
    EXPECT_LE(worst, 1u);
    // Not noise that both read alike: the tone itself.
    std::vector<int16_t> tone;
    for (size_t i = 0; i < ref.size(); ++i)
      tone.push_back(int16_t(Tone(i / size_t(c.channels), int(i % size_t(c.channels)), c.rate, 16)));
    EXPECT_GT(mvtest::SnrDb(tone, got.samples), 40.0);

    // The frames last as long as their samples, and as long as ffprobe says
    // the stream lasts (to the muxer's time-stamp steps).
    const double seconds = double(ref.size() / size_t(c.channels)) / c.rate;
    EXPECT_NEAR(double(got.duration) / 1e7, seconds, 0.001);
    EXPECT_NEAR(d->GetOffset(), seconds, 0.001);
    const auto probe = mvtest::ProbeFields(paths[k], "a:0", "stream=duration");
    ASSERT_TRUE(probe.count("duration"));
    EXPECT_NEAR(double(got.duration) / 1e7, std::stod(probe.at("duration")), 0.01);
    front.ADRelease(d);
  }
}

// A depth that LPCM cannot carry is refused, not read as 16-bit noise.
TEST_F(Lpcm, ReservedQuantizationIsNotDecoded) {
  MV_NEED_PLUGINS("Spliters/dmpProgramStream", "Decoders/avpAudioPcm");
  using namespace pstest;
  Bytes file;
  for (int i = 0; i < 20; ++i) {
    Bytes payload = {0x00, 0xC1, 0x80};  // quantization 3, 48 kHz stereo
    Append(payload, Pattern(1960, uint8_t(i)));
    Append(file, Pack({Mpeg2Pes(0xBD, payload, 45000 + i * 1800, -1, 0, {0xA0, 1, 0, 4})}));
  }
  const std::string path = dir + "/reserved.vob";
  ASSERT_TRUE(mvtest::WriteFile(path, file));
  const std::wstring wpath = mvtest::WidePath(path);
  AudioDecoder* d = front.ADInit(wpath.c_str(), nullptr, nullptr, 0);
  if (d) {
    // Whatever opens must not hand out the bytes as samples.
    const Decoded got = DecodeAll(d);
    EXPECT_TRUE(got.samples.empty());
    front.ADRelease(d);
  }
}
