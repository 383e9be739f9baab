/*
 * Runs TSDemuxer over whole files held in memory and checks what it delivers against ffmpeg and
 * ffprobe, or against streams built packet by packet with TsBuilder. Opened wraps one demuxer, its
 * reader and a block over one buffer. Helpers collect the stamped blocks of a file and check that
 * decode times keep stepping forward. The tests cover packet sizes, payload bytes, time stamps,
 * seeks by packet index and by time, and repair of time-line jumps and counter wraps. They also
 * cover VC-1 extra data, a file with zero duration and recovery after lost sync.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>

#include "MediaInfo.h"
#include "PortTypes.h"
#include "FindStream.h"
#include "TSDemuxer.h"
#include "TestFiles.h"
#include "TsTestSupport.h"

using namespace tstest;

namespace {

// A demuxer over a memory reader, and the blocks it delivers.
struct Opened {
  std::unique_ptr<MemoryReader> mem;
  std::unique_ptr<TSDemuxer> demux;
  std::vector<uint8_t> buffer;
  MEDIA_BLOCK block = {};

  // A file that fails to open leaves demux null, so every test checks it before use.
  explicit Opened(std::vector<uint8_t> bytes) {
    mem = std::make_unique<MemoryReader>(std::move(bytes));
    demux = std::make_unique<TSDemuxer>(CodecParsers{});
    if (!demux->Open(*mem->Reader(), FourCC("TS  "), 0)) demux.reset();
    // 204 bytes hold a whole packet of every framing tested here (188, 192 or 204).
    buffer.resize(204);
    block.pBuffer = buffer.data();
  }
  // Sets the stream id and the data end before each call, since delivering a block rewrites both;
  // only a return of 1 counts as a block.
  bool Next(STREAM_GET_FLAG flag, unsigned id = 0) {
    block.dwStreamID = id;
    block.nDataEnd = int(buffer.size());
    return demux->GetBlock(&block, flag) == 1;
  }
};

struct Stamp {
  int64_t pts, dts;
};

// Keys the time stamps of every block that carries a PTS or a DTS by stream id. The guard ends a
// delivery loop that never stops.
std::map<unsigned, std::vector<Stamp>> AllStamps(Opened& o) {
  std::map<unsigned, std::vector<Stamp>> out;
  for (int guard = 0; guard < 1000000 && o.Next(STREAM_GET_NEXT); ++guard)
    if (o.block.llPTS != -1 || o.block.llDTS != -1)
      out[o.block.dwStreamID].push_back({o.block.llPTS, o.block.llDTS});
  return out;
}

// The reference payload: ffmpeg copies the video stream unchanged into a raw MPEG-2 video file.
std::vector<uint8_t> ElementaryVideo(const std::string& dir, const std::string& ts) {
  const std::string out = dir + "/video.m2v";
  EXPECT_EQ(mvtest::RunProgram({"ffmpeg", "-nostdin", "-y", "-loglevel", "error", "-i", ts, "-map",
                                "0:v", "-c", "copy", "-f", "mpeg2video", out}),
            0);
  return mvtest::ReadFile(out);
}

class TsDemuxerTest : public ::testing::Test {
 protected:
  std::string dir = mvtest::MakeTempDir("demux");
};

TEST_F(TsDemuxerTest, BlockSizeAndUnknownStream) {
  const auto made = MakeMpeg2Ac3Files({{"a.ts", {}}, {"a.m2ts", {"-mpegts_m2ts_mode", "1"}}});
  const std::string ts = made[0], m2ts = made[1];
  ASSERT_FALSE(ts.empty());
  ASSERT_FALSE(m2ts.empty());
  Opened a(mvtest::ReadFile(ts));
  Opened b(mvtest::ReadFile(m2ts));
  ASSERT_TRUE(a.demux && b.demux);
  EXPECT_EQ(a.demux->GetMaxBlockSize(), 188);
  EXPECT_EQ(b.demux->GetMaxBlockSize(), 192);
  EXPECT_EQ(a.mem->ReadAhead(), 1);  // delivery runs with the read-ahead on
  // Asking for a stream id the file does not have must fail at once, without reading a single
  // byte.
  const int64_t before = a.mem->BytesRead();
  EXPECT_FALSE(a.Next(STREAM_GET_STREAM, 0x999));
  EXPECT_EQ(a.mem->BytesRead(), before);
  EXPECT_TRUE(a.Next(STREAM_GET_STREAM, 0x100));

  // 5000 zero bytes hold no sync byte, so Open must fail.
  Opened none(std::vector<uint8_t>(5000, 0x00));
  EXPECT_FALSE(none.demux);
}

TEST_F(TsDemuxerTest, VideoPayloadEqualsFfmpegElementaryStream) {
  const auto made = MakeMpeg2Ac3Files({{"a.ts", {}}, {"a.m2ts", {"-mpegts_m2ts_mode", "1"}}});
  const std::string ts = made[0], m2ts = made[1];
  ASSERT_FALSE(ts.empty() || m2ts.empty());
  const std::vector<uint8_t> want = ElementaryVideo(dir, ts);
  ASSERT_GT(want.size(), 1000u);
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  // The 204-byte case rebuilds the same packets at 204 bytes each with Reframe.
  const Case cases[] = {
      {"188", mvtest::ReadFile(ts)},
      {"M2TS", mvtest::ReadFile(m2ts)},
      {"204", Reframe(mvtest::ReadFile(ts), 204)},
  };
  for (const Case& c : cases) {
    // Both delivery modes must give the same bytes. With STREAM_GET_NEXT, blocks of other streams
    // arrive as well and are skipped.
    for (STREAM_GET_FLAG flag : {STREAM_GET_STREAM, STREAM_GET_NEXT}) {
      Opened o(c.bytes);
      ASSERT_TRUE(o.demux) << c.what;
      // ffmpeg's M2TS mode numbers the video 0x1011.
      const unsigned pid = o.demux->Info()->pPrograms[0].pVideoStreams[0].dwStreamID;
      std::vector<uint8_t> got;
      while (o.Next(flag, pid)) {
        if (o.block.dwStreamID != pid) continue;
        EXPECT_EQ(o.block.nType, 2);
        ASSERT_LE(o.block.nDataOffset, o.block.nDataEnd);
        // Even with 192- and 204-byte packets, the payload ends within the first 188 bytes of the
        // buffer.
        ASSERT_LE(o.block.nDataEnd, 188);
        got.insert(got.end(), o.buffer.begin() + o.block.nDataOffset,
                   o.buffer.begin() + o.block.nDataEnd);
      }
      EXPECT_TRUE(got == want) << c.what << " flag " << flag << ": " << got.size() << " bytes, want "
                               << want.size();
    }
  }
}

TEST_F(TsDemuxerTest, BlockTimesMatchFfprobePackets) {
  const std::string ts = MakeMpeg2Ac3("a.ts");
  ASSERT_FALSE(ts.empty());
  Opened o(mvtest::ReadFile(ts));
  ASSERT_TRUE(o.demux);
  auto stamps = AllStamps(o);
  const FfInfo ff = Ffprobe(ts);
  struct Case {
    const char* select;
    unsigned pid;
    bool video;
  };
  for (const Case& c : {Case{"video", 0x100, true}, Case{"audio", 0x101, false}}) {
    ASSERT_TRUE(ff.Of(c.select));
    auto packets = ff.Of(c.select)->packets;
    const auto& got = stamps[c.pid];
    if (!c.video) {
      // ffprobe splits audio PES packets into frames: each PES time is that
      // of its first frame.
      std::vector<ProbePacket> firsts;
      // For each PES time stamp, ffprobe packets are skipped until one matches and that one is
      // kept, so both lists hold one entry per PES packet.
      size_t j = 0;
      for (const Stamp& g : got) {
        while (j < packets.size() && Ticks32(packets[j].pts) != BlockTicks(g.pts)) ++j;
        if (j < packets.size()) firsts.push_back(packets[j++]);
      }
      packets = firsts;
    }
    ASSERT_EQ(got.size(), packets.size()) << c.select;
    ASSERT_GT(got.size(), 5u) << c.select;
    int withDts = 0;
    for (size_t i = 0; i < got.size(); ++i) {
      // Times are compared through the BlockTicks and Ticks32 helpers, not as raw values.
      EXPECT_EQ(BlockTicks(got[i].pts), Ticks32(packets[i].pts)) << c.select << " " << i;
      if (packets[i].dts != packets[i].pts) {
        // The header carries a DTS: that is the decode time.
        EXPECT_EQ(BlockTicks(got[i].dts), Ticks32(packets[i].dts)) << c.select << " " << i;
        ++withDts;
      } else if (c.video) {
        EXPECT_EQ(got[i].dts, -1) << i;  // a video PTS alone gives no decode time
      } else {
        EXPECT_EQ(got[i].dts, got[i].pts) << i;
      }
    }
    if (c.video) {
      // More than ten video blocks must carry a DTS that differs from the PTS, so that the
      // separate DTS path is really taken.
      EXPECT_GT(withDts, 10);
    }
  }
}

TEST_F(TsDemuxerTest, PacketIndexSeek) {
  const std::string ts = MakeMpeg2Ac3("a.m2ts", {"-mpegts_m2ts_mode", "1"});
  ASSERT_FALSE(ts.empty());
  const std::vector<uint8_t> bytes = mvtest::ReadFile(ts);
  Opened o(bytes);
  ASSERT_TRUE(o.demux);
  // M2TS packets are 192 bytes long, and the first sync byte lies 4 bytes in.
  const int size = 192, offset = 4;
  const int64_t packets = int64_t(bytes.size() - offset) / size;
  for (int64_t k : {int64_t(0), int64_t(7), packets / 2, packets - 3}) {
    // Mode 4 seeks by packet index, and both the return value and PacketCounter equal k. After one
    // block, PacketCounter minus one is the delivered packet's index: for index 7 its bytes start
    // at 7 × 192 + 4 = 1348.
    EXPECT_EQ(o.demux->Seek(k, 4, 0x100), k);
    EXPECT_EQ(o.demux->PacketCounter(), k);
    ASSERT_TRUE(o.Next(STREAM_GET_NEXT));
    // The block is the first packet with payload at or after k.
    const int64_t at = (o.demux->PacketCounter() - 1) * size + offset;
    EXPECT_GE(o.demux->PacketCounter() - 1, k);
    EXPECT_EQ(memcmp(o.buffer.data(), bytes.data() + at, size_t(size)), 0) << k;
  }
  // A negative index and mode 2 both return -1, and a seek to packet 0 still works afterwards.
  EXPECT_EQ(o.demux->Seek(-1, 4, 0x100), -1);
  EXPECT_EQ(o.demux->Seek(0, 2, 0x100), -1);
  EXPECT_EQ(o.demux->Seek(0, 4, 0x100), 0);
}

TEST_F(TsDemuxerTest, TimeSeekLandsHalfASecondBeforeTheTarget) {
  const std::string ts = MakeMpeg2Ac3("a.ts", {}, 4);
  ASSERT_FALSE(ts.empty());
  Opened o(mvtest::ReadFile(ts));
  ASSERT_TRUE(o.demux);
  for (unsigned pid : {0x100u, 0x101u}) {
    // Positions count from the stream's first time stamp.
    const StreamInfo* s = FindStream(o.demux->Info(), (unsigned short)pid);
    ASSERT_NE(s, nullptr);
    const int64_t t0 = s->llStartTime;
    for (int64_t position : {int64_t(0), int64_t(1000000), int64_t(4000000), int64_t(5000000),
                             int64_t(15000000), int64_t(25000000)}) {
      // Mode 0 takes a time in 100 ns units, counted from t0, and lands on a stamp between 1 s and
      // 0.5 s before the target. For 1.5 s that is between t0 + 0.5 s and t0 + 1 s; both bounds
      // clamp to t0 for targets under 0.5 s.
      const int64_t t = o.demux->Seek(position, 0, pid);
      // Within the first half second: the stream's first time stamp.
      EXPECT_GE(t, std::max(t0, t0 + position - 10000000) - 1) << pid << " " << position;
      EXPECT_LE(t, std::max(t0, t0 + position - 5000000) + 1) << pid << " " << position;
      // Delivery goes on from the packet that gave that time.
      ASSERT_TRUE(o.Next(STREAM_GET_STREAM, pid));
      EXPECT_EQ(o.block.llDTS, t);
    }
    // Past the end the search keeps finding the last stamps: it lands there.
    const int64_t end = o.demux->Seek(600000000, 1, pid);
    EXPECT_GE(end, t0 + int64_t(s->dDuration * 1e7) - 10000000) << pid;
    EXPECT_LE(end, t0 + int64_t(s->dDuration * 1e7) + 1) << pid;
    // The largest times either way land on an end without overflowing.
    EXPECT_EQ(o.demux->Seek(INT64_MAX, 0, pid), end) << pid;
    EXPECT_NEAR(double(o.demux->Seek(INT64_MIN, 0, pid)), double(t0), 1.0) << pid;
  }
  // An unknown stream id returns -1.
  EXPECT_EQ(o.demux->Seek(0, 0, 0x999), -1);
}

// Revised decode times of every stamped block of a stream.
std::vector<int64_t> DecodeTimes(Opened& o, unsigned pid) {
  std::vector<int64_t> out;
  const auto stamps = AllStamps(o);
  if (!stamps.count(pid)) return out;
  for (const Stamp& s : stamps.at(pid))
    if (s.dts != -1) out.push_back(s.dts);
  return out;
}

// Each step between consecutive decode times must be positive and no larger than maxStep; 5000000
// is 0.5 s in 100 ns units.
void ExpectContinuous(const std::vector<int64_t>& times, int64_t maxStep, const char* what) {
  ASSERT_GT(times.size(), 5u) << what;
  for (size_t i = 1; i < times.size(); ++i) {
    const int64_t step = times[i] - times[i - 1];
    EXPECT_GT(step, 0) << what << " at " << i;
    EXPECT_LE(step, maxStep) << what << " at " << i;
  }
}

TEST_F(TsDemuxerTest, ConcatenatedFilesStayContinuousAcrossEveryRestart) {
  // The third file restarts at the first one's times: two jumps, +50 s and -50 s.
  const auto made = MakeMpeg2Ac3Files({{"1.ts", {}}, {"2.ts", {"-output_ts_offset", "50"}}});
  ASSERT_FALSE(made[0].empty() || made[1].empty());
  std::vector<uint8_t> all;
  for (const std::string& p : {made[0], made[1], made[0]}) {
    const auto bytes = mvtest::ReadFile(p);
    all.insert(all.end(), bytes.begin(), bytes.end());
  }
  Opened audio(all);
  ASSERT_TRUE(audio.demux);
  const auto at = DecodeTimes(audio, 0x101);
  ExpectContinuous(at, 5000000, "audio");
  // Three files of about 2 s: the repaired time line spans about 6 s.
  EXPECT_NEAR(double(at.back() - at.front()) / 1e7, 5.6, 0.5);
  Opened video(all);
  const auto vt = DecodeTimes(video, 0x100);
  ExpectContinuous(vt, 5000000, "video");
  // The video is checked on its own demuxer and must span the same time as the audio, within 0.5
  // s.
  EXPECT_NEAR(double(vt.back() - vt.front()) / 1e7, double(at.back() - at.front()) / 1e7, 0.5);
}

TEST_F(TsDemuxerTest, WrapOfTheTickCounterIsRepaired) {
  // At 90 kHz the 33-bit stamp counter holds 2^33 ticks, about 95443.7 s. An offset of 95442 s
  // therefore puts the wrap inside a file of about 2 s.
  const std::string w = MakeMpeg2Ac3("w.ts", {"-output_ts_offset", "95442"});
  ASSERT_FALSE(w.empty());
  Opened audio(mvtest::ReadFile(w));
  ASSERT_TRUE(audio.demux);
  ExpectContinuous(DecodeTimes(audio, 0x101), 5000000, "audio");
  Opened video(mvtest::ReadFile(w));
  ExpectContinuous(DecodeTimes(video, 0x100), 5000000, "video");
}

TEST_F(TsDemuxerTest, ReferenceJumpTakesThePreviousStep) {
  TsBuilder b;
  b.Pat({{1, 0x1000}});
  b.Pmt(0x1000, 1, {{0x02, 0x100}, {0x04, 0x101}});
  int64_t audio = 2000000;
  for (int i = 0; i < 60; ++i) {
    if (i == 20) audio += 900000;   // +10 s
    if (i == 40) audio -= 1800000;  // -20 s: the second repair adds to the first
    b.Pes(0x101, 0xC0, audio, -1, std::vector<uint8_t>(100, 0x11));
    audio += 2160;  // 24 ms
    b.Pes(0x100, 0xE0, 93600 + i * 1800, 90000 + i * 1800, std::vector<uint8_t>(100, 0x22));
  }
  Opened o(b.Bytes());
  ASSERT_TRUE(o.demux);
  const auto stamps = AllStamps(o);
  const auto& a = stamps.at(0x101);
  ASSERT_EQ(a.size(), 60u);
  // The audio's normal step is 2160 ticks, which is 24 ms or 240000 in 100 ns units. After both
  // jumps are repaired, every step must equal it within 1.
  const int64_t step = PesTicksTo100ns(2000000 + 2160) - PesTicksTo100ns(2000000);
  for (size_t i = 1; i < a.size(); ++i) EXPECT_NEAR(double(a[i].dts - a[i - 1].dts), double(step), 1.0) << i;
  // The video never jumped and has nothing to repair.
  const auto& v = stamps.at(0x100);
  // 1800 ticks per frame is 20 ms, and these decode times must come through unchanged.
  for (size_t i = 0; i < v.size(); ++i) EXPECT_EQ(v[i].dts, PesTicksTo100ns(90000 + i * 1800));
}

TEST_F(TsDemuxerTest, Vc1ExtraDataIsTheHeadersBeforeTheFirstFrame) {
  TsBuilder b;
  b.Pat({{1, 0x1000}});
  b.Pmt(0x1000, 1, {{0xEA, 0x100}, {0x02, 0x200}});
  const std::vector<uint8_t> headers = {0, 0, 1, 0x0F, 0xCA, 0xFE, 0x01, 0, 0, 1, 0x0E, 0xBE, 0xEF};
  // The first frame's data is the header bytes followed by a frame start; later frames carry only
  // a frame.
  std::vector<uint8_t> first = headers;
  for (uint8_t x : {0, 0, 1, 0x0D, 0x55, 0x66}) first.push_back(x);
  for (int i = 0; i < 10; ++i) {
    b.Pes(0x100, 0xFD, 93600 + i * 3600, 90000 + i * 3600, i == 0 ? first : std::vector<uint8_t>{0, 0, 1, 0x0D, 1});
    b.Pes(0x200, 0xE0, 93600 + i * 3600, 90000 + i * 3600, std::vector<uint8_t>{0, 0, 1, 0xB3});
  }
  Opened o(b.Bytes());
  ASSERT_TRUE(o.demux);
  // Two blocks are delivered first, so the extra data is requested while delivery is under way.
  ASSERT_TRUE(o.Next(STREAM_GET_NEXT));
  ASSERT_TRUE(o.Next(STREAM_GET_NEXT));
  const int64_t counter = o.demux->PacketCounter();
  EXTRA_DATA* extra = o.demux->GetExtraData(0x100);
  ASSERT_NE(extra, nullptr);
  EXPECT_EQ(std::vector<uint8_t>(extra->pData[0], extra->pData[0] + extra->nSize[0]), headers);
  AVReleaseExtraData(extra);
  // Gathering the extra data must leave the delivery position where it was.
  EXPECT_EQ(o.demux->PacketCounter(), counter);
  // The MPEG-2 stream and an unknown id both give no extra data.
  EXPECT_EQ(o.demux->GetExtraData(0x200), nullptr);
  EXPECT_EQ(o.demux->GetExtraData(0x999), nullptr);
}

}  // namespace

namespace {

TEST(TsDemuxerEdges, ZeroDurationFileSeeksWithoutDividingByIt) {
  // One time stamp per stream: a duration of 0 and no bit-rate estimate.
  TsBuilder b;
  b.Pat({{1, 0x1000}});
  b.Pmt(0x1000, 1, {{0x02, 0x100}, {0x04, 0x101}});
  // 93600 and 90000 ticks give a PTS of 1.04 s and a DTS of 1 s (10400000 and 10000000). The
  // audio's DTS copies its PTS, so both streams start at 10000000.
  b.Pes(0x100, 0xE0, 93600, 90000, std::vector<uint8_t>(2000, 0x22));
  b.Pes(0x101, 0xC0, 90000, -1, std::vector<uint8_t>(500, 0x11));
  for (int i = 0; i < 20; ++i) b.Pat({{1, 0x1000}});
  Opened o(b.Bytes());
  ASSERT_TRUE(o.demux);
  EXPECT_EQ(o.demux->Info()->dDuration, 0);
  EXPECT_EQ(o.demux->Seek(10000000, 0, 0x100), 10000000);  // the only stamp, 0.5 s before the target
  // Before the first stamp's window: the first stamp, found twice.
  EXPECT_EQ(o.demux->Seek(0, 0, 0x101), 10000000);
  // The stream's first time stamp lies 0.5 s before a target of 0.5 s.
  EXPECT_EQ(o.demux->Seek(5000000, 0, 0x101), 10000000);
  ASSERT_TRUE(o.Next(STREAM_GET_STREAM, 0x101));
  EXPECT_EQ(o.block.llDTS, 10000000);
}

}  // namespace

namespace {

TEST(TsDemuxerEdges, LostSyncResumesAtTheNextPacket) {
  const std::string ts = MakeMpeg2Ac3("a.ts");
  ASSERT_FALSE(ts.empty());
  const std::vector<uint8_t> bytes = mvtest::ReadFile(ts);
  auto count = [](const std::vector<uint8_t>& file) {
    Opened o(file);
    EXPECT_TRUE(o.demux);
    size_t n = 0;
    while (o.demux && o.Next(STREAM_GET_NEXT)) ++n;
    return n;
  };
  const size_t whole = count(bytes);
  std::vector<uint8_t> flipped = bytes;
  flipped[100 * 188] = 0x48;
  EXPECT_EQ(count(flipped), whole - 1);  // only the damaged packet is lost
  std::vector<uint8_t> gap = bytes;
  // Cutting 50 bytes out of packet 100 shifts every later packet. At most two blocks may be lost
  // before the demuxer finds sync again.
  gap.erase(gap.begin() + 100 * 188 + 60, gap.begin() + 100 * 188 + 110);
  EXPECT_GE(count(gap), whole - 2);
}

}  // namespace
