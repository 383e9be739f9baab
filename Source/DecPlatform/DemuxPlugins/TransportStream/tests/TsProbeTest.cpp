/*
 * Tests the transport-stream probe (TSGetFileInfo) against files that ffmpeg encodes and ffprobe
 * reads back, and against small streams built packet by packet with TsBuilder. ProbeBytes wraps
 * the bytes in a MemoryReader and probes with the host's codec parsers. ProbeFile does the same
 * for a fixture file. Each test then compares the programs, stream PIDs, FourCCs, start times,
 * offsets and durations with ffprobe's figures or with the stamps the test wrote itself. Damaged,
 * reframed and oversized inputs check that the probe still ends and still reports the same times.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "DecoderHub/DecoderHub.h"
#include "MediaInfo.h"
#include "PortTypes.h"
#include "TestFiles.h"
#include "TsProbe.h"
#include "TsTestSupport.h"

using namespace tstest;

namespace {

struct InfoDeleter {
  void operator()(MEDIA_FILE_INFO* info) const { AVInfoRelease(info); }
};
using InfoPtr = std::unique_ptr<MEDIA_FILE_INFO, InfoDeleter>;

struct Probed {
  InfoPtr info;
  int size = 0;
  // Starts at -1 so that a probe which never writes the offset fails against the expected 0 or 4.
  int offset = -1;
};

Probed ProbeBytes(const std::vector<uint8_t>& bytes) {
  MemoryReader mem(bytes);
  Probed p;
  p.info.reset(TSGetFileInfo(mem.Reader(), HostCodecParsers(), &p.size, &p.offset));
  // Every probe is also checked to leave the reader's ReadAhead at 0 once it returns.
  EXPECT_EQ(mem.ReadAhead(), 0);
  return p;
}

Probed ProbeFile(const std::string& path) { return ProbeBytes(mvtest::ReadFile(path)); }

// The start time of ffprobe's first packet of a stream: its DTS (the
// demuxer's decode time) on the 32-bit tick counter, in 100 ns.
int64_t FirstDts100ns(const FfStream* s) {
  // -2 matches no real start time, so a stream that ffprobe lacks fails the comparison.
  if (!s || s->packets.empty()) return -2;
  // Cuts the DTS to its low 32 bits and converts 90 kHz ticks to 100 ns: 90000 ticks gives 90000 ×
  // 1000 / 9 = 10,000,000, one second.
  return int64_t(Ticks32(s->packets[0].dts)) * 1000 / 9;
}

struct FixtureCase {
  const char* what;
  std::string path;
  int size;
  int offset;
  uint32_t videoFourcc;
  uint32_t audioFourcc;
};

class TsProbeTest : public ::testing::Test {};

TEST_F(TsProbeTest, ProgramsStreamsAndTimesMatchFfprobe) {
  // The M2TS option puts a 4-byte prefix before each 188-byte packet, so packets are 192 bytes and
  // the sync byte sits at offset 4. The 95442 s offset is 8,589,780,000 ticks, just under 2^33, so
  // the stamps cross the 33-bit wrap.
  const auto made = MakeMpeg2Ac3Files({{"a.ts", {}},
                                            {"a.m2ts", {"-mpegts_m2ts_mode", "1"}},
                                            {"w.ts", {"-output_ts_offset", "95442"}}});
  std::vector<FixtureCase> cases = {
      {"MPEG-2 and AC-3", made[0], 188, 0, FourCC("MP2V"), FourCC("AC3 ")},
      {"M2TS", made[1], 192, 4, FourCC("MP2V"), FourCC("AC3 ")},
      {"33-bit wrap", made[2], 188, 0, FourCC("MP2V"), FourCC("AC3 ")},
  };
  // A missing encoder is recorded as a failure rather than a skip, so the lost coverage shows in
  // the results.
  if (HaveEncoder("libx264"))
    cases.push_back({"H.264 and AAC", MakeH264Aac("h.ts"), 188, 0, FourCC("T264"), FourCC("TAAC")});
  else
    ADD_FAILURE() << "ffmpeg has no libx264: the H.264 case is not run";

  for (const FixtureCase& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_FALSE(c.path.empty());
    Probed p = ProbeFile(c.path);
    ASSERT_TRUE(p.info);
    const MEDIA_FILE_INFO& info = *p.info;
    EXPECT_EQ(p.size, c.size);
    EXPECT_EQ(p.offset, c.offset);
    EXPECT_EQ(info.dwFourCC, FourCC("TS  "));
    EXPECT_STREQ(info.szFormatName, L"Transport Stream");
    const FfInfo ff = Ffprobe(c.path);
    const FfStream* fv = ff.Of("video");
    const FfStream* fa = ff.Of("audio");
    ASSERT_TRUE(fv && fa);
    ASSERT_EQ(info.nProgramCount, 1);
    const ProgramInfo& prog = info.pPrograms[0];
    EXPECT_EQ(prog.dwProgramNumber, uint32_t(ff.programNumber));
    EXPECT_EQ(prog.dwProgramID, uint32_t(ff.pmtPid));
    ASSERT_EQ(prog.nVideoCount, 1);
    ASSERT_EQ(prog.nAudioCount, 1);
    const StreamInfo& v = prog.pVideoStreams[0];
    const StreamInfo& a = prog.pAudioStreams[0];
    EXPECT_EQ(v.dwStreamID, fv->id);
    EXPECT_EQ(a.dwStreamID, fa->id);
    EXPECT_EQ(v.nType, 2);
    EXPECT_EQ(a.nType, 3);
    EXPECT_EQ(v.dwFourCC, c.videoFourcc);
    EXPECT_EQ(a.dwFourCC, c.audioFourcc);
    // The program's audio ID is the PID of its first audio stream.
    EXPECT_EQ(prog.dwAudioID, a.dwStreamID);
    // Start times are the first decode times, within the rounding of 100 ns.
    EXPECT_NEAR(double(v.llStartTime), double(FirstDts100ns(fv)), 1.0);
    EXPECT_NEAR(double(a.llStartTime), double(FirstDts100ns(fa)), 1.0);
    // Offsets are measured from the earlier of the two starts; for example, video at 20,000,000
    // and audio at 10,000,000 give offsets of 10,000,000 and 0.
    const int64_t earliest = std::min(v.llStartTime, a.llStartTime);
    EXPECT_EQ(v.llStartOffset, v.llStartTime - earliest);
    EXPECT_EQ(a.llStartOffset, a.llStartTime - earliest);
    // Durations run from the first to the last time stamp: within a few
    // frames of ffprobe's.
    EXPECT_NEAR(v.dDuration, fv->duration, 0.2);
    EXPECT_NEAR(a.dDuration, fa->duration, 0.2);
    EXPECT_DOUBLE_EQ(v.videoInfo.dDuration, v.dDuration);
    EXPECT_DOUBLE_EQ(a.audioInfo.dDuration, a.dDuration);
    // The program lasts as long as its longest stream, and the file as long as its program.
    EXPECT_DOUBLE_EQ(prog.dDuration, std::max(v.dDuration, a.dDuration));
    EXPECT_DOUBLE_EQ(info.dDuration, prog.dDuration);
  }
}

TEST_F(TsProbeTest, PacketsOf204BytesProbeAsTheirTransportPackets) {
  const std::string path = MakeMpeg2Ac3("a.ts");
  ASSERT_FALSE(path.empty());
  Probed plain = ProbeFile(path);
  // Reframe appends 16 filler bytes to each 188-byte packet; the times must not change with the
  // packet size.
  Probed wide = ProbeBytes(Reframe(mvtest::ReadFile(path), 204));
  ASSERT_TRUE(plain.info);
  ASSERT_TRUE(wide.info);
  EXPECT_EQ(wide.size, 204);
  EXPECT_EQ(wide.offset, 0);
  const StreamInfo& pv = plain.info->pPrograms[0].pVideoStreams[0];
  const StreamInfo& wv = wide.info->pPrograms[0].pVideoStreams[0];
  EXPECT_EQ(wv.llStartTime, pv.llStartTime);
  EXPECT_DOUBLE_EQ(wv.dDuration, pv.dDuration);
}

TEST_F(TsProbeTest, StreamDetailsComeFromTheCodecPlugins) {
  const std::string path = MakeMpeg2Ac3("a.ts");
  ASSERT_FALSE(path.empty());
  // Without codec plug-ins nothing parses: the streams say so and the probe ends.
  {
    // No decode adapter is loaded yet, so the host parsers find no codec plug-in.
    Probed p = ProbeFile(path);
    ASSERT_TRUE(p.info);
    EXPECT_EQ(p.info->pPrograms[0].pVideoStreams[0].nParseState, -1);
    EXPECT_EQ(p.info->pPrograms[0].pAudioStreams[0].nParseState, -1);
  }
  // Loads the decoder plug-ins and notes whether an MPEG-2 video parser or an AC-3 parser is among
  // them; each check below runs only for a parser that was found.
  AVInitDecodeAdapter();
  bool video = false, audio = false;
  for (int i = 0; i < AVDecoderGetCount(); ++i) {
    const DECODER_PLUGIN_ITEM* item = AVDecoderGetItem(i);
    if (item->info.dwFourCC == FourCC("MP2V") && item->info.ParseVideoData) video = true;
    if (item->info.dwFourCC == FourCC("AC3 ") && item->info.ParseAudioData) audio = true;
  }
  Probed p = ProbeFile(path);
  // The probe must finish before the adapter is unloaded, since the parsers it calls belong to the
  // plug-ins.
  AVUninitDecodeAdapter();
  ASSERT_TRUE(p.info);
  if (!video && !audio) GTEST_SKIP() << "no MPEG video or AC-3 parser in the Decoders folder";
  if (video) {
    const StreamInfo& v = p.info->pPrograms[0].pVideoStreams[0];
    EXPECT_EQ(v.nParseState, 0);
    // 128×96 at 25 fps, 48 kHz and 96 kb/s are the values that SourceArgs and MakeMpeg2Ac3Files
    // pass to ffmpeg.
    EXPECT_EQ(v.videoInfo.nWidth, 128);
    EXPECT_EQ(v.videoInfo.nHeight, 96);
    EXPECT_DOUBLE_EQ(v.videoInfo.dFrameRate, 25.0);
  }
  if (audio) {
    const StreamInfo& a = p.info->pPrograms[0].pAudioStreams[0];
    EXPECT_EQ(a.nParseState, 0);
    EXPECT_EQ(a.audioInfo.nSampleRate, 48000);
    EXPECT_EQ(a.nBitrate, 96000);
  }
}

TEST_F(TsProbeTest, StreamWithoutTimeStampsMovesNoOtherStartAndEndsEveryPass) {
  // A map listing a second audio stream whose packets never come: the
  // passes that wait for it end at their bounds even in a huge file.
  TsBuilder b;
  b.Pat({{1, 0x1000}});
  // Lists MPEG-2 video (0x02) on 0x100, AC-3 (0x81) on 0x101, and MPEG-1 audio (0x03) on 0x102.
  // Only 0x100 and 0x101 ever get packets.
  b.Pmt(0x1000, 1, {{0x02, 0x100}, {0x81, 0x101}, {0x03, 0x102}});
  for (int i = 0; i < 50; ++i) {
    b.Pes(0x101, 0xBD, 90000 + i * 2880, -1, std::vector<uint8_t>(200, 0x0B));
    b.Pes(0x100, 0xE0, 183600 + i * 3600, 180000 + i * 3600, std::vector<uint8_t>(500, 0x00));
  }
  std::vector<uint8_t> unit = b.Bytes();
  const int64_t packets = int64_t(unit.size() / 188);
  // Two GiB rounded down to a whole number of copies of the unit, handed to the MemoryReader as
  // its size.
  const int64_t huge = (int64_t(2) << 30) / (packets * 188) * (packets * 188);
  MemoryReader mem(unit, huge);
  int size = 0, offset = 0;
  InfoPtr info(TSGetFileInfo(mem.Reader(), HostCodecParsers(), &size, &offset));
  ASSERT_TRUE(info);
  // Passes that wait for the silent stream must stop at their bounds: less than 400 MiB of the 2
  // GiB may be read.
  EXPECT_LT(mem.BytesRead(), int64_t(400) << 20) << "a probing pass read too much";
  const ProgramInfo& prog = info->pPrograms[0];
  ASSERT_EQ(prog.nVideoCount, 1);
  ASSERT_EQ(prog.nAudioCount, 2);
  const StreamInfo& v = prog.pVideoStreams[0];
  const StreamInfo& a = prog.pAudioStreams[0];
  const StreamInfo& silent = prog.pAudioStreams[1];
  EXPECT_EQ(silent.llStartTime, -1);
  EXPECT_EQ(silent.llStartOffset, 0);
  EXPECT_EQ(silent.dDuration, 0);
  // The audio PTS of 90000 ticks gives 10,000,000. The video start comes from its DTS of 180000,
  // which gives 20,000,000, not from its PTS of 183600.
  EXPECT_EQ(a.llStartTime, 10000000);
  EXPECT_EQ(v.llStartTime, 20000000);
  EXPECT_EQ(a.llStartOffset, 0);
  EXPECT_EQ(v.llStartOffset, 10000000);
  EXPECT_GT(v.dDuration, 0);
  EXPECT_GT(a.dDuration, 0);
  EXPECT_EQ(prog.dwAudioID, 0x101u);
  EXPECT_STREQ(silent.szCodecName, L"MPEG-1 Audio");
  EXPECT_STREQ(silent.szCodecDesc, L"SO/IEC 11172 Audio");
  EXPECT_STREQ(a.szCodecName, L"AC3 Audio");
}

TEST_F(TsProbeTest, DamagedSyncDoesNotFailTheProbe) {
  const std::string path = MakeMpeg2Ac3("a.ts");
  ASSERT_FALSE(path.empty());
  const std::vector<uint8_t> bytes = mvtest::ReadFile(path);
  const size_t packets = bytes.size() / 188;
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  // Overwrites the sync byte of one packet.
  auto flip = [&](size_t packet) {
    std::vector<uint8_t> b = bytes;
    b[packet * 188] = 0x00;
    return b;
  };
  std::vector<uint8_t> cut = bytes;
  cut.resize(cut.size() - 100);
  std::vector<uint8_t> gap = bytes;
  // Removes 50 bytes from inside the middle packet, so every later packet is out of step with the
  // 188-byte grid.
  gap.erase(gap.begin() + long(packets / 2 * 188 + 60), gap.begin() + long(packets / 2 * 188 + 110));
  const Case cases[] = {
      {"near the head", flip(12)},
      {"first packet", flip(0)},
      {"middle", flip(packets / 2)},
      {"last packet", flip(packets - 1)},
      {"truncated inside a packet", cut},
      {"bytes missing in the middle", gap},
  };
  Probed reference = ProbeFile(path);
  ASSERT_TRUE(reference.info);
  const double duration = reference.info->dDuration;
  for (const Case& c : cases) {
    Probed p = ProbeBytes(c.bytes);
    ASSERT_TRUE(p.info) << c.what;
    ASSERT_EQ(p.info->nProgramCount, 1) << c.what;
    EXPECT_EQ(p.info->pPrograms[0].nVideoCount, 1) << c.what;
    EXPECT_EQ(p.info->pPrograms[0].nAudioCount, 1) << c.what;
    // Each damaged copy must still come within 0.2 s of the intact file's duration.
    EXPECT_NEAR(p.info->dDuration, duration, 0.2) << c.what;
  }
}

TEST_F(TsProbeTest, DurationsWithoutAnEstimate) {
  // No video DTS (no B-frames) and no video at all: the bit-rate estimate is
  // 0, and the measured durations stand.
  const auto made = MakeMpeg2Ac3Files({{"nob.ts", {"-bf", "0"}}, {"audio.ts", {"-vn"}}});
  for (const std::string& path : made) {
    SCOPED_TRACE(path);
    ASSERT_FALSE(path.empty());
    Probed p = ProbeFile(path);
    ASSERT_TRUE(p.info);
    const FfInfo ff = Ffprobe(path);
    const ProgramInfo& prog = p.info->pPrograms[0];
    ASSERT_EQ(prog.nAudioCount, 1);
    EXPECT_NEAR(prog.pAudioStreams[0].dDuration, ff.Of("audio")->duration, 0.2);
    // The -vn file has no video, so only the audio duration is checked there.
    if (prog.nVideoCount) {
      EXPECT_NEAR(prog.pVideoStreams[0].dDuration, ff.Of("video")->duration, 0.2);
    }
  }
}

TEST_F(TsProbeTest, SharedMapPidServesTheFirstProgramOnly) {
  TsBuilder b;
  // Programs 1 and 2 name the same PMT PID 0x1000; program 3 has its own PMT on 0x1100.
  b.Pat({{1, 0x1000}, {2, 0x1000}, {3, 0x1100}});
  b.Pmt(0x1000, 1, {{0x02, 0x100}, {0x06, 0x105}});
  // This second map on 0x1000 is not used: program 2 ends up with no streams.
  b.Pmt(0x1000, 2, {{0x02, 0x200}});
  // Stream type 0x04 (MPEG-2 audio) must come out as MP2A.
  b.Pmt(0x1100, 3, {{0x04, 0x300}});
  for (int i = 0; i < 20; ++i) {
    b.Pes(0x100, 0xE0, 93600 + i * 3600, 90000 + i * 3600, std::vector<uint8_t>(100));
    b.Pes(0x200, 0xE0, 93600 + i * 3600, 90000 + i * 3600, std::vector<uint8_t>(100));
    b.Pes(0x300, 0xC0, 90000 + i * 3600, -1, std::vector<uint8_t>(100));
  }
  Probed p = ProbeBytes(b.Bytes());
  ASSERT_TRUE(p.info);
  ASSERT_EQ(p.info->nProgramCount, 3);
  const ProgramInfo* progs = p.info->pPrograms;
  EXPECT_EQ(progs[0].nVideoCount, 1);  // the private data stream (0x06) makes none
  EXPECT_EQ(progs[0].nAudioCount, 0);
  EXPECT_EQ(progs[1].nVideoCount + progs[1].nAudioCount, 0);
  ASSERT_EQ(progs[2].nAudioCount, 1);
  EXPECT_EQ(progs[2].pAudioStreams[0].dwFourCC, FourCC("MP2A"));
  EXPECT_EQ(progs[2].dwAudioID, 0x300u);
  EXPECT_EQ(progs[2].dwProgramID, 0x1100u);
  // Twenty PES at 3600-tick steps span 19 × 3600 / 90000 = 0.76 s.
  EXPECT_NEAR(progs[2].dDuration, 19 * 0.04, 1e-9);
}

}  // namespace
