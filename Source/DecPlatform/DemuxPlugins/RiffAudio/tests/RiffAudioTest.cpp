/*
 * Tests the WAV demux plug-in through the host adapter, on WAV files written either by ffmpeg or
 * byte by byte with Chunk, Fmt, Riff and Samples. The checks cover the media record, the delivered
 * blocks, their time stamps and seeks, compared with what ffprobe reports and what ffmpeg's stream
 * copy extracts. RiffAudioTest gives each test a private application folder holding only this
 * plug-in and brackets the test with AVInitDemuxAdapter and AVUninitDemuxAdapter. RiffAudioCodings
 * instead points at the real application folder, so the PCM decoder plug-in can decode A-law,
 * mu-law and ADPCM through both hosts.
 */
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "AudioCompare.h"
#include "DemuxHost.h"
#include "HostDecode.h"
#include "LittleEndianBytes.h"
#include "PortTypes.h"
#include "ProbeFields.h"
#include "TestFiles.h"

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

namespace {

using mvtest::Put16;
using mvtest::Put32;
using mvtest::PutId;
using mvtest::Wide;

// Builds one RIFF chunk: id, 32-bit little-endian size, body, then a pad byte when the body length
// is odd. A non-negative size replaces only the stored size field, so a test can announce
// 0xFFFFFFF0 or 0xFFFFFFFF while the real body still follows.
Bytes Chunk(const char* id, const Bytes& body, int64_t size = -1) {
  Bytes b;
  PutId(b, id);
  Put32(b, size < 0 ? uint32_t(body.size()) : uint32_t(size));
  b.insert(b.end(), body.begin(), body.end());
  // The pad depends on the true body length, not on the announced size, so the chunk after it
  // still starts on an even offset.
  if (body.size() % 2) b.push_back(0);
  return b;
}
// A 16-byte PCM fmt body: tag 1, channels, rate, byte rate, block align, bits. For example, Fmt(1,
// 8000, 16) stores a byte rate of 16000 and a block align of 2. The product is taken in 64 bits so
// large test values are not cut before the division.
Bytes Fmt(uint32_t channels, uint32_t rate, uint32_t bits) {
  Bytes b;
  Put16(b, 1);
  Put16(b, channels);
  Put32(b, rate);
  Put32(b, uint32_t(uint64_t(rate) * channels * bits / 8));
  Put16(b, channels * bits / 8);
  Put16(b, bits);
  return b;
}
// The RIFF size counts the "WAVE" id plus every chunk. With a 24-byte fmt chunk after the 12-byte
// RIFF header, the data chunk header sits at 36 and the samples at 44, which is what the cut()
// offsets below depend on.
Bytes Riff(const std::vector<Bytes>& chunks) {
  Bytes body;
  PutId(body, "WAVE");
  for (const Bytes& c : chunks) body.insert(body.end(), c.begin(), c.end());
  Bytes b;
  PutId(b, "RIFF");
  Put32(b, uint32_t(body.size()));
  b.insert(b.end(), body.begin(), body.end());
  return b;
}
Bytes Samples(size_t n) {
  Bytes b(n);
  // Adding i >> 8 shifts each 256-byte run of the i * 7 pattern by one, so a block delivered from
  // a wrong offset does not match by chance.
  for (size_t i = 0; i < n; ++i) b[i] = uint8_t(i * 7 + (i >> 8));
  return b;
}

// The body of the first "fmt " chunk, found by walking the chunks.
Bytes FmtChunkOf(const Bytes& file) {
  // Starts past the 12-byte RIFF header and "WAVE" id. The walk is capped at 64 chunks, and an
  // empty result means no complete fmt chunk was found.
  size_t at = 12;
  for (int i = 0; i < 64 && at + 8 <= file.size(); ++i) {
    const uint32_t size = uint32_t(file[at + 4]) | uint32_t(file[at + 5]) << 8 |
                          uint32_t(file[at + 6]) << 16 | uint32_t(file[at + 7]) << 24;
    if (memcmp(&file[at], "fmt ", 4) == 0 && at + 8 + size <= file.size())
      return Bytes(file.begin() + at + 8, file.begin() + at + 8 + size);
    // Steps over the 8-byte chunk header, the body, and the pad byte that follows an odd size.
    at += 8 + size + (size & 1);
  }
  return {};
}

// starts holds each block's offset within the delivered data; the tests derive the expected time
// stamp of each block from it.
struct Delivered {
  Bytes payload;
  std::vector<int64_t> starts;  // data offset of each block
  std::vector<int64_t> times;
};

// An application folder holding only the WAV plug-in, so that probing by
// content meets no other format.
class RiffAudioTest : public testing::Test {
 protected:
  // Only the WAV plug-in is copied into a fresh folder, and MORVANTA_APP_DIR must name that folder
  // before AVInitDemuxAdapter runs so the adapter loads from it.
  void SetUp() override {
    m_app = mvtest::MakeTempDir("app");
    fs::create_directories(m_app + "/Spliters");
    m_plugin = m_app + "/Spliters/dmpRiffAudio.dylib";
    fs::copy_file(mvtest::AppDir() + "/Spliters/dmpRiffAudio.dylib", m_plugin);
    setenv("MORVANTA_APP_DIR", m_app.c_str(), 1);
    // A return value of 1 means the adapter loaded; the other tests depend on this.
    ASSERT_EQ(AVInitDemuxAdapter(), 1);
    m_dir = mvtest::MakeTempDir("media");
  }
  // Each SetUp is paired with an uninit, so every test starts with a freshly loaded adapter.
  void TearDown() override { AVUninitDemuxAdapter(); }

  // A WAV file from ffmpeg's test source.
  std::string Ffmpeg(const std::string& name, const std::string& source,
                     const std::vector<std::string>& args) {
    const std::string path = m_dir + "/" + name;
    std::vector<std::string> argv = {"-f", "lavfi", "-i", source};
    argv.insert(argv.end(), args.begin(), args.end());
    argv.push_back(path);
    // EXPECT rather than ASSERT: the path is returned even on failure, and the failure shows up
    // later when the file is read.
    EXPECT_EQ(mvtest::Ffmpeg(argv), 0) << name;
    return path;
  }

  // Probes only the first audio stream ("a:0") for the fields the tests compare against.
  static std::map<std::string, std::string> Probe(const std::string& path) {
    return mvtest::ProbeFields(path, "a:0",
                               "stream=codec_name,sample_rate,channels,bits_per_sample,duration");
  }

  // The data chunk's bytes as ffmpeg copies them out.
  Bytes RawData(const std::string& path, const std::string& codec) {
    const std::string out = path + ".raw";
    // codec.substr(4) drops the "pcm_" prefix to name ffmpeg's raw muxer, so "pcm_s16le" writes
    // format "s16le". The caller must pass a codec name that starts with "pcm_".
    EXPECT_EQ(mvtest::RunProgram({"ffmpeg", "-nostdin", "-y", "-loglevel", "error", "-i", path,
                                  "-c", "copy", "-f", codec.substr(4), out}),
              0);
    return mvtest::ReadFile(out);
  }

  std::string Write(const std::string& name, const Bytes& bytes) {
    const std::string path = m_dir + "/" + name;
    mvtest::WriteFile(path, bytes);
    return path;
  }

  // Reads up to limit blocks. Each block's start offset is the running total of earlier payload
  // sizes.
  static Delivered ReadAll(DEMUX_HANDLE h, int limit = 1 << 20) {
    Delivered d;
    MEDIA_BLOCK* block = AVDemuxCreateBlock(MEDIA_BLOCK_AUDIO, AVDemuxGetMaxBlockSize(h));
    int64_t at = 0;
    for (int i = 0; i < limit && AVDemuxGetBlock(h, block, STREAM_GET_NEXT) == 1; ++i) {
      const int n = block->nDataEnd - block->nDataOffset;
      d.payload.insert(d.payload.end(), block->pBuffer + block->nDataOffset,
                       block->pBuffer + block->nDataEnd);
      d.starts.push_back(at);
      d.times.push_back(block->llPTS);
      // Audio blocks carry no reordering, so the decode stamp must equal the presentation stamp.
      EXPECT_EQ(block->llPTS, block->llDTS);
      at += n;
      // nDataEnd goes back to the full block size before the next call, because the last call left
      // it at the end of that block's payload.
      block->nDataEnd = AVDemuxGetMaxBlockSize(h);
    }
    AVDemuxDestroyBlock(block);
    return d;
  }

  // The first block after seeking to target.
  static Bytes FirstBlockAfterSeek(DEMUX_HANDLE h, int64_t target, int flag, int64_t* time) {
    // The seek reports the requested time even when it lands elsewhere, including before the start
    // or past the end.
    EXPECT_EQ(AVDemuxSeek(h, target, flag, 1), target);  // the target comes back
    MEDIA_BLOCK* block = AVDemuxCreateBlock(MEDIA_BLOCK_AUDIO, AVDemuxGetMaxBlockSize(h));
    Bytes out;
    *time = -2;
    // When no block follows the seek, out stays empty and *time stays at -2, so a caller can tell
    // "no block" from a stamp of 0.
    if (AVDemuxGetBlock(h, block, STREAM_GET_NEXT) == 1) {
      out.assign(block->pBuffer + block->nDataOffset, block->pBuffer + block->nDataEnd);
      *time = block->llPTS;
    }
    AVDemuxDestroyBlock(block);
    return out;
  }

  std::string m_app, m_plugin, m_dir;
};

// Real ffmpeg files, with and without the LIST metadata chunk ffmpeg adds, must be described and
// delivered exactly as ffprobe and a raw copy see them.
TEST_F(RiffAudioTest, FfmpegFilesAreDescribedAndDeliveredAsFfprobeSeesThem) {
  struct Case {
    const char* name;
    const char* source;
    std::vector<std::string> args;
    // For the marker cases, finding the marker proves the file really has an extra chunk before
    // the data, so the chunk walk is exercised.
    const char* marker;  // what the fixture must hold to show the fault
  };
  const Case cases[] = {
      {"list.wav", "sine=frequency=440:sample_rate=44100:duration=1.3", {"-c:a", "pcm_s16le"},
       "LIST"},
      {"plain.wav",
       "sine=frequency=440:sample_rate=44100:duration=1.3",
       {"-fflags", "+bitexact", "-map_metadata", "-1", "-c:a", "pcm_s16le"},
       nullptr},
      {"s24.wav", "sine=frequency=300:sample_rate=48000:duration=1.6",
       {"-ac", "2", "-c:a", "pcm_s24le"}, "LIST"},
      {"six.wav", "sine=frequency=500:sample_rate=22050:duration=2.2",
       {"-ac", "6", "-c:a", "pcm_s16le"}, "LIST"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = Ffmpeg(c.name, c.source, c.args);
    const Bytes file = mvtest::ReadFile(path);
    auto probe = Probe(path);
    const Bytes raw = RawData(path, probe["codec_name"]);
    ASSERT_FALSE(raw.empty());
    // Only the first 128 bytes are searched, which is where the header chunks sit.
    if (c.marker)
      ASSERT_NE(std::string(file.begin(), file.begin() + 128).find(c.marker), std::string::npos);
    else
      ASSERT_EQ(file.size(), raw.size() + 44);  // the plain header

    MEDIA_FILE_INFO* info = AVGetMediaInfo(Wide(path).c_str());
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->dwFourCC, FourCC("WAV "));
    ASSERT_EQ(info->nProgramCount, 1);
    const ProgramInfo& program = info->pPrograms[0];
    EXPECT_EQ(program.nVideoCount, 0);
    ASSERT_EQ(program.nAudioCount, 1);
    EXPECT_EQ(program.dwAudioID, 1u);
    const StreamInfo& s = program.pAudioStreams[0];
    EXPECT_EQ(s.dwFourCC, FourCC("PCM "));
    EXPECT_EQ(s.audioInfo.nSampleRate, std::stoi(probe["sample_rate"]));
    EXPECT_EQ(s.audioInfo.nChannels, std::stoi(probe["channels"]));
    EXPECT_EQ(s.audioInfo.nBitsPerSample, std::stoi(probe["bits_per_sample"]));
    // For example, 16-bit mono at 44100 Hz gives 88200 bytes a second and a bit rate of 705600.
    const int byteRate = s.audioInfo.nSampleRate * s.audioInfo.nChannels *
                         s.audioInfo.nBitsPerSample / 8;
    EXPECT_EQ(s.audioInfo.nBytesPerSecond, byteRate);
    EXPECT_EQ(s.nBitrate, byteRate * 8);
    // Whole seconds of what ffprobe reports.
    const double seconds = std::floor(std::stod(probe["duration"]));
    EXPECT_EQ(info->dDuration, seconds);
    EXPECT_EQ(s.dDuration, seconds);
    EXPECT_EQ(s.audioInfo.dDuration, seconds);
    AVReleaseMediaInfo(info);

    DEMUX_HANDLE h = AVDemuxFileCreate(Wide(path).c_str(), 0, 0, nullptr);
    ASSERT_NE(h, nullptr);
    // Blocks are at most 2048 bytes. PCM has no stream 2, so it has no extra data there either.
    EXPECT_EQ(AVDemuxGetMaxBlockSize(h), 2048);
    EXPECT_EQ(AVDemuxGetExtraData(h, 2), nullptr);
    const Delivered d = ReadAll(h);
    EXPECT_TRUE(d.payload == raw) << d.payload.size() << " bytes delivered, " << raw.size()
                                  << " in the data chunk";
    for (size_t i = 0; i < d.times.size(); ++i)
      ASSERT_EQ(d.times[i], d.starts[i] * 1000 / byteRate * 10000) << "block " << i;
    AVDemuxDestroy(h);
  }
}

// Checks block stamps and seek landings against the byte rate: seeks round up to a whole sample
// frame, clamp to the start, and run past the end.
TEST_F(RiffAudioTest, BlocksAndSeeksLandWhereTheByteRateSays) {
  // 16-bit stereo 44100 Hz: 176400 bytes a second.
  const std::string stereo = Ffmpeg("stereo.wav", "sine=sample_rate=44100:duration=2",
                                    {"-ac", "2", "-c:a", "pcm_s16le"});
  const Bytes sraw = RawData(stereo, "pcm_s16le");
  DEMUX_HANDLE h = AVDemuxFileCreate(Wide(stereo).c_str(), FourCC("WAV "), 0, nullptr);
  ASSERT_NE(h, nullptr);
  // Two blocks are enough: the second one, at 2048 bytes, gives 2048000 / 176400 = 11 ms.
  const Delivered d = ReadAll(h, 2);
  ASSERT_EQ(d.times.size(), 2u);
  EXPECT_EQ(d.times[0], 0);
  EXPECT_EQ(d.times[1], 110000);  // 11.6 ms, in whole milliseconds
  int64_t time = 0;
  // One second in 100-ns units (10000000) is data byte 176400 at this byte rate.
  EXPECT_EQ(FirstBlockAfterSeek(h, 10000000, 0, &time),
            Bytes(sraw.begin() + 176400, sraw.begin() + 176400 + 2048));
  EXPECT_EQ(time, 10000000);
  // 114 x 176400 / 10^7 = 2.01 bytes: the next whole stereo sample is at 4.
  EXPECT_EQ(FirstBlockAfterSeek(h, 114, 0, &time), Bytes(sraw.begin() + 4, sraw.begin() + 2052));
  // Before the start: the start. A block-index rewind works the same way.
  EXPECT_EQ(FirstBlockAfterSeek(h, -50000000, 0, &time), Bytes(sraw.begin(), sraw.begin() + 2048));
  EXPECT_EQ(time, 0);
  EXPECT_EQ(FirstBlockAfterSeek(h, 0, 4, &time), Bytes(sraw.begin(), sraw.begin() + 2048));
  AVDemuxDestroy(h);

  // 16-bit mono 44100 Hz: 1.5 s is data byte 1.5 x 2 x 44100.
  const std::string mono =
      Ffmpeg("mono.wav", "sine=sample_rate=44100:duration=2", {"-c:a", "pcm_s16le"});
  const Bytes mraw = RawData(mono, "pcm_s16le");
  h = AVDemuxFileCreate(Wide(mono).c_str(), FourCC("WAV "), 0, nullptr);
  ASSERT_NE(h, nullptr);
  // Flag 1 must land the same way flag 0 does.
  EXPECT_EQ(FirstBlockAfterSeek(h, 15000000, 1, &time),
            Bytes(mraw.begin() + 132300, mraw.begin() + 132300 + 2048));
  EXPECT_EQ(time, 15000000);
  // 113493 x 88200 / 10^7 = 1001.008 bytes: odd, so one byte later.
  EXPECT_EQ(FirstBlockAfterSeek(h, 113493, 0, &time),
            Bytes(mraw.begin() + 1002, mraw.begin() + 1002 + 2048));
  // Past the end: at the data size, nothing more to deliver.
  EXPECT_TRUE(FirstBlockAfterSeek(h, 1000000000, 0, &time).empty());
  // And reading goes on after a later seek.
  EXPECT_EQ(FirstBlockAfterSeek(h, 0, 0, &time), Bytes(mraw.begin(), mraw.begin() + 2048));
  AVDemuxDestroy(h);
}

// The WAV plug-in must accept a file whatever its extension: upper-case ".WAV", ".bin", or none at
// all. A ".wav" file that is not RIFF must be refused.
TEST_F(RiffAudioTest, FilesAreProbedByExtensionThenByContent) {
  const std::string wav =
      Ffmpeg("probe.wav", "sine=sample_rate=8000:duration=1", {"-c:a", "pcm_s16le"});
  const Bytes bytes = mvtest::ReadFile(wav);
  const std::string upper = Write("PROBE.WAV", bytes);
  const std::string other = Write("probe.bin", bytes);
  Write("probe", bytes);
  const std::string notWav = Write("fake.wav", Bytes(4096, 0x55));
  // The working directory is changed so that the bare relative name "probe" resolves to the file
  // just written.
  ASSERT_EQ(chdir(m_dir.c_str()), 0);
  for (const std::wstring& path : {Wide(upper), Wide(other), std::wstring(L"probe")}) {
    MEDIA_FILE_INFO* info = AVGetMediaInfo(path.c_str());
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->dwFourCC, FourCC("WAV "));
    AVReleaseMediaInfo(info);
    DEMUX_HANDLE h = AVDemuxFileCreate(path.c_str(), 0, 0, nullptr);
    EXPECT_NE(h, nullptr);
    AVDemuxDestroy(h);
  }
  EXPECT_EQ(AVGetMediaInfo(Wide(notWav).c_str()), nullptr);
  // Even when the caller forces the WAV FourCC, content that is not RIFF must not open.
  EXPECT_EQ(AVDemuxFileCreate(Wide(notWav).c_str(), FourCC("WAV "), 0, nullptr), nullptr);
}

// Each case is a header cut or bent one way. The test expects either a clear refusal from both
// entry points, or acceptance with exactly the sample bytes the file holds.
TEST_F(RiffAudioTest, DamagedAndUnusualHeadersGiveClearResults) {
  const Bytes data = Samples(5000);
  const Bytes fmt = Fmt(1, 8000, 16);
  const Bytes good = Riff({Chunk("fmt ", fmt), Chunk("data", data)});
  auto cut = [&](size_t n) { return Bytes(good.begin(), good.begin() + n); };
  Bytes zeroFmtByte = good;
  // Byte 15 is the last byte of the "fmt " id, which starts at 12. The case with this id must
  // still be accepted.
  zeroFmtByte[15] = 0;
  Bytes hugeRate = Riff({Chunk("fmt ", Fmt(65535, 0xFFFFFFFF, 65535)), Chunk("data", data)});
  // 3000 empty chunks between fmt and data: the test expects this file to be refused, not walked
  // to its end.
  std::vector<Bytes> manyChunks(3000, Chunk("junk", {}));
  manyChunks.insert(manyChunks.begin(), Chunk("fmt ", fmt));
  manyChunks.push_back(Chunk("data", data));

  struct Case {
    const char* name;
    Bytes file;
    bool ok;
    Bytes samples;  // what the blocks deliver when ok
  };
  const Bytes none;
  // The cut sizes follow the layout: 12 is the RIFF header alone, 16 adds the fmt id, 30 falls
  // inside the fmt body that ends at 36, 40 ends inside the data chunk header, and 44 has the
  // header but no samples.
  const Case cases[] = {
      {"header only", cut(12), false, none},
      {"fmt id only", cut(16), false, none},
      {"fmt cut short", cut(30), false, none},
      {"data header cut", cut(40), false, none},
      {"no sample bytes", cut(44), true, none},
      {"samples cut short", cut(44 + 1001), true, Bytes(data.begin(), data.begin() + 1001)},
      {"fmt too short", Riff({Chunk("fmt ", Bytes(fmt.begin(), fmt.begin() + 8)),
                              Chunk("data", data)}), false, none},
      {"fmt size past the end", Riff({Chunk("fmt ", fmt, 0xFFFFFFF0), Chunk("data", data)}),
       false, none},
      {"no channels", Riff({Chunk("fmt ", Fmt(0, 8000, 16)), Chunk("data", data)}), false, none},
      {"no rate", Riff({Chunk("fmt ", Fmt(1, 0, 16)), Chunk("data", data)}), false, none},
      {"no bits", Riff({Chunk("fmt ", Fmt(1, 8000, 0)), Chunk("data", data)}), false, none},
      {"byte rate out of range", hugeRate, false, none},
      {"no data chunk", Riff({Chunk("fmt ", fmt), Chunk("dat!", data)}), false, none},
      {"data before fmt", Riff({Chunk("data", data), Chunk("fmt ", fmt)}), false, none},
      {"endless chunk list", Riff(manyChunks), false, none},
      {"not RIFF", Bytes(good.begin() + 4, good.end()), false, none},
      // Accepted forms.
      {"fmt id with a zero byte", zeroFmtByte, true, data},
      {"fact chunk", Riff({Chunk("fmt ", fmt), Chunk("fact", Bytes(4, 1)), Chunk("data", data)}),
       true, data},
      {"odd LIST chunk padded", Riff({Chunk("fmt ", fmt), Chunk("LIST", Bytes(7, 'x')),
                                      Chunk("data", data)}), true, data},
      {"chunk after the data", Riff({Chunk("fmt ", fmt), Chunk("data", data),
                                     Chunk("id3 ", Bytes(100, 'T'))}), true, data},
      {"unknown data size", Riff({Chunk("fmt ", fmt), Chunk("data", data, 0xFFFFFFFF)}), true,
       data},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case overwrites the same file name, so each one is checked in isolation.
    const std::string path = Write("damaged.wav", c.file);
    MEDIA_FILE_INFO* info = AVGetMediaInfo(Wide(path).c_str());
    EXPECT_EQ(info != nullptr, c.ok);
    if (info) {
      // At 16000 bytes a second, every sample set here is under one second, so each accepted case
      // expects a duration of 0.
      EXPECT_EQ(info->dDuration, double(c.samples.size() / 16000));
      AVReleaseMediaInfo(info);
    }
    DEMUX_HANDLE h = AVDemuxFileCreate(Wide(path).c_str(), FourCC("WAV "), 0, nullptr);
    EXPECT_EQ(h != nullptr, c.ok);
    if (h) {
      EXPECT_TRUE(ReadAll(h).payload == c.samples);
      AVDemuxDestroy(h);
    }
  }
}

// The format tag, or an extensible header's sub-format, picks the stream FourCC. Every case still
// hands the fmt chunk to the decoder as stored.
TEST_F(RiffAudioTest, TheFormatTagChoosesTheFourCC) {
  // The extensible form names its coding by the sub-format GUID's first two
  // bytes.
  auto extensible = [](uint16_t subFormat, size_t extension) {
    Bytes b = Fmt(1, 8000, 8);
    // 0xFFFE is the extensible format tag, so the coding has to come from the sub-format.
    b[0] = 0xFE;
    b[1] = 0xFF;
    Put16(b, uint32_t(extension));
    Put16(b, 8);  // valid bits
    Put32(b, 4);  // channel mask
    Put16(b, subFormat);
    const uint8_t rest[] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00,
                            0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
    b.insert(b.end(), rest, rest + sizeof(rest));
    // The body is cut or padded to 18 + extension bytes. With an extension of 22 the full
    // sub-format is there. With 6, only the valid-bits and channel-mask fields survive, so there
    // is no sub-format and the result falls back to "PCM ".
    b.resize(18 + extension);
    return b;
  };
  auto tagged = [](uint16_t tag) {
    Bytes b = Fmt(1, 8000, 8);
    b[0] = uint8_t(tag);
    b[1] = uint8_t(tag >> 8);
    return b;
  };
  struct Case {
    const char* name;
    Bytes fmt;
    uint32_t fourcc;
  };
  const Case cases[] = {
      {"PCM", tagged(1), FourCC("PCM ")},
      {"A-law", tagged(6), FourCC("PCMA")},
      {"mu-law", tagged(7), FourCC("PCMM")},
      {"float: no entry of its own", tagged(3), FourCC("PCM ")},
      {"unknown tag", tagged(0x1234), FourCC("PCM ")},
      {"extensible A-law", extensible(6, 22), FourCC("PCMA")},
      {"extensible mu-law", extensible(7, 22), FourCC("PCMM")},
      {"extensible PCM", extensible(1, 22), FourCC("PCM ")},
      {"extensible without its GUID", extensible(6, 6), FourCC("PCM ")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path =
        Write("tag.wav", Riff({Chunk("fmt ", c.fmt), Chunk("data", Samples(3000))}));
    MEDIA_FILE_INFO* info = AVGetMediaInfo(Wide(path).c_str());
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->pPrograms[0].pAudioStreams[0].dwFourCC, c.fourcc);
    // The codec name is the same for every coding; only the FourCC tells them apart.
    EXPECT_STREQ(info->pPrograms[0].pAudioStreams[0].szCodecName, L"PCM Audio Data");
    AVReleaseMediaInfo(info);
    DEMUX_HANDLE h = AVDemuxFileCreate(Wide(path).c_str(), FourCC("WAV "), 0, nullptr);
    ASSERT_NE(h, nullptr);
    EXTRA_DATA* extra = AVDemuxGetExtraData(h, 1);
    ASSERT_NE(extra, nullptr);
    // Extra data slot 0 must be the fmt body byte for byte, including the extension and any
    // unknown tag.
    EXPECT_EQ(Bytes(extra->pData[0], extra->pData[0] + extra->nSize[0]), c.fmt);
    AVDemuxReleaseExtraData(extra);
    EXPECT_TRUE(ReadAll(h).payload == Samples(3000));
    AVDemuxDestroy(h);
  }
}

TEST_F(RiffAudioTest, DurationIsWholeSeconds) {
  // 1000001 bytes at 100000 bytes a second (50000 Hz, 16-bit mono).
  const Bytes file = Riff({Chunk("fmt ", Fmt(1, 50000, 16)), Chunk("data", Samples(1000001))});
  MEDIA_FILE_INFO* info = AVGetMediaInfo(Wide(Write("ten.wav", file)).c_str());
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->dDuration, 10.0);
  EXPECT_EQ(info->pPrograms[0].nBitrate, 800000);
  AVReleaseMediaInfo(info);
}

TEST_F(RiffAudioTest, PluginEntryPoints) {
  // RTLD_NOLOAD only finds the library because SetUp's adapter init already loaded it from the
  // private folder.
  void* lib = dlopen(m_plugin.c_str(), RTLD_LAZY | RTLD_NOLOAD);
  ASSERT_NE(lib, nullptr);
  auto w = reinterpret_cast<uint16_t (*)(const unsigned char*)>(dlsym(lib, "WGetLEData"));
  auto dw = reinterpret_cast<uint32_t (*)(const unsigned char*)>(dlsym(lib, "DWGetLEData"));
  auto maxSize = reinterpret_cast<PFN_DEMUX_GET_MAX_BLOCK_SIZE>(dlsym(lib, "DemuxGetMaxBlockSize"));
  auto getBlock = reinterpret_cast<PFN_DEMUX_GET_BLOCK>(dlsym(lib, "DemuxGetBlock"));
  auto seek = reinterpret_cast<PFN_DEMUX_SEEK>(dlsym(lib, "DemuxSeek"));
  auto destroy = reinterpret_cast<PFN_DEMUX_DESTROY>(dlsym(lib, "DemuxDestroy"));
  auto create = reinterpret_cast<PFN_DEMUX_CREATE>(dlsym(lib, "DemuxCreate"));
  auto fileInfo = reinterpret_cast<PFN_GET_FILE_INFO>(dlsym(lib, "GetFileInfo"));
  ASSERT_TRUE(w && dw && maxSize && getBlock && seek && destroy && create && fileInfo);
  const unsigned char bytes[] = {0x34, 0x12, 0x78, 0x56};
  EXPECT_EQ(w(bytes), 0x1234);
  EXPECT_EQ(dw(bytes), 0x56781234u);
  // Null inputs must give neutral results: all-ones for the readers, 0 or null for the demux
  // calls, and no crash from destroy.
  EXPECT_EQ(w(nullptr), 0xFFFF);
  EXPECT_EQ(dw(nullptr), 0xFFFFFFFFu);
  EXPECT_EQ(maxSize(nullptr), 0);
  EXPECT_EQ(getBlock(nullptr, nullptr, 0), 0);
  EXPECT_EQ(seek(nullptr, 5, 0, 0), 0);
  destroy(nullptr);
  const STREAM_READER noStream{};
  // A STREAM_READER with no callbacks must be refused by both create and file info.
  EXPECT_EQ(create(noStream, FourCC("WAV "), 0, nullptr), nullptr);
  EXPECT_EQ(fileInfo(noStream), nullptr);
  dlclose(lib);
}

// A-law, mu-law and ADPCM files are named by their coding and decode through
// both hosts with the application folder's PCM plug-in as ffmpeg decodes them.
class RiffAudioCodings : public testing::Test {
 protected:
  // Uses the real application folder, because decoding needs the PCM plug-in installed there.
  void SetUp() override { setenv("MORVANTA_APP_DIR", mvtest::AppDir().c_str(), 1); }
  // The member initializer runs when the fixture is constructed, before SetUp, so each test gets
  // its own directory.
  std::string m_dir = mvtest::MakeTempDir("codings");
};

TEST_F(RiffAudioCodings, EachCodingHasItsFourCCAndDecodesAsFfmpegDoes) {
  struct Case {
    const char* codec;
    int rate;
    uint32_t fourcc;
    int blockSize;  // ADPCM; 0 for the other codings
  };
  // Small ADPCM blocks make their headers weigh: 4 bits a sample alone
  // would put the time stamps 1.4 % (IMA) and 2.4 % (MS) late.
  const Case cases[] = {
      {"pcm_s16le", 8000, FourCC("PCM "), 0},      {"pcm_alaw", 8000, FourCC("PCMA"), 0},
      {"pcm_mulaw", 22050, FourCC("PCMM"), 0},     {"adpcm_ima_wav", 8000, FourCC("PMIW"), 1024},
      {"adpcm_ima_wav", 22050, FourCC("PMIW"), 256}, {"adpcm_ms", 22050, FourCC("PMMS"), 256},
  };
  // One ffmpeg run writes every case: each output appends its own -map, -ar, -c:a and optional
  // -block_size before its path.
  std::vector<std::string> args = {
      "-f", "lavfi", "-i", "aevalsrc=0.6*sin(2*PI*440*t)+0.2*sin(2*PI*1900*t):s=44100:d=0.5"};
  std::vector<std::string> paths;
  for (const Case& c : cases) {
    paths.push_back(m_dir + "/" + c.codec + std::to_string(c.rate) + ".wav");
    args.insert(args.end(), {"-map", "0", "-ar", std::to_string(c.rate), "-c:a", c.codec});
    if (c.blockSize) args.insert(args.end(), {"-block_size", std::to_string(c.blockSize)});
    args.push_back(paths.back());
  }
  ASSERT_EQ(mvtest::Ffmpeg(args), 0);
  // refs[k] is ffmpeg's 16-bit decode of paths[k], in the same order.
  const std::vector<std::vector<int16_t>> refs = mvtest::FfmpegDecodeS16(paths, {});

  mvtest::Hosts hosts;
  for (size_t k = 0; k < std::size(cases); ++k) {
    const Case& c = cases[k];
    SCOPED_TRACE(paths[k]);
    const std::vector<int16_t>& ref = refs[k];
    // The source lasts 0.5 s, so more than a quarter second of samples shows the decode produced
    // something real.
    ASSERT_GT(ref.size(), size_t(c.rate / 4));

    MEDIA_FILE_INFO* info = AVGetMediaInfo(Wide(paths[k]).c_str());
    ASSERT_NE(info, nullptr);
    const StreamInfo s = info->pPrograms[0].pAudioStreams[0];
    AVReleaseMediaInfo(info);
    EXPECT_EQ(s.dwFourCC, c.fourcc);
    EXPECT_EQ(s.audioInfo.nSampleRate, c.rate);
    EXPECT_EQ(s.audioInfo.nChannels, 1);

    // The decoder gets the fmt chunk as stored; only stream 1 has one.
    DEMUX_HANDLE h = AVDemuxFileCreate(Wide(paths[k]).c_str(), FourCC("WAV "), 0, nullptr);
    ASSERT_NE(h, nullptr);
    EXTRA_DATA* extra = AVDemuxGetExtraData(h, 1);
    ASSERT_NE(extra, nullptr);
    const Bytes fmt = FmtChunkOf(mvtest::ReadFile(paths[k]));
    ASSERT_GE(fmt.size(), 16u);
    EXPECT_EQ(Bytes(extra->pData[0], extra->pData[0] + extra->nSize[0]), fmt);
    // Only slot 0 is filled; slots 1 to 7 must stay null.
    for (int i = 1; i < 8; ++i) EXPECT_EQ(extra->pData[i], nullptr);
    AVDemuxReleaseExtraData(extra);
    EXPECT_EQ(AVDemuxGetExtraData(h, 2), nullptr);
    AVDemuxDestroy(h);

    const mvtest::HostDecoded d = mvtest::DecodeAudioThroughHosts(paths[k]);
    ASSERT_TRUE(d.opened);
    EXPECT_EQ(d.sampleRate, c.rate);
    EXPECT_EQ(d.channels, 1);
    ASSERT_EQ(d.samples.size(), ref.size());
    EXPECT_TRUE(d.samples == ref);
    // Each frame is stamped with the time of its first sample (blocks carry
    // whole milliseconds), and the durations add up to the file's length.
    ASSERT_FALSE(d.times.empty());
    EXPECT_EQ(d.times.front(), 0);
    int64_t total = 0;
    size_t before = 0;
    for (size_t i = 0; i < d.times.size(); ++i) {
      // Stamps are whole milliseconds, so each one may sit up to 1.1 ms from its first sample's
      // exact time.
      EXPECT_NEAR(d.times[i] / 1e7, double(before) / c.rate, 0.0011) << "frame " << i;
      // sizes are in bytes, and this is 16-bit mono, so bytes / 2 is the number of samples.
      before += size_t(d.sizes[i] / 2);
      total += d.durations[i];
    }
    EXPECT_NEAR(total / 1e7, double(ref.size()) / c.rate, 0.001);

    // A seek lands on the start of an ADPCM block: what follows is ffmpeg's
    // decode from a whole block on, not noise.
    if (!c.blockSize) continue;
    // For ADPCM, bytes 18-19 of fmt (the first field after the extension size) hold the samples
    // per block. The value counts only when fmt is at least 20 bytes long.
    const int samplesPerBlock = fmt.size() >= 20 ? (fmt[18] | fmt[19] << 8) : 0;
    ASSERT_GT(samplesPerBlock, 0);
    // 2500000 is 0.25 s in 100-ns units.
    const mvtest::HostDecoded after = mvtest::DecodeAudioThroughHosts(paths[k], 0, 2500000);
    ASSERT_TRUE(after.opened);
    ASSERT_LT(after.samples.size(), ref.size());
    const size_t skipped = ref.size() - after.samples.size();
    // The skipped count must be a whole number of blocks and lie within one block of 0.25 s. The
    // remaining samples must equal ffmpeg's decode from that block on.
    EXPECT_EQ(skipped % samplesPerBlock, 0u);
    EXPECT_NEAR(double(skipped) / c.rate, 0.25, double(samplesPerBlock) / c.rate);
    EXPECT_TRUE(std::equal(after.samples.begin(), after.samples.end(), ref.begin() + skipped));
  }
}

// The installed application folder must list WAV with its name, its extension and priority 15.
TEST(RiffAudioInstalled, TheApplicationFolderOffersWav) {
  setenv("MORVANTA_APP_DIR", mvtest::AppDir().c_str(), 1);
  ASSERT_EQ(AVInitDemuxAdapter(), 1);
  bool found = false;
  for (int i = 0; i < AVGetMediaInfoSupportCount(); ++i) {
    const FILE_INFO& row = AVGetMediaInfoSupportItem(i)->info;
    if (row.dwFourCC != FourCC("WAV ")) continue;
    found = true;
    EXPECT_STREQ(row.szName, L"WAV File");
    EXPECT_STREQ(row.szExtensions, L".wav");
    EXPECT_EQ(row.nPriority, 15);
  }
  EXPECT_TRUE(found);
  AVUninitDemuxAdapter();
}

}  // namespace
