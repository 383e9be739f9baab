// The core on ffmpeg's MP4, 3GP and QuickTime files: the description, the
// samples (offsets, sizes and decode times) and the seeks against ffprobe;
// then every cut and bit-flipped copy of a small file.
#include <gtest/gtest.h>

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "AudioCompare.h"
#include "MemoryStreamReader.h"
#include "Mp4Boxes.h"
#include "Mp4Demux.h"
#include "Mp4FileInfo.h"
#include "PortTypes.h"
#include "ProbeFields.h"
#include "TestFiles.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Each entry gives an output file name, the FourCC expected in info->dwFourCC, and the ffmpeg
// options for that output.
struct Fixture {
  const char* file;
  const char* container;  // the FourCC of the file's mode
  std::vector<std::string> options;
};

// A function-local static, so the list is built once and shared by the suite setup and every test.
const std::vector<Fixture>& Fixtures() {
  static const std::vector<Fixture> fixtures = {
      {"h264_aac.mp4", "mp41", {"-c:v", "libx264", "-c:a", "aac", "-b:a", "32k"}},
      {"fast.mp4", "mp41", {"-c:v", "libx264", "-c:a", "aac", "-b:a", "32k", "-movflags", "+faststart"}},
      {"mpeg2_ac3.mp4", "mp41", {"-c:v", "mpeg2video", "-c:a", "ac3"}},
      {"s16be.mov", "mov ", {"-c:v", "mpeg4", "-c:a", "pcm_s16be"}},
      {"u8.mov", "mov ", {"-c:v", "mpeg4", "-c:a", "pcm_u8"}},
      {"s24le.mov", "mov ", {"-c:v", "mpeg4", "-c:a", "pcm_s24le"}},
      {"ima.mov", "mov ", {"-c:v", "mpeg4", "-c:a", "adpcm_ima_qt"}},
      {"clip.3gp", "3gp ", {"-c:v", "mpeg4", "-c:a", "aac", "-b:a", "32k", "-f", "3gp"}},
  };
  return fixtures;
}

// Track numbers start at 1, which is ffprobe's stream_index plus one. pos is a byte offset, and
// dts is in the track's timescale units. Ordering by offset and then track lets both sides be
// sorted into file layout.
struct Packet {
  int track;
  int64_t pos;
  int64_t size;
  int64_t dts;
  bool key;
  bool operator<(const Packet& o) const { return std::tie(pos, track) < std::tie(o.pos, o.track); }
};

// The columns are read as stream index, dts, size, pos and flags, and rows with fewer than five
// fields are skipped. For example, the row "0,512,1234,48,K_" gives track 1, pos 48, size 1234,
// dts 512, key. Edit lists are ignored, so the dts values are the raw sample-table times.
std::vector<Packet> ProbePackets(const std::string& path) {
  std::vector<Packet> out;
  std::istringstream in(mvtest::RunAndCapture({"ffprobe", "-v", "error", "-ignore_editlist", "1", "-show_entries",
                                               "packet=stream_index,dts,size,pos,flags", "-of", "csv=p=0", path}));
  for (std::string line; std::getline(in, line);) {
    std::vector<std::string> f;
    std::stringstream ss(line);
    for (std::string x; std::getline(ss, x, ',');) f.push_back(x);
    if (f.size() < 5) continue;
    out.push_back({std::stoi(f[0]) + 1, std::stoll(f[3]), std::stoll(f[2]), std::stoll(f[1]), f[4][0] == 'K'});
  }
  return out;
}

class Mp4Fixtures : public testing::Test {
 protected:
  // A single ffmpeg run writes every fixture. The -map, -g, -ac and codec options placed before
  // each output file name apply to that output only.
  static void SetUpTestSuite() {
    dir_ = new std::string(mvtest::MakeTempDir("mp4"));
    std::vector<std::string> args = {"-f", "lavfi", "-i", "testsrc=size=64x48:rate=25:duration=2",
                                     "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=2"};
    for (const Fixture& f : Fixtures()) {
      // -g 25 puts a key picture at each second of the two-second video, giving the two sync
      // samples that SeeksLandOnSyncSamples requires.
      args.insert(args.end(), {"-map", "0:v", "-map", "1:a", "-g", "25", "-ac", "2"});
      args.insert(args.end(), f.options.begin(), f.options.end());
      args.push_back(*dir_ + "/" + f.file);
    }
    ASSERT_EQ(mvtest::Ffmpeg(args), 0);
  }
  // dir_ lives on the heap from suite setup until it is deleted here.
  static void TearDownTestSuite() { delete dir_; }
  static std::string Path(const Fixture& f) { return *dir_ + "/" + f.file; }
  static std::string* dir_;
};
std::string* Mp4Fixtures::dir_ = nullptr;

// The walk succeeds only when both the box walk and the ReadyToDemux check against the file length
// pass. stream is declared before ctx and moov, so it already holds the file when the constructor
// body reads it.
struct Walked {
  explicit Walked(const std::string& path) : stream(mvtest::ReadFile(path)) {
    ok = Mp4WalkFile(ReaderView(*stream.Reader()), &ctx, &moov) &&
         moov.ReadyToDemux(ReaderView(*stream.Reader()).Length());
  }
  mvtest::MemoryStreamReader stream;
  Mp4Context ctx;
  BoxMOOV moov;
  bool ok = false;
};

// s must hold at least four characters, which is why "mov " and "3gp " are padded with a space.
uint32_t Fcc(const char* s) { return MakeFourCC(s[0], s[1], s[2], s[3]); }

TEST_F(Mp4Fixtures, DescriptionMatchesProbe) {
  for (const Fixture& f : Fixtures()) {
    SCOPED_TRACE(f.file);
    mvtest::MemoryStreamReader stream(mvtest::ReadFile(Path(f)));
    MEDIA_FILE_INFO* info = Mp4GetFileInfo(*stream.Reader());
    ASSERT_TRUE(info);
    EXPECT_EQ(info->dwFourCC, Fcc(f.container));
    ASSERT_EQ(info->nProgramCount, 1);
    const ProgramInfo& p = info->pPrograms[0];
    ASSERT_EQ(p.nVideoCount, 1);
    ASSERT_EQ(p.nAudioCount, 1);
    const auto v = mvtest::ProbeFields(Path(f), "v:0", "stream=width,height,duration");
    const auto a = mvtest::ProbeFields(Path(f), "a:0", "stream=sample_rate,channels,duration");
    EXPECT_EQ(p.pVideoStreams[0].videoInfo.nWidth, std::stoi(v.at("width")));
    EXPECT_EQ(p.pVideoStreams[0].videoInfo.nHeight, std::stoi(v.at("height")));
    EXPECT_NEAR(p.pVideoStreams[0].videoInfo.dFrameRate, 25.0, 0.01);
    EXPECT_NEAR(p.pVideoStreams[0].dDuration, std::stod(v.at("duration")), 0.05);
    EXPECT_EQ(p.pAudioStreams[0].audioInfo.nSampleRate, std::stoi(a.at("sample_rate")));
    EXPECT_EQ(p.pAudioStreams[0].audioInfo.nChannels, std::stoi(a.at("channels")));
    EXPECT_NEAR(p.pAudioStreams[0].dDuration, std::stod(a.at("duration")), 0.05);
    // The file-wide duration is only checked against the two seconds that were generated.
    EXPECT_NEAR(info->dDuration, 2.0, 0.1);
    AVInfoRelease(info);
  }
}

TEST_F(Mp4Fixtures, SamplesMatchProbe) {
  for (const Fixture& f : Fixtures()) {
    SCOPED_TRACE(f.file);
    Walked w(Path(f));
    ASSERT_TRUE(w.ok);
    // Sound of one sample size is compared by its bytes below.
    std::vector<Packet> want;
    // Tracks with a constant sample size are left out on both sides, because
    // ConstantSizeSoundBytesMatchProbe checks their bytes instead.
    for (const Packet& p : ProbePackets(Path(f)))
      if (!w.ctx.GetTrack(p.track)->nConstSampleSize) want.push_back(p);
    std::vector<Packet> got;
    BoxMOOV::SAMPLE s{};
    // The guard stops the loop after 200000 samples, so a sample walk that does not end cannot
    // hang the test.
    for (int guard = 0; guard < 200000 && w.moov.GetNextSampleInfo(&s); ++guard)
      if (!w.ctx.GetTrack(s.nTrackID)->nConstSampleSize)
        got.push_back({s.nTrackID, s.llOffset, s.nSize, s.llTime, false});
    // Both lists are sorted by offset and then track, so the order in which samples are produced
    // does not affect the comparison.
    std::sort(want.begin(), want.end());
    std::sort(got.begin(), got.end());
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].track, want[i].track) << i;
      EXPECT_EQ(got[i].pos, want[i].pos) << i;
      EXPECT_EQ(got[i].size, want[i].size) << i;
      EXPECT_EQ(got[i].dts, want[i].dts) << i;
    }
  }
}

TEST_F(Mp4Fixtures, ConstantSizeSoundBytesMatchProbe) {
  int checked = 0;
  for (const Fixture& f : Fixtures()) {
    SCOPED_TRACE(f.file);
    const Bytes file = mvtest::ReadFile(Path(f));
    Walked w(Path(f));
    ASSERT_TRUE(w.ok);
    // Track 2 is the audio, because each output maps the video input first and the audio second.
    Mp4Context::TRACK* t = w.ctx.GetTrack(2);
    ASSERT_TRUE(t);
    if (!t->nConstSampleSize) continue;
    ++checked;
    Bytes want;
    for (const Packet& p : ProbePackets(Path(f)))
      if (p.track == 2) want.insert(want.end(), file.begin() + p.pos, file.begin() + p.pos + p.size);
    Bytes got;
    t->Init();
    int64_t pts, offset, last = -1;
    int32_t length;
    // Block times must strictly increase. The concatenated block bytes must equal the probed
    // packets' bytes joined in probe order.
    for (int guard = 0; guard < 100000 && t->GetBlock(&pts, 4096, int64_t(file.size()), &offset, &length);
         ++guard) {
      EXPECT_GT(pts, last);
      last = pts;
      got.insert(got.end(), file.begin() + offset, file.begin() + offset + length);
    }
    EXPECT_EQ(got, want);
    // A seek to one second lands on the PCM frame of that time.
    EXPECT_NEAR(double(t->Seek(10000000)), 1e7, 1e7 * 0.05);
  }
  EXPECT_EQ(checked, 5);  // AC-3 at a constant bit rate and the four QuickTime ones
}

TEST_F(Mp4Fixtures, SeeksLandOnSyncSamples) {
  for (const Fixture& f : Fixtures()) {
    SCOPED_TRACE(f.file);
    Walked w(Path(f));
    ASSERT_TRUE(w.ok);
    std::vector<int64_t> keys;
    for (const Packet& p : ProbePackets(Path(f)))
      if (p.track == 1 && p.key) keys.push_back(p.dts);
    ASSERT_GE(keys.size(), 2u);
    const int32_t scale = w.ctx.GetTrack(1)->nTimescale;
    for (double seconds : {0.3, 1.5}) {
      const int64_t target = int64_t(seconds * 1e7);
      // The target is converted to track units. For example, with a timescale of 12800 and keys at
      // 0 and 12800, 0.3 s gives 3840 and so key 0, while 1.5 s gives 19200 and so key 12800,
      // which maps back to 10000000.
      const int64_t media = target * scale / 10000000;
      int64_t key = 0;
      for (int64_t k : keys)
        if (k <= media) key = k;
      // Seek must return the chosen sync sample's time in 100 ns units, and track 1's next sample
      // must be that same sync sample.
      EXPECT_EQ(w.moov.Seek(target, 1), key * 10000000 / scale);
      BoxMOOV::SAMPLE s{};
      ASSERT_EQ(w.moov.GetNextSampleInfo(&s, 1), 1);
      EXPECT_EQ(s.llTime, key);
    }
  }
}

TEST_F(Mp4Fixtures, DemuxerBlocksAndExtraData) {
  // The first fixture is h264_aac.mp4, so stream 1 must come out as avc1 and stream 2 as AAC.
  const Fixture& f = Fixtures()[0];
  const Bytes file = mvtest::ReadFile(Path(f));
  mvtest::MemoryStreamReader stream(file);
  Mp4Demux demux;
  ASSERT_TRUE(demux.Open(*stream.Reader(), FourCC("mp41"), 0));
  EXTRA_DATA* extra = demux.GetExtraData(1);
  ASSERT_TRUE(extra);
  const auto probe = mvtest::ProbeFields(Path(f), "v:0", "stream=extradata_size");
  // The sizes are compared only when ffprobe reports extradata_size.
  if (probe.count("extradata_size")) {
    EXPECT_EQ(extra->nSize[0], std::stoi(probe.at("extradata_size")));
  }
  ASSERT_GT(extra->nSize[0], 6);
  EXPECT_EQ(extra->pData[0][0], 1);  // avcC version
  AVReleaseExtraData(extra);
  std::vector<Packet> want = ProbePackets(Path(f));
  std::sort(want.begin(), want.end());
  // The buffer is sized by GetMaxBlockSize so that it can hold any block the demuxer returns.
  Bytes buffer(size_t(demux.GetMaxBlockSize()));
  MEDIA_BLOCK block{};
  block.pBuffer = buffer.data();
  size_t n = 0;
  // The blocks must arrive in the order of the probed packets after sorting by file offset.
  while (demux.GetBlock(&block, STREAM_GET_NEXT)) {
    ASSERT_LT(n, want.size());
    const Packet& p = want[n++];
    EXPECT_EQ(int(block.dwStreamID), p.track);
    EXPECT_EQ(block.nType, p.track == 1 ? MEDIA_BLOCK_VIDEO : MEDIA_BLOCK_AUDIO);
    EXPECT_EQ(block.dwFourCC, p.track == 1 ? FourCC("avc1") : FourCC("AAC "));
    ASSERT_EQ(block.nDataEnd, p.size);
    EXPECT_TRUE(std::equal(buffer.begin(), buffer.begin() + block.nDataEnd, file.begin() + p.pos));
  }
  EXPECT_EQ(n, want.size());
}

// The movie box of a fast-start file, compressed into a "cmov".
Bytes CompressedMovie(const Bytes& file) {
  // Top-level boxes are walked by their 32-bit big-endian sizes until moov is found, and an empty
  // result means no moov was found.
  size_t pos = 0;
  while (pos + 8 <= file.size()) {
    const uint32_t size = uint32_t(file[pos]) << 24 | uint32_t(file[pos + 1]) << 16 | uint32_t(file[pos + 2]) << 8 |
                          file[pos + 3];
    if (memcmp(&file[pos + 4], "moov", 4) == 0) break;
    pos += size;
  }
  if (pos + 8 > file.size()) return {};
  const uint32_t moovSize = uint32_t(file[pos]) << 24 | uint32_t(file[pos + 1]) << 16 |
                            uint32_t(file[pos + 2]) << 8 | file[pos + 3];
  // The buffer starts at compressBound's worst-case size and is then cut to the size compress
  // reports.
  uLongf packedSize = compressBound(moovSize);
  Bytes packed(packedSize);
  compress(packed.data(), &packedSize, &file[pos], moovSize);
  packed.resize(packedSize);
  auto be = [](Bytes& b, uint32_t v) {
    for (int i = 3; i >= 0; --i) b.push_back(uint8_t(v >> (8 * i)));
  };
  auto tag = [](Bytes& b, const char* t) { b.insert(b.end(), t, t + 4); };
  Bytes cmov;
  // The dcom box is 12 bytes: its size, its type and "zlib". The cmvd box holds its size, its
  // type, the plain movie box size and the zlib data, hence 12 plus the packed length.
  be(cmov, 12);
  tag(cmov, "dcom");
  tag(cmov, "zlib");
  be(cmov, uint32_t(12 + packed.size()));
  tag(cmov, "cmvd");
  be(cmov, moovSize);
  cmov.insert(cmov.end(), packed.begin(), packed.end());
  Bytes moov;
  // The outer box size counts its own 8-byte header, the 8-byte cmov header and the cmov contents.
  be(moov, uint32_t(cmov.size() + 16));
  tag(moov, "moov");
  be(moov, uint32_t(cmov.size() + 8));
  tag(moov, "cmov");
  moov.insert(moov.end(), cmov.begin(), cmov.end());
  // The same size as the plain movie box, so the chunk offsets still hold:
  // the rest becomes a "free" box.
  if (moov.size() + 8 > moovSize) return {};
  // The free box fills the gap. For example, a 3000-byte movie box compressed into 1200 bytes
  // leaves a 1800-byte free box, and resize zero-fills its contents.
  be(moov, uint32_t(moovSize - moov.size()));
  tag(moov, "free");
  moov.resize(moovSize, 0);
  // The result is the bytes before the movie box, then the new box of the same length, then the
  // rest of the file unchanged.
  Bytes out(file.begin(), file.begin() + long(pos));
  out.insert(out.end(), moov.begin(), moov.end());
  out.insert(out.end(), file.begin() + long(pos + moovSize), file.end());
  return out;
}

// Returns the stream ID, PTS and data length of each block, and an empty list when Open fails.
std::vector<std::tuple<uint32_t, int64_t, int32_t>> ReadAll(const Bytes& bytes, bool byStream) {
  std::vector<std::tuple<uint32_t, int64_t, int32_t>> out;
  mvtest::MemoryStreamReader stream(bytes);
  Mp4Demux demux;
  if (!demux.Open(*stream.Reader(), FourCC("mp41"), 0)) return out;
  const int32_t max = demux.GetMaxBlockSize();
  EXPECT_GT(max, 0);
  Bytes buffer(static_cast<size_t>(max));
  MEDIA_BLOCK block{};
  block.pBuffer = buffer.data();
  for (int guard = 0; guard < 100000; ++guard) {
    // These are set before every call, because GetBlock writes the returned block's values into
    // the same structure.
    block.nType = MEDIA_BLOCK_AUDIO;
    block.dwStreamID = 2;
    if (!demux.GetBlock(&block, byStream ? STREAM_GET_STREAM : STREAM_GET_NEXT)) break;
    EXPECT_LE(block.nDataEnd, max);
    out.push_back({block.dwStreamID, block.llPTS, block.nDataEnd});
  }
  // The seeks and the extra-data request run on the same input, so damaged files also pass through
  // those paths. Their results are not checked.
  demux.Seek(5000000, 0, 1);
  demux.Seek(5000000, 0, 2);
  demux.Seek(-1, 0, 1);
  if (EXTRA_DATA* e = demux.GetExtraData(1)) AVReleaseExtraData(e);
  return out;
}

TEST_F(Mp4Fixtures, CompressedMovieHeaderReadsAsThePlainOne) {
  const Bytes plain = mvtest::ReadFile(Path(Fixtures()[1]));
  const Bytes packed = CompressedMovie(plain);
  ASSERT_FALSE(packed.empty());
  const auto a = ReadAll(plain, false);
  EXPECT_FALSE(a.empty());
  // The plain and compressed movie headers must yield the very same block list.
  EXPECT_EQ(ReadAll(packed, false), a);
  mvtest::MemoryStreamReader stream(packed);
  MEDIA_FILE_INFO* info = Mp4GetFileInfo(*stream.Reader());
  ASSERT_TRUE(info);
  EXPECT_EQ(info->pPrograms[0].nVideoCount, 1);
  AVInfoRelease(info);
}

TEST_F(Mp4Fixtures, DamagedCopiesFailCleanly) {
  const Bytes whole = mvtest::ReadFile(Path(Fixtures()[1]));
  const Bytes packed = CompressedMovie(whole);
  for (const Bytes* file : {&whole, &packed}) {
    // Every cut in the movie box at the front, then every 97th byte.
    for (size_t cut = 0; cut < file->size(); cut += cut < 4096 ? 1 : 97) {
      const Bytes part(file->begin(), file->begin() + long(cut));
      ReadAll(part, cut % 2 == 0);
      mvtest::MemoryStreamReader stream(part);
      AVInfoRelease(Mp4GetFileInfo(*stream.Reader()));
    }
    // The fixed seed repeats the same 300 copies on each run. Each copy has four single-bit flips
    // within the first 4096 bytes, or within the whole file if it is shorter.
    std::mt19937 rng(25);
    for (int copy = 0; copy < 300; ++copy) {
      Bytes flipped = *file;
      for (int i = 0; i < 4; ++i) {
        const size_t at = rng() % std::min<size_t>(flipped.size(), 4096);
        flipped[at] ^= uint8_t(1u << (rng() % 8));
      }
      ReadAll(flipped, copy % 2 == 0);
      mvtest::MemoryStreamReader stream(flipped);
      AVInfoRelease(Mp4GetFileInfo(*stream.Reader()));
    }
  }
}

}  // namespace
