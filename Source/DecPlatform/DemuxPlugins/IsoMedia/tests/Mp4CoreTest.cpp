// The box reader, the sample tables and the demuxer object on small files
// built box by box: the refusals, the brand modes, the QuickTime sound
// fix-ups, the two ways of reading samples and their seeks.
#include <gtest/gtest.h>

#include <zlib.h>

#include <algorithm>
#include <string>
#include <vector>

#include "IsoCodecTags.h"
#include "MemoryStreamReader.h"
#include "Mp4Boxes.h"
#include "Mp4Demux.h"
#include "Mp4FileInfo.h"
#include "Mp4TestFiles.h"
#include "PortTypes.h"
#include "TestFiles.h"
#include "TestLog.h"

namespace {

using namespace mp4test;

// Keeps the memory stream alive as long as the demuxer that reads from it. Open passes the given
// FourCC and style 0.
struct Opened {
  explicit Opened(Bytes bytes) : stream(std::move(bytes)) {}
  mvtest::MemoryStreamReader stream;
  Mp4Demux demux;
  bool Open(const char* fourcc = "mp41") {
    return demux.Open(*stream.Reader(), MakeFourCC(fourcc[0], fourcc[1], fourcc[2], fourcc[3]), 0);
  }
};

// Runs only the box walk on the bytes, with a throwaway movie and, unless one is given, a
// throwaway context.
bool Walks(const Bytes& bytes, Mp4Context* ctx = nullptr) {
  mvtest::MemoryStreamReader stream(bytes);
  Mp4Context local;
  BoxMOOV moov;
  return Mp4WalkFile(ReaderView(*stream.Reader()), ctx ? ctx : &local, &moov);
}

// Four samples of 100 ticks, two per chunk. Samples of 10 and 20 bytes sit at kMdatStart, and
// samples of 30 and 40 bytes sit at kMdatStart + 1000.
TrackSpec Video(uint32_t id = 1) {
  TrackSpec t;
  t.id = id;
  t.stts = {{4, 100}};
  t.stsc = {{1, 2, 1}};
  t.sizes = {10, 20, 30, 40};
  t.stco = {kMdatStart, kMdatStart + 1000};
  return t;
}

// Three chunks of 1000 one-tick samples, 10000 bytes apart, at timescale 48000. The stated size of
// 1 is replaced by the frame size when the sound table is read.
TrackSpec Sound(uint32_t id, const std::string& format, uint16_t bits) {
  TrackSpec t;
  t.id = id;
  t.handler = "soun";
  t.format = format;
  t.timescale = 48000;
  t.duration = 3000;
  t.sampleBits = bits;
  t.stts = {{3000, 1}};
  t.stsc = {{1, 1000, 1}};
  t.constSize = 1;
  t.sizeCount = 3000;
  t.stco = {kMdatStart, kMdatStart + 10000, kMdatStart + 20000};
  return t;
}

// Owns a buffer of the demuxer's maximum block size and points the block at it.
struct Block {
  MEDIA_BLOCK b{};
  Bytes buffer;
  explicit Block(int32_t size) : buffer(size_t(size)) { b.pBuffer = buffer.data(); }
};

TEST(Mp4Walk, RefusesShortFilesAndFilesWithoutMovie) {
  Bytes f = Movie({Video()});
  EXPECT_TRUE(Walks(f));
  // The first 19 bytes are too few, and an ftyp alone holds no movie, so both are refused.
  EXPECT_FALSE(Walks(Bytes(f.begin(), f.begin() + 19)));
  EXPECT_FALSE(Walks(Ftyp("isom", {"mp41", "mp42"})));
}

TEST(Mp4Walk, QuickTimeStartsAndOtherFirstBoxes) {
  const Bytes moov = Moov({Video()});
  for (const char* first : {"wide", "mdat", "free"}) {
    // A first box of wide, mdat or free with a 40000-byte body still yields QuickTime mode. A
    // first box of moof or uuid is refused.
    Bytes f = Box(first, Bytes(40000, 0));
    Append(f, moov);
    Mp4Context ctx;
    EXPECT_TRUE(Walks(f, &ctx)) << first;
    EXPECT_EQ(ctx.nFileMode, MP4_MODE_MOV) << first;
  }
  for (const char* first : {"moof", "uuid"}) {
    Bytes f = Box(first, Bytes(16, 0));
    Append(f, moov);
    EXPECT_FALSE(Walks(f)) << first;
  }
}

TEST(Mp4Walk, LargeSizedMdatBeforeMovie) {
  Bytes f = Ftyp("isom", {"mp41"});
  // A 32-bit size of 1 means a 64-bit size follows the type: 16 header bytes plus 5000 bytes of
  // body.
  Be(f, 1, 4);
  Tag(f, "mdat");
  Be(f, 16 + 5000, 8);
  Append(f, Bytes(5000, 0));
  Append(f, Moov({Video()}));
  EXPECT_TRUE(Walks(f));
}

TEST(Mp4Walk, SizesThatMakeNoProgressStopTheWalk) {
  // A 64-bit size below 16 before the movie: the walk stops there.
  Bytes f = Ftyp("isom", {"mp41"});
  Be(f, 1, 4);
  Tag(f, "mdat");
  // A 64-bit size of 9 cannot cover the 16-byte header it sits in.
  Be(f, 9, 8);
  Append(f, Moov({Video()}));
  EXPECT_FALSE(Walks(f));
  // A 32-bit size of 1 to 7.
  for (uint32_t size : {2u, 7u}) {
    // These sizes are below the 8-byte header, so advancing by them would make no progress.
    Bytes g = Ftyp("isom", {"mp41"});
    Be(g, size, 4);
    Tag(g, "free");
    Append(g, Moov({Video()}));
    EXPECT_FALSE(Walks(g)) << size;
  }
  // A child of 1 to 7 bytes inside the movie ends its loop; the movie
  // without a track is refused.
  Bytes p = Mvhd();
  // A 3-byte child header placed in the movie after mvhd; the well-formed trak that follows is
  // never reached.
  Be(p, 3, 4);
  Tag(p, "trak");
  Append(p, Trak(Video()));
  Bytes h = Ftyp("isom", {"mp41"});
  Append(h, Box("moov", p));
  EXPECT_FALSE(Walks(h));
}

TEST(Mp4Walk, BrandsGiveModes) {
  struct Case {
    std::string major;
    std::vector<std::string> compatible;
    MP4_FILE_MODE mode;
  };
  // An unknown major brand falls through to the compatible list: xxxx is passed over and mp42
  // gives MP4 mode. A list with nothing known gives unknown mode but still walks.
  const Case cases[] = {{"abcd", {"xxxx", "mp42"}, MP4_MODE_MP4}, {"qt  ", {"zzzz"}, MP4_MODE_MOV},
                        {"3gp4", {"zzzz"}, MP4_MODE_3GP},       {"MSNV", {"zzzz"}, MP4_MODE_PSP},
                        {"3g2a", {"zzzz"}, MP4_MODE_3G2},       {"abcd", {"efgh"}, MP4_MODE_UNKNOWN}};
  for (const Case& c : cases) {
    Bytes f = Ftyp(c.major, c.compatible);
    Append(f, Moov({Video()}));
    Mp4Context ctx;
    EXPECT_TRUE(Walks(f, &ctx)) << c.major;
    EXPECT_EQ(ctx.nFileMode, c.mode) << c.major;
  }
  // An ftyp payload below 12 bytes: a major brand and a minor version only.
  Bytes f = Ftyp("isom");
  // The ftyp payload is 8 bytes, below the 12 ReadFtyp needs.
  Append(f, Moov({Video()}));
  EXPECT_FALSE(Walks(f));
}

TEST(Mp4Walk, TrackIDsAndTrackHeaders) {
  // Track ID 0 is refused.
  EXPECT_FALSE(Walks(Movie({Video(0)})));
  Mp4Context ctx;
  mvtest::MemoryStreamReader stream(Movie({Video(2), Video(1)}));
  BoxMOOV moov;
  ASSERT_TRUE(Mp4WalkFile(ReaderView(*stream.Reader()), &ctx, &moov));
  ASSERT_EQ(moov.mapTracks.size(), 2u);
  // The map orders by ID, so 1 comes first although track 2 is written first.
  EXPECT_EQ(moov.mapTracks.begin()->first, 1);
  TrackSpec t = Video();
  t.edtsFirst = true;
  // A track whose edts comes first, and a track with an MPEG handler, are each refused.
  EXPECT_FALSE(Walks(Movie({t})));
  TrackSpec mpeg = Video();
  mpeg.handler = "MPEG";
  EXPECT_FALSE(Walks(Movie({mpeg})));
}

TEST(Mp4Walk, CompressedMovieHeader) {
  const Bytes moov = Moov({Video()});
  // Builds a QuickTime file whose movie is a cmov holding a dcom algorithm tag and a cmvd box: a
  // 4-byte claimed size (the real size plus sizeDelta) followed by the zlib-compressed movie.
  auto cmovFile = [&](const std::string& algorithm, int64_t sizeDelta) {
    uLongf packedSize = compressBound(uLong(moov.size()));
    Bytes packed(packedSize);
    compress(packed.data(), &packedSize, moov.data(), uLong(moov.size()));
    packed.resize(packedSize);
    Bytes dcom;
    Tag(dcom, algorithm);
    Bytes cmvd;
    Be(cmvd, uint64_t(int64_t(moov.size()) + sizeDelta), 4);
    Append(cmvd, packed);
    Bytes cmov = Box("dcom", dcom);
    Append(cmov, Box("cmvd", cmvd));
    Bytes f = Ftyp("qt  ", {"qt  "});
    Append(f, Box("mdat", Bytes(65536, 0)));
    Append(f, Box("moov", Box("cmov", cmov)));
    return f;
  };
  Mp4Context ctx;
  EXPECT_TRUE(Walks(cmovFile("zlib", 0), &ctx));
  ASSERT_EQ(ctx.GetTrackCount(), 1u);
  EXPECT_EQ(ctx.GetTrackByIndex(0)->nTrackID, 1);
  // An algorithm other than zlib is refused.
  EXPECT_FALSE(Walks(cmovFile("lzw ", 0)));
  // An uncompressed size not above the compressed box's.
  EXPECT_FALSE(Walks(cmovFile("zlib", -int64_t(moov.size()))));
  // A header that inflates to less than it claims is read as far as it goes.
  EXPECT_TRUE(Walks(cmovFile("zlib", 1000)));
  // A compressed box too short to hold its own fields.
  Bytes shortBox = cmovFile("zlib", 0);
  // The two bytes before the tag are the low bytes of cmvd's size, so 11 is written over them;
  // this assumes the higher size bytes are zero for a box this small.
  const Bytes key = {'c', 'm', 'v', 'd'};
  auto at = std::search(shortBox.begin(), shortBox.end(), key.begin(), key.end());
  ASSERT_NE(at, shortBox.end());
  *(at - 1) = 11;
  *(at - 2) = 0;
  EXPECT_FALSE(Walks(shortBox));
  // A claimed size far beyond what the compressed bytes can give is refused
  // before anything is allocated.
  EXPECT_FALSE(Walks(cmovFile("zlib", 100 << 20)));
}

TEST(Mp4Tables, VideoFrameRate) {
  for (uint32_t samples : {20u, 30u}) {
    TrackSpec t = Video();
    t.duration = 500;
    t.stts = {{samples, 25}};
    Opened o(Movie({t}));
    ASSERT_TRUE(o.Open());
    const Mp4Context::TRACK* tr = o.demux.GetContext()->GetTrack(1);
    if (samples == 20) {
      // With the timescale of 600 these values imply, 500 ticks over 20 frames divides exactly
      // into 25, while 30 frames takes the 4096-scaled branch.
      EXPECT_EQ(tr->nRateNum, 600);
      EXPECT_EQ(tr->nRateDen, 25);
    } else {
      EXPECT_EQ(tr->nRateNum, 600 * 4096);
      EXPECT_EQ(tr->nRateDen, 500 * 4096 / 30);
    }
  }
}

TEST(Mp4Tables, SoundFormatFixUps) {
  struct Case {
    const char* format;
    uint16_t bits;
    const char* fixed;
    int32_t depth;
  };
  // Each case is a written format and depth and the FourCC and depth expected after remapping.
  const Case cases[] = {{"twos", 8, "sowt", 8}, {"raw ", 16, "twos", 16}, {"sowt", 24, "in24", 24},
                        {"twos", 16, "twos", 16}};
  for (const Case& c : cases) {
    Opened o(Movie({Sound(1, c.format, c.bits)}, 65536, "qt  "));
    ASSERT_TRUE(o.Open()) << c.format;
    const Mp4Context::TRACK* t = o.demux.GetContext()->GetTrack(1);
    EXPECT_EQ(t->dwFourCC, MakeFourCC(c.fixed[0], c.fixed[1], c.fixed[2], c.fixed[3])) << c.format;
    EXPECT_EQ(t->nBitsPerSample, c.depth) << c.format;
    // Stereo: a frame whatever the size table says.
    EXPECT_EQ(t->nConstSampleSize, c.depth / 8 * 2) << c.format;
  }
}

TEST(Mp4Tables, QuickTimeIma4CountsPackets) {
  TrackSpec t = Sound(1, "ima4", 16);
  // 1920 samples with the ima4 default of 64 per packet become 30 packets, and chunks of 640
  // become 10 packets.
  t.stts = {{64 * 30, 1}};
  t.stsc = {{1, 64 * 10, 1}};
  t.sizeCount = 64 * 30;
  Opened o(Movie({t}, 65536, "qt  "));
  ASSERT_TRUE(o.Open());
  const Mp4Context::TRACK* tr = o.demux.GetContext()->GetTrack(1);
  EXPECT_EQ(tr->nSamplesPerPacket, 64);
  EXPECT_EQ(tr->nBytesPerPacket, 34);
  EXPECT_EQ(tr->nBytesPerFrame, 68);
  EXPECT_EQ(tr->nConstSampleSize, 68);
  EXPECT_EQ(tr->nConstSampleCount, 30);
  ASSERT_EQ(tr->arSTTS.size(), 1u);
  EXPECT_EQ(tr->arSTTS[0].count, 30);
  EXPECT_EQ(tr->arSTTS[0].delta, 64);
  EXPECT_EQ(tr->arSTSC[0].samplesPerChunk, 10);
}

TEST(Mp4Tables, CountsBoundedByTheirBox) {
  // A size table that claims far more entries than it holds.
  Bytes f = Movie({Video()});
  const Bytes key = {'s', 't', 's', 'z'};
  auto at = std::search(f.begin(), f.end(), key.begin(), key.end());
  ASSERT_NE(at, f.end());
  // Byte 12 after the tag is the top byte of the entry count (after version and flags, and the
  // constant size), so the count claims at least 0x7F000000 entries.
  f[size_t(at - f.begin()) + 12] = 0x7F;
  Opened hostile(f);
  ASSERT_TRUE(hostile.Open());
  EXPECT_EQ(hostile.demux.GetContext()->GetTrack(1)->arSTSZ.size(), 4u);
}

TEST(Mp4BoxPath, InterleavesTracksAndDeliversLastSamples) {
  TrackSpec a = Video(1);
  // Track 1 has chunks at +0 and +200, and track 2 has one 5-byte sample at each of +100, +300 and
  // +400. Delivery goes by file offset, so the two kinds alternate.
  a.stco = {kMdatStart, kMdatStart + 200};
  TrackSpec b = Video(2);
  b.handler = "soun";
  b.format = "mp4a";
  b.stts = {{3, 100}};
  b.sizes = {5, 5, 5};
  b.stsc = {{1, 1, 1}};
  b.stco = {kMdatStart + 100, kMdatStart + 300, kMdatStart + 400};
  Opened o(Movie({a, b}));
  ASSERT_TRUE(o.Open());
  Block blk(o.demux.GetMaxBlockSize());
  std::vector<std::pair<uint32_t, int32_t>> got;
  while (o.demux.GetBlock(&blk.b, STREAM_GET_NEXT)) got.push_back({blk.b.dwStreamID, blk.b.nDataEnd});
  const std::vector<std::pair<uint32_t, int32_t>> want = {{1, 10}, {1, 20}, {2, 5}, {1, 30},
                                                          {1, 40}, {2, 5},  {2, 5}};
  EXPECT_EQ(got, want);
}

TEST(Mp4BoxPath, TimeToSampleLookups) {
  TrackSpec t = Video();
  // Deltas of 1000, 2000, 3000 and 1000 ticks at timescale 1000 give start times 0, 1000, 3000 and
  // 6000 ms. PTS is in 100 ns units, hence ×10000.
  t.stts = {{1, 1000}, {1, 2000}, {1, 3000}, {1, 1000}};
  t.timescale = 1000;
  Opened o(Movie({t}));
  ASSERT_TRUE(o.Open());
  Block blk(o.demux.GetMaxBlockSize());
  const int64_t want[] = {0, 1000, 3000, 6000};
  for (int64_t w : want) {
    ASSERT_EQ(o.demux.GetBlock(&blk.b, STREAM_GET_NEXT), 1);
    EXPECT_EQ(blk.b.llPTS, w * 10000);
  }
  EXPECT_EQ(o.demux.GetBlock(&blk.b, STREAM_GET_NEXT), 0);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(o.demux.Seek(want[i] * 10000, 0, 1), want[i] * 10000);
    ASSERT_EQ(o.demux.GetBlock(&blk.b, STREAM_GET_NEXT), 1);
    EXPECT_EQ(blk.b.llPTS, want[i] * 10000);
  }
}

TEST(Mp4BoxPath, SeeksLandOnSyncSamples) {
  TrackSpec t = Video();
  t.stts = {{90, 20}};
  t.timescale = 600;
  t.stsc = {{1, 10, 1}};
  t.sizes.assign(90, 7);
  t.stco.clear();
  for (uint32_t c = 0; c < 9; ++c) t.stco.push_back(kMdatStart + c * 1000);
  // Sync samples are numbered from 1, so sample indices 0, 30 and 60 are the seek points. Each
  // sample lasts 20 ticks of 600.
  t.stss = {1, 31, 61};
  Opened o(Movie({t}));
  ASSERT_TRUE(o.Open());
  // Inside the 46th sample (index 45).
  const int64_t target = (45 * 20 + 5) * 10000000LL / 600;
  EXPECT_EQ(o.demux.Seek(target, 0, 1), 30 * 20 * 10000000LL / 600);
  Block blk(o.demux.GetMaxBlockSize());
  ASSERT_EQ(o.demux.GetBlock(&blk.b, STREAM_GET_NEXT), 1);
  EXPECT_EQ(blk.b.llPTS, 30 * 20 * 10000000LL / 600);
  // Sample 30 is the first of chunk 3.
  EXPECT_EQ(blk.b.nDataEnd, 7);
  // Negative targets are the start; a seek to 0 rewinds.
  EXPECT_EQ(o.demux.Seek(-5, 0, 1), 0);
  ASSERT_EQ(o.demux.GetBlock(&blk.b, STREAM_GET_NEXT), 1);
  EXPECT_EQ(blk.b.llPTS, 0);
  // Past the end without sync table: nothing more.
  t.stss.clear();
  // The same track without a sync table, sought to 100 s, which is past its 3 s length. Stream ID
  // 99 does not exist.
  Opened p(Movie({t}));
  ASSERT_TRUE(p.Open());
  p.demux.Seek(100LL * 10000000, 0, 1);
  EXPECT_EQ(p.demux.GetBlock(&blk.b, STREAM_GET_NEXT), 0);
  EXPECT_EQ(p.demux.Seek(0, 0, 99), -1);
}

TEST(Mp4ChunkPath, ConstantSizeBlocks) {
  // 16-bit stereo gives 4-byte samples, so a chunk of 1000 holds 4000 bytes. A 4096-byte cap takes
  // one chunk per block, while a 4-byte cap takes one sample and moves 4 bytes and 1/48000 s on.
  for (int32_t maxBytes : {4096, 4}) {
    Opened o(Movie({Sound(1, "twos", 16)}, 65536, "qt  "));
    ASSERT_TRUE(o.Open("mov "));
    Mp4Context::TRACK* t = const_cast<Mp4Context::TRACK*>(o.demux.GetContext()->GetTrack(1));
    t->Init();
    int64_t pts, offset;
    int32_t length;
    ASSERT_EQ(t->GetBlock(&pts, maxBytes, 1 << 20, &offset, &length), 1);
    EXPECT_EQ(length, maxBytes == 4096 ? 4000 : 4);
    EXPECT_EQ(offset, kMdatStart);
    ASSERT_EQ(t->GetBlock(&pts, maxBytes, 1 << 20, &offset, &length), 1);
    EXPECT_EQ(offset, maxBytes == 4096 ? kMdatStart + 10000 : kMdatStart + 4);
    EXPECT_EQ(pts, maxBytes == 4096 ? 1000 * 10000000LL / 48000 : 10000000LL / 48000);
  }
}

TEST(Mp4ChunkPath, VariableSizeBlocksAndSeeks) {
  TrackSpec s = Video(1);
  s.handler = "soun";
  s.format = "mp4a";
  // Each sample lasts 1024 ticks at timescale 1024, i.e. 1 s. Chunk 1 holds sizes 100, 200 and
  // 300, and chunk 2, at +1000, holds 50 and 60.
  s.timescale = 1024;
  s.duration = 5 * 1024;
  s.stts = {{5, 1024}};
  s.sizes = {100, 200, 300, 50, 60};
  s.stsc = {{1, 3, 1}};
  s.stco = {kMdatStart, kMdatStart + 1000};
  Opened o(Movie({s}));
  ASSERT_TRUE(o.Open());
  Mp4Context::TRACK* t = const_cast<Mp4Context::TRACK*>(o.demux.GetContext()->GetTrack(1));
  t->Init();
  int64_t pts, offset;
  int32_t length;
  // 100 + 200 fill 300 exactly: the block ends after the second sample.
  ASSERT_EQ(t->GetBlock(&pts, 300, 1 << 20, &offset, &length), 1);
  EXPECT_EQ(length, 300);
  // The third alone; a block never crosses its chunk.
  ASSERT_EQ(t->GetBlock(&pts, 1000, 1 << 20, &offset, &length), 1);
  EXPECT_EQ(length, 300);
  EXPECT_EQ(offset, kMdatStart + 300);
  ASSERT_EQ(t->GetBlock(&pts, 1000, 1 << 20, &offset, &length), 1);
  EXPECT_EQ(length, 110);
  EXPECT_EQ(pts, 3 * 10000000LL);
  // After the last chunk no block is left.
  EXPECT_EQ(t->GetBlock(&pts, 1000, 1 << 20, &offset, &length), 0);
  // A seek to 3 s reports 2 s with sample index 2 current, and a seek to 1 s lands on index 1. A
  // seek to 5 s leaves index 5, past the last sample, so nothing more is read.
  EXPECT_EQ(t->Seek(3 * 10000000LL), 2 * 10000000LL);
  EXPECT_EQ(t->nCurSample, 2);
  EXPECT_EQ(t->Seek(1 * 10000000LL), 1 * 10000000LL);
  EXPECT_EQ(t->nCurSample, 1);
  t->Seek(5 * 10000000LL);
  EXPECT_EQ(t->nCurSample, 5);
  EXPECT_EQ(t->GetBlock(&pts, 1000, 1 << 20, &offset, &length), 0);
}

TEST(Mp4Demuxer, RefusesOtherFormatsAndTellsBlockSize) {
  Opened o(Movie({Video()}));
  ASSERT_TRUE(mvtest::OpenTestLog(mvtest::AppDir()));
  EXPECT_FALSE(o.Open("AVI "));
  // The refused FourCC is logged inside brackets; the test log is opened in the application
  // directory first.
  EXPECT_NE(mvtest::TestLogText().find("Mp4Demux::Not supported file format[AVI ]"), std::string::npos);
  EXPECT_TRUE(o.Open("mov "));
  // The maximum block size is the largest sample, 40 bytes.
  EXPECT_EQ(o.demux.GetMaxBlockSize(), 40);
  TrackSpec empty = Video();
  empty.sizes.assign(4, 0);
  Opened z(Movie({empty}));
  ASSERT_TRUE(z.Open());
  // When every sample size is 0, the maximum is 2097152 bytes (2 MiB).
  EXPECT_EQ(z.demux.GetMaxBlockSize(), 2097152);
  EXPECT_TRUE(Mp4Demux::IsSupportedFormat(FourCC("3gp2")));
  EXPECT_FALSE(Mp4Demux::IsSupportedFormat(0));
}

TEST(Mp4Demuxer, ShortReadsGiveShortBlocks) {
  TrackSpec t = Video();
  const size_t length = Movie({t}).size();
  t.stco = {kMdatStart, uint32_t(length - 33)};
  Opened o(Movie({t}));
  ASSERT_TRUE(o.Open());
  Block blk(o.demux.GetMaxBlockSize());
  // The last sample starts 3 bytes before the end: it has 3 of its 40.
  std::vector<int32_t> sizes;
  while (o.demux.GetBlock(&blk.b, STREAM_GET_NEXT)) sizes.push_back(blk.b.nDataEnd);
  EXPECT_EQ(sizes, (std::vector<int32_t>{10, 20, 30, 3}));
}

TEST(Mp4Demuxer, HugeSamplesZeroClocksAndZeroDeltasAreRefused) {
  TrackSpec t = Video();
  // 0x80000000 is one past INT32_MAX, so the second sample is stored as -1 and reading stops
  // there; it does not raise the maximum block size.
  t.sizes = {10, 0x80000000u, 30, 40};
  Opened o(Movie({t}));
  ASSERT_TRUE(o.Open());
  EXPECT_EQ(o.demux.GetMaxBlockSize(), 40);
  Block blk(o.demux.GetMaxBlockSize());
  int blocks = 0;
  while (o.demux.GetBlock(&blk.b, STREAM_GET_NEXT)) ++blocks;
  EXPECT_EQ(blocks, 1);  // the track ends at the refused sample
  // Time tables that claim more samples than the size tables hold.
  TrackSpec empty = Video();
  empty.sizes = {0, 0, 0, 0};
  // The time table claims 1,000,000 samples but only four sizes exist, so four blocks are
  // delivered.
  empty.stts = {{1000000, 1}};
  Opened e(Movie({empty}));
  ASSERT_TRUE(e.Open());
  blocks = 0;
  while (e.demux.GetBlock(&blk.b, STREAM_GET_NEXT)) ++blocks;
  EXPECT_EQ(blocks, 4);
  TrackSpec clockless = Sound(1, "twos", 16);
  // A sound track with timescale 0 gives no stream block and no seek. The file information drops
  // it because its duration reads as 0.
  clockless.timescale = 0;
  Opened z(Movie({clockless, Video(2)}));
  ASSERT_TRUE(z.Open());
  Block b2(z.demux.GetMaxBlockSize());
  b2.b.nType = MEDIA_BLOCK_AUDIO;
  b2.b.dwStreamID = 1;
  EXPECT_EQ(z.demux.GetBlock(&b2.b, STREAM_GET_STREAM), 0);
  EXPECT_EQ(z.demux.Seek(10000000, 0, 1), -1);
  mvtest::MemoryStreamReader stream(Movie({clockless, Video(2)}));
  MEDIA_FILE_INFO* info = Mp4GetFileInfo(*stream.Reader());
  ASSERT_TRUE(info);
  EXPECT_EQ(info->pPrograms[0].nAudioCount, 0);
  AVInfoRelease(info);
  TrackSpec still = Video();
  // Two zero-length samples leave samples 0 to 2 all at tick 0 and sample 3 at tick 100. A seek to
  // tick 150 lands at 100.
  still.stts = {{2, 0}, {2, 100}};
  Opened d(Movie({still}));
  ASSERT_TRUE(d.Open());
  EXPECT_EQ(d.demux.Seek(150 * 10000000LL / 600, 0, 1), 100 * 10000000LL / 600);
}

TEST(Mp4Demuxer, ExtraData) {
  TrackSpec t = Video();
  // An avcC child becomes the first configuration buffer, 5 bytes long here.
  t.entryChildren = Box("avcC", {1, 2, 3, 4, 5});
  Opened o(Movie({t, Video(2)}));
  ASSERT_TRUE(o.Open());
  EXTRA_DATA* e = o.demux.GetExtraData(1);
  ASSERT_TRUE(e);
  ASSERT_EQ(e->nSize[0], 5);
  EXPECT_EQ(e->pData[0][4], 5);
  AVReleaseExtraData(e);
  e = o.demux.GetExtraData(2);
  ASSERT_TRUE(e);
  // A track with no configuration still gets a record, with size 0. An unknown ID gives null.
  EXPECT_EQ(e->nSize[0], 0);
  AVReleaseExtraData(e);
  EXPECT_EQ(o.demux.GetExtraData(7), nullptr);
}

TEST(Mp4Info, NamesAndKinds) {
  TrackSpec v = Video(1);
  TrackSpec a = Sound(2, "mp4a", 16);
  a.constSize = 0;
  a.sizes = {10, 10, 10};
  TrackSpec raw = Sound(3, "raw ", 8);
  TrackSpec silent = Sound(4, "twos", 16);
  // Track 4 has zero duration and is erased, which leaves two audio streams. Track 3 is the last
  // one kept, so it is the program's audio ID.
  silent.duration = 0;
  mvtest::MemoryStreamReader stream(Movie({v, a, raw, silent}));
  MEDIA_FILE_INFO* info = Mp4GetFileInfo(*stream.Reader());
  ASSERT_TRUE(info);
  EXPECT_EQ(info->dwFourCC, FourCC("mp41"));
  EXPECT_STREQ(info->szFormatName, L"QuickTime mp4 format");
  ASSERT_EQ(info->nProgramCount, 1);
  const ProgramInfo& p = info->pPrograms[0];
  ASSERT_EQ(p.nVideoCount, 1);
  ASSERT_EQ(p.nAudioCount, 2);
  EXPECT_EQ(p.pVideoStreams[0].dwFourCC, FourCC("avc1"));
  EXPECT_STREQ(p.pVideoStreams[0].szCodecName, L"H.264");
  EXPECT_EQ(p.pAudioStreams[0].dwFourCC, FourCC("AAC "));
  EXPECT_STREQ(p.pAudioStreams[0].szCodecName, L"AAC");
  EXPECT_EQ(p.pAudioStreams[0].audioInfo.nBitsPerSample, 16);
  EXPECT_EQ(p.pAudioStreams[1].dwFourCC, FourCC("PCM8"));
  EXPECT_STREQ(p.pAudioStreams[1].szCodecName, L"PCM U8");
  EXPECT_EQ(p.dwAudioID, 3u);
  AVInfoRelease(info);
}

TEST(Mp4Info, QcelpInAacConfiguration) {
  TrackSpec a = Sound(1, "mp4a", 16);
  // A tag-3 descriptor (ES ID 1, flags 0), then a tag-4 descriptor with object type 0x40 and 12
  // more bytes, then a tag-5 descriptor whose 4 bytes are "Qcel". The AAC stream is therefore
  // relabelled as QCELP.
  Bytes esds = {0, 0, 0, 0, 3, 20, 0, 1, 0, 4, 15, 0x40, 0x15, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 5, 4};
  Tag(esds, "Qcel");
  a.entryChildren = Box("esds", esds);
  a.channels = 2;
  mvtest::MemoryStreamReader stream(Movie({a}));
  MEDIA_FILE_INFO* info = Mp4GetFileInfo(*stream.Reader());
  ASSERT_TRUE(info);
  ASSERT_EQ(info->pPrograms[0].nAudioCount, 1);
  const StreamInfo& s = info->pPrograms[0].pAudioStreams[0];
  EXPECT_EQ(s.dwFourCC, FourCC("CELP"));
  EXPECT_STREQ(s.szCodecName, L"QCELP AUDIO");
  EXPECT_EQ(s.audioInfo.nChannels, 1);
  AVInfoRelease(info);
  // Three bytes are too few for the four-byte search.
  EXPECT_EQ(bSearchQCEL(reinterpret_cast<const unsigned char*>("Qce"), 3), 0);
}

TEST(Mp4Tags, LookupsAndOutputFourCC) {
  EXPECT_EQ(codec_get_id(codec_movaudio_tags, FourCC("sowt")), 10000);
  EXPECT_EQ(codec_get_id(codec_movaudio_tags, FourCC("RAW ")), 32);
  EXPECT_EQ(codec_get_id(codec_movaudio_tags, FourCC("avc1")), 0);
  EXPECT_EQ(codec_get_id(ff_mp4_obj_type, 0x4A), 1);
  EXPECT_EQ(codec_get_tag(codec_movvideo_tags, 38), FourCC("avc1"));
  EXPECT_EQ(av_get_bits_per_sample(50005), 24);
  struct Case {
    const char* format;
    bool video;
    const char* out;
  };
  // Each case maps a stored format and track kind to the output FourCC. The same raw tag maps
  // differently for sound and for video.
  const Case cases[] = {{"raw ", false, "PCM8"}, {"raw ", true, "raw "}, {"dvc ", true, "DVSD"},
                        {"hdv2", true, "MP2V"},  {"mp4a", false, "AAC "}, {"avc1", true, "avc1"},
                        {".mp3", false, "MP3 "}, {"ac-3", false, "AC3 "}, {"sowt", false, "PCM "},
                        {"lpcm", false, "lpcm"}};
  for (const Case& c : cases)
    EXPECT_EQ(Mp4OutputFourCC(MakeFourCC(c.format[0], c.format[1], c.format[2], c.format[3]), c.video),
              MakeFourCC(c.out[0], c.out[1], c.out[2], c.out[3]))
        << c.format;
  EXPECT_EQ(Mp4OutputFourCC(MakeFourCC('m', 's', 0, 0x11), false), FourCC("PMIW"));
  EXPECT_STREQ(Mp4CodecName(FourCC("twos"), false), L"PCM 16 Big Ending");
  EXPECT_STREQ(Mp4CodecName(FourCC("dvc "), true), L"DV (Digital Video)");
  // Twelve is one past the last file mode.
  EXPECT_EQ(GetFileModeInfo(12), nullptr);
}

}  // namespace
