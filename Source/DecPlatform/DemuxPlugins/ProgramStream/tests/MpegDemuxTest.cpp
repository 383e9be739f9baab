// The demuxer object driven with in-memory readers and stand-in codec
// parsers, on ffmpeg fixtures and on packs built byte by byte.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <tuple>

#include "PsBytes.h"
#include "PsPasses.h"
#include "PsTestSupport.h"
#include "TestFiles.h"

using namespace pstest;
using ps::CMPEGDemux;

namespace {

// Time stamps and seek targets here are in 100 ns units, the unit TicksTo100ns gives, so this is
// one second.
constexpr int64_t kSecond = 10000000;

std::string Dir() { return mvtest::MakeTempDir("ps"); }

// Looks only at the first program and returns nullptr when i is past the video count; callers
// assert the counts before dereferencing.
const StreamInfo* Video(const MEDIA_FILE_INFO* info, int i = 0) {
  const ProgramInfo& p = info->pPrograms[0];
  return i < p.nVideoCount ? &p.pVideoStreams[i] : nullptr;
}
// Same as Video for the audio streams of the first program.
const StreamInfo* Audio(const MEDIA_FILE_INFO* info, int i = 0) {
  const ProgramInfo& p = info->pPrograms[0];
  return i < p.nAudioCount ? &p.pAudioStreams[i] : nullptr;
}

// ----- streams and figures against ffprobe -----

struct DescribeCase {
  // Names the instantiation, through the name generator passed to INSTANTIATE_TEST_SUITE_P.
  const char* label;
  Clip clip;
  // Expected FourCCs of the single video and audio stream the demuxer reports for this clip.
  uint32_t videoFourCC;
  uint32_t audioFourCC;
  // Expected audio stream id, checked on the stream and on the program's dwAudioID: 0x80, 0xA0 or
  // 0xC0 in the cases below.
  uint32_t audioId;
  // Compared both as the file's format name and as the video stream's codec name.
  const wchar_t* formatName;
  const wchar_t* audioName;
};

class ProgramStreamDescribe : public testing::TestWithParam<DescribeCase> {};

// The last time stamp is taken from the first block that has one in a window
// of five blocks before the end, so a duration may fall short by what five
// blocks hold: about 0.3 s at the fixtures' low bit rates.
constexpr double kDurationSlack = 0.35;

// Opens the clip from memory, checks the stream table against the case, then compares start times,
// sizes, durations and rates with what ffprobe reports for the same file.
TEST_P(ProgramStreamDescribe, StreamsTimesAndRatesMatchFfprobe) {
  const DescribeCase& c = GetParam();
  const std::string path = MakeClip(Dir(), "clip." + c.clip.format, c.clip);
  ASSERT_FALSE(path.empty());
  OpenDemux d(mvtest::ReadFile(path));
  ASSERT_TRUE(d.ok);
  const MEDIA_FILE_INFO* info = d.demux.GetFileInfo();
  ASSERT_EQ(info->nProgramCount, 1);
  EXPECT_EQ(info->dwFourCC, FourCC("MPG "));
  EXPECT_STREQ(info->szFormatName, c.formatName);
  const ProgramInfo& prog = info->pPrograms[0];
  ASSERT_EQ(prog.nVideoCount, 1);
  ASSERT_EQ(prog.nAudioCount, 1);
  const StreamInfo& v = *Video(info);
  const StreamInfo& a = *Audio(info);
  EXPECT_EQ(v.dwStreamID, 0xE0u);
  EXPECT_EQ(v.dwFourCC, c.videoFourCC);
  EXPECT_STREQ(v.szCodecName, c.formatName);
  EXPECT_EQ(a.dwStreamID, c.audioId);
  EXPECT_EQ(a.dwFourCC, c.audioFourCC);
  EXPECT_STREQ(a.szCodecName, c.audioName);
  EXPECT_EQ(prog.dwAudioID, c.audioId);

  Probe f = ProbeFile(path);
  auto& probe = f.packets;
  auto& streams = f.streams;
  ASSERT_EQ(streams.size(), 2u);
  ASSERT_FALSE(probe[0].empty());
  ASSERT_FALSE(probe[1].empty());
  // A stream's start time is ffprobe's first packet DTS in 100 ns units.
  EXPECT_EQ(v.llStartTime, TicksTo100ns(probe[0][0].dts));
  EXPECT_EQ(a.llStartTime, TicksTo100ns(probe[1][0].dts));
  // Offsets are measured from the earlier of the two starts: if video starts at 1.0 s and audio at
  // 1.04 s, the offsets are 0 and 400000.
  const int64_t earliest = std::min(v.llStartTime, a.llStartTime);
  EXPECT_EQ(v.llStartOffset, v.llStartTime - earliest);
  EXPECT_EQ(a.llStartOffset, a.llStartTime - earliest);
  EXPECT_EQ(v.videoInfo.nWidth, std::stoi(streams[0]["width"]));
  EXPECT_EQ(v.videoInfo.nHeight, std::stoi(streams[0]["height"]));
  EXPECT_NEAR(v.dDuration, std::stod(streams[0]["duration"]), kDurationSlack);
  EXPECT_NEAR(a.dDuration, std::stod(streams[1]["duration"]), kDurationSlack);
  // The file's duration is the longer stream's and its bit rate the sum of both streams' rates.
  EXPECT_DOUBLE_EQ(info->dDuration, std::max(v.dDuration, a.dDuration));
  EXPECT_EQ(info->nBitrate, v.nBitrate + a.nBitrate);

  // For LPCM the bit rate is computed, not measured: 48000 Hz, 1 channel and 16 bits give 768000
  // bit/s and 96000 bytes per second.
  if (c.audioFourCC == FourCC("LPCM")) {
    EXPECT_EQ(a.audioInfo.nSampleRate, std::stoi(streams[1]["sample_rate"]));
    EXPECT_EQ(a.audioInfo.nChannels, std::stoi(streams[1]["channels"]));
    EXPECT_EQ(a.audioInfo.nBitsPerSample, std::stoi(streams[1]["bits_per_raw_sample"]));
    const int bps = a.audioInfo.nSampleRate * a.audioInfo.nChannels * a.audioInfo.nBitsPerSample;
    EXPECT_EQ(a.nBitrate, bps);
    EXPECT_EQ(a.audioInfo.nBytesPerSecond, bps / 8);
  }
}

// Keeps the default Clip container and video and swaps the audio for ffmpeg's pcm_dvd encoder at
// the given rate, channels, sample format and length.
Clip Lpcm(int rate, int channels, const char* format, double seconds) {
  Clip c;
  c.audio = "pcm_dvd";
  c.sampleRate = rate;
  c.channels = channels;
  c.sampleFormat = format;
  c.seconds = seconds;
  return c;
}

// An MPEG-1 system stream from ffmpeg's mpeg muxer, which puts its MPEG audio at stream id 0xC0.
Clip Mpeg1System() {
  Clip c;
  c.format = "mpeg";
  c.video = "mpeg1video";
  c.audio = "mp2";
  c.sampleRate = 44100;
  return c;
}

// The names are matched exactly, including their letter case.
INSTANTIATE_TEST_SUITE_P(
    Fixtures, ProgramStreamDescribe,
    testing::Values(
        DescribeCase{"DvdAc3", Clip{}, FourCC("MP2V"), FourCC("AC3 "), 0x80, L"MPEG-2 Video", L"AC-3 Audio"},
        DescribeCase{"LpcmMono48k", Lpcm(48000, 1, "s16", 1), FourCC("MP2V"), FourCC("LPCM"), 0xA0,
                     L"MPEG-2 Video", L"LPCM Audio"},
        DescribeCase{"LpcmStereo96k24", Lpcm(96000, 2, "s32", 0.6), FourCC("MP2V"), FourCC("LPCM"), 0xA0,
                     L"MPEG-2 Video", L"LPCM Audio"},
        DescribeCase{"Mpeg1System", Mpeg1System(), FourCC("MP1V"), FourCC("MP2A"), 0xC0, L"MPEG-1 Video",
                     L"MPEG-2 AUDIO"}),
    [](const testing::TestParamInfo<DescribeCase>& i) { return std::string(i.param.label); });

// With no video stream the file still gets the program stream FourCC, and the AC-3 substream is
// its only stream.
TEST(ProgramStreamDemux, AudioOnlyStreamGetsTheProgramStreamFourCC) {
  Clip c;
  c.video = "";
  const std::string path = MakeClip(Dir(), "audio.vob", c);
  ASSERT_FALSE(path.empty());
  OpenDemux d(mvtest::ReadFile(path));
  ASSERT_TRUE(d.ok);
  const MEDIA_FILE_INFO* info = d.demux.GetFileInfo();
  EXPECT_EQ(info->dwFourCC, FourCC("MPG "));
  EXPECT_EQ(info->pPrograms[0].nVideoCount, 0);
  ASSERT_EQ(info->pPrograms[0].nAudioCount, 1);
  EXPECT_EQ(Audio(info)->dwFourCC, FourCC("AC3 "));
}

// Mapping the audio input twice makes ffmpeg write a second AC-3 substream; the demuxer keeps only
// the first one, 0x80.
TEST(ProgramStreamDemux, SecondSubstreamInPacksOfItsOwnIsNotTaken) {
  Clip c;
  c.extra = {"-map", "0:v", "-map", "1:a", "-map", "1:a"};
  const std::string path = MakeClip(Dir(), "two.vob", c);
  ASSERT_FALSE(path.empty());
  ASSERT_EQ(ProbeFile(path).streams.size(), 3u);  // ffmpeg wrote 0x80 and 0x81
  OpenDemux d(mvtest::ReadFile(path));
  ASSERT_TRUE(d.ok);
  const ProgramInfo& p = d.demux.GetFileInfo()->pPrograms[0];
  ASSERT_EQ(p.nAudioCount, 1);
  EXPECT_EQ(p.pAudioStreams[0].dwStreamID, 0x80u);
}

TEST(ProgramStreamDemux, AnalysisHandsCodecParsersTheirBlocks) {
  const std::string path = MakeClip(Dir(), "a.vob", Clip{});
  ParseCalls().clear();
  OpenDemux d(mvtest::ReadFile(path));
  ASSERT_TRUE(d.ok);
  ASSERT_FALSE(ParseCalls().empty());
  const ParseCall& video = ParseCalls().front();
  EXPECT_EQ(video.fourcc, FourCC("MP2V"));
  EXPECT_EQ(video.type, 2);
  EXPECT_EQ(video.streamId, 0xE0u);
  EXPECT_EQ(video.offset, 0);  // the block unparsed
  // The video parser sees a whole 2048-byte pack, from offset 0 to 2048.
  EXPECT_EQ(video.end, 2048);
  const ParseCall& audio = ParseCalls().back();
  EXPECT_EQ(audio.fourcc, FourCC("AC3 "));
  EXPECT_EQ(audio.type, 3);
  EXPECT_EQ(audio.streamId, 0x80u);
}

// ----- payload and block times -----

struct TwoParts {
  // The working directory, the two part files and the file made by joining them.
  std::string dir, first, second, joined;
};

// Two VOBs joined with cat; the first is stamped 10 s later, so the time
// stamps fall back by about 12 s where the second begins.
TwoParts MakeRestart() {
  TwoParts t;
  t.dir = Dir();
  Clip a;
  // Shifts every time stamp of the first part 10 s later.
  a.extra = {"-output_ts_offset", "10"};
  t.first = MakeClip(t.dir, "a.vob", a);
  Clip b;
  b.seconds = 1.5;
  t.second = MakeClip(t.dir, "b.vob", b);
  auto bytes = mvtest::ReadFile(t.first);
  auto more = mvtest::ReadFile(t.second);
  // Appending the bytes of the second part joins the files as cat does.
  bytes.insert(bytes.end(), more.begin(), more.end());
  t.joined = t.dir + "/joined.vob";
  mvtest::WriteFile(t.joined, bytes);
  return t;
}

TEST(ProgramStreamDemux, BlockTimesAreFfprobePacketTimes) {
  const std::string path = MakeClip(Dir(), "a.vob", Clip{});
  auto probe = ProbeFile(path).packets;
  OpenDemux d(mvtest::ReadFile(path));
  ASSERT_TRUE(d.ok);
  for (int index : {0, 1}) {
    std::set<std::pair<int64_t, int64_t>> known;
    // Pairs of (PTS, DTS) from ffprobe; each delivered block must match one pair exactly, so a
    // block time taken from the wrong packet fails.
    for (const ProbePacket& p : probe[index])
      if (p.pts >= 0) known.insert({TicksTo100ns(p.pts), TicksTo100ns(p.dts)});
    // Rewinds to pack 0 before each stream, because reading the previous stream ran the reader to
    // the end.
    d.demux.Seek(0, DEMUX_SEEK_BLOCK, 0);
    const Delivered got = ReadAll(d.demux, index == 0 ? 2 : 3, index == 0 ? 0xE0 : 0x80);
    ASSERT_GT(got.dts.size(), 5u);
    EXPECT_EQ(got.dts.front(), TicksTo100ns(probe[index].front().dts));
    for (size_t i = 0; i < got.dts.size(); ++i) {
      EXPECT_TRUE(known.count({got.pts[i], got.dts[i]})) << "stream " << index << " block " << i;
      if (i) {
        // DTS must rise strictly from block to block.
        EXPECT_GT(got.dts[i], got.dts[i - 1]);
      }
    }
  }
}

// The payload is ffmpeg's elementary streams of both parts back to back, and
// the time line runs on across the restart.
TEST(ProgramStreamDemux, JoinedVobsGiveFfmpegsPayloadOnAContinuousTimeLine) {
  const TwoParts t = MakeRestart();
  const std::vector<std::pair<std::string, std::string>> maps = {{"0:v", "mpeg2video"}, {"0:a", "ac3"}};
  // Extract gives ffmpeg's elementary stream bytes per map, in map order, so index 0 is video and
  // index 1 is audio.
  auto expect = Extract(t.first, maps);
  const auto second = Extract(t.second, maps);
  ASSERT_EQ(expect.size(), 2u);
  ASSERT_EQ(second.size(), 2u);
  auto firstTimes = ProbeFile(t.first).packets;
  auto secondTimes = ProbeFile(t.second).packets;
  OpenDemux d(mvtest::ReadFile(t.joined));
  ASSERT_TRUE(d.ok);
  for (int index : {0, 1}) {
    const int type = index == 0 ? 2 : 3;
    const uint32_t id = index == 0 ? 0xE0 : 0x80;
    d.demux.Seek(0, DEMUX_SEEK_BLOCK, 0);
    const Delivered got = ReadAll(d.demux, type, id);

    std::vector<uint8_t>& whole = expect[size_t(index)];
    ASSERT_FALSE(second[size_t(index)].empty());
    // The expected payload is the first part's stream followed by the second part's.
    whole.insert(whole.end(), second[size_t(index)].begin(), second[size_t(index)].end());
    EXPECT_EQ(got.payload.size(), whole.size()) << id;
    EXPECT_TRUE(got.payload == whole) << id;

    ASSERT_GT(got.dts.size(), 10u);
    EXPECT_EQ(got.dts.front(), TicksTo100ns(firstTimes[index].front().dts));
    size_t restart = 0;
    for (size_t i = 1; i < got.dts.size(); ++i) {
      // No step of 3 s or more is allowed, so the fall of about 12 s at the join must have been
      // smoothed over.
      EXPECT_LT(std::llabs(got.dts[i] - got.dts[i - 1]), 3 * kSecond) << id << " block " << i;
      EXPECT_GT(got.dts[i], got.dts[i - 1]) << id << " block " << i;
      // The restart is found from PTS, which keeps the fall back that DTS no longer shows.
      if (!restart && got.pts[i] < got.pts[i - 1]) restart = i;  // the other time is not corrected
    }
    ASSERT_GT(restart, 0u);
    // Past the restart every block is shifted by the same amount.
    const int64_t shift = got.dts[restart] - TicksTo100ns(secondTimes[index].front().dts);
    EXPECT_GT(shift, 10 * kSecond);
    // Every later block, moved back by that one shift, must land on a DTS that ffprobe lists for
    // the second part.
    for (size_t i = restart; i < got.dts.size(); ++i)
      EXPECT_TRUE(std::any_of(secondTimes[index].begin(), secondTimes[index].end(),
                              [&](const ProbePacket& p) { return TicksTo100ns(p.dts) == got.dts[i] - shift; }))
          << id << " block " << i;
  }
}

// ----- seeking -----

TEST(ProgramStreamDemux, PackIndexSeekLandsOnThatPack) {
  const std::string path = MakeClip(Dir(), "a.vob", Clip{});
  OpenDemux d(mvtest::ReadFile(path));
  ASSERT_TRUE(d.ok);
  // Where the video packets begin, with their PTS.
  std::vector<std::pair<int64_t, int64_t>> probe;
  Probe f = ProbeFile(path);
  for (const ProbePacket& p : f.packets[0])
    if (p.pos >= 0 && p.pts >= 0) probe.push_back({p.pos, p.pts});
  // A copy of the memory reader, used only to ask where the demuxer left the read position.
  STREAM_READER r = *d.mem.Reader();
  for (int64_t pack : {3, 10, 20}) {
    // A block seek takes a pack index, returns it and puts the reader at index × 2048.
    EXPECT_EQ(d.demux.Seek(pack, DEMUX_SEEK_BLOCK, 0), pack);
    EXPECT_EQ(r.GetPos(r.hStream), pack * 2048);
    // The first video packet that begins at or after the pack start.
    const auto it = std::find_if(probe.begin(), probe.end(), [&](auto& p) { return p.first >= pack * 2048; });
    ASSERT_NE(it, probe.end());
    const Delivered got = ReadAll(d.demux, 2, 0xE0, 1);
    // A PTS is expected only when that packet begins inside this pack: for pack 10 that is bytes
    // 20480 to 22527.
    ASSERT_EQ(got.pts.size(), it->first < (pack + 1) * 2048 ? 1u : 0u) << "pack " << pack;
    if (!got.pts.empty()) {
      EXPECT_EQ(got.pts[0], TicksTo100ns(it->second)) << "pack " << pack;
    }
  }
}

TEST(ProgramStreamDemux, TimeSeekLandsHalfASecondToASecondEarly) {
  Clip c;
  c.seconds = 4;
  const std::string path = MakeClip(Dir(), "a.vob", c);
  OpenDemux d(mvtest::ReadFile(path));
  ASSERT_TRUE(d.ok);
  STREAM_READER r = *d.mem.Reader();
  for (const StreamInfo* s : {Video(d.demux.GetFileInfo()), Audio(d.demux.GetFileInfo())}) {
    // Targets are relative to the stream start, while the seek returns an absolute time.
    const int64_t start = s->llStartTime;
    for (int64_t target : {kSecond * 3 / 2, 2 * kSecond, 3 * kSecond}) {
      const int64_t t = d.demux.Seek(target, DEMUX_SEEK_TIME, s->dwStreamID);
      // The result lies between 1 s and 0.5 s before the target: with start 0.5 s and target 2 s,
      // t must fall in 1.5 s to 2.0 s.
      EXPECT_GE(t, start + target - kSecond) << s->dwStreamID << " " << target;
      EXPECT_LE(t, start + target - kSecond / 2) << s->dwStreamID << " " << target;
      // A time seek always leaves the reader on a pack boundary.
      EXPECT_EQ(r.GetPos(r.hStream) % 2048, 0);
      // The reader stands at the block that holds the time found.
      const Delivered got = ReadAll(d.demux, s->nType, s->dwStreamID, 1);
      ASSERT_EQ(got.dts.size(), 1u);
      EXPECT_EQ(got.dts[0], t);
    }
  }
}

TEST(ProgramStreamDemux, TimeSeekToTheStartKeepsTheFirstBlock) {
  const std::string path = MakeClip(Dir(), "a.vob", Clip{});
  OpenDemux d(mvtest::ReadFile(path));
  ASSERT_TRUE(d.ok);
  const StreamInfo& v = *Video(d.demux.GetFileInfo());
  // Read right after opening, with no seek, this is the whole video payload.
  const Delivered whole = ReadAll(d.demux, 2, 0xE0);
  // A time seek to 0 returns the stream's own start time, and reading from there must repeat the
  // whole payload, so the first block is not skipped.
  EXPECT_EQ(d.demux.Seek(0, DEMUX_SEEK_TIME, 0xE0), v.llStartTime);
  const Delivered again = ReadAll(d.demux, 2, 0xE0);
  EXPECT_TRUE(again.payload == whole.payload);
}

TEST(ProgramStreamDemux, BadRequestsAreRefused) {
  const std::string path = MakeClip(Dir(), "a.vob", Clip{});
  OpenDemux d(mvtest::ReadFile(path));
  ASSERT_TRUE(d.ok);
  // Twice the 2048-byte pack size.
  EXPECT_EQ(d.demux.GetMaxBlockSize(), 4096);
  STREAM_READER r = *d.mem.Reader();
  // Reads three blocks to leave the start, so a refused seek that moved the reader would show.
  ReadAll(d.demux, 2, 0xE0, 3);
  const int64_t pos = r.GetPos(r.hStream);
  EXPECT_EQ(d.demux.Seek(100, 2, 0xE0), -1);  // unknown flag
  EXPECT_EQ(r.GetPos(r.hStream), pos);
  EXPECT_EQ(d.demux.Seek(kSecond, DEMUX_SEEK_TIME, 0x42), -1);  // unknown stream
  EXPECT_EQ(r.GetPos(r.hStream), pos);
  // A negative pack index is refused.
  EXPECT_EQ(d.demux.Seek(-1, DEMUX_SEEK_BLOCK, 0), -1);
  EXPECT_EQ(d.demux.Seek(100, DEMUX_SEEK_BLOCK, 0), 100);  // past the end: nothing more to read
  // 100 × 2048 bytes, past the end of the file.
  EXPECT_EQ(r.GetPos(r.hStream), 204800);
  EXPECT_EQ(ReadAll(d.demux, 2, 0xE0).blocks, 0);
  d.demux.Seek(0, DEMUX_SEEK_BLOCK, 0);
  // Asking for block type 4 on the video stream id delivers nothing.
  EXPECT_EQ(ReadAll(d.demux, 4, 0xE0).blocks, 0);
  MEDIA_BLOCK noBuffer{};
  noBuffer.nType = 2;
  noBuffer.dwStreamID = 0xE0;
  // A block with no buffer and a null block are both refused with 0.
  EXPECT_EQ(d.demux.GetBlock(&noBuffer, STREAM_GET_STREAM), 0);
  EXPECT_EQ(d.demux.GetBlock(nullptr, STREAM_GET_STREAM), 0);
}

// ----- refusals and damaged files -----

TEST(ProgramStreamDemux, OtherFilesAreRefused) {
  const std::string dir = Dir();
  std::vector<std::pair<std::string, std::vector<uint8_t>>> files;
  // An AVI holding MPEG-2 video, even with a .mpg name, and a raw MPEG-2 elementary stream are not
  // program streams.
  Clip avi;
  avi.format = "avi";
  avi.video = "mpeg2video";
  files.push_back({"avi", mvtest::ReadFile(MakeClip(dir, "clip.mpg", avi))});
  Clip m2v;
  m2v.format = "mpeg2video";
  m2v.audio = "";
  files.push_back({"m2v", mvtest::ReadFile(MakeClip(dir, "clip.m2v", m2v))});
  files.push_back({"empty", {}});
  const auto vob = mvtest::ReadFile(MakeClip(dir, "a.vob", Clip{}));
  ASSERT_GT(vob.size(), 20000u);
  // Only 20 bytes: a pack header and no more.
  files.push_back({"truncated to a pack header", {vob.begin(), vob.begin() + 20}});
  auto flipped = vob;
  for (size_t pack = 0; pack < flipped.size(); pack += 2048) flipped[pack + 4] ^= 0xFF;  // pack marker bits
  files.push_back({"flipped pack headers", flipped});
  for (const auto& [label, bytes] : files) {
    // Makes sure each fixture was actually produced, so a refusal comes from the bytes and not
    // from a missing file.
    ASSERT_TRUE(label == "empty" || !bytes.empty()) << label;
    OpenDemux d(bytes);
    EXPECT_FALSE(d.ok) << label;
    // A refused file has no file information, and seeking on it returns -1.
    EXPECT_EQ(d.demux.GetFileInfo(), nullptr) << label;
    EXPECT_EQ(d.demux.Seek(0, DEMUX_SEEK_TIME, 0xE0), -1) << label;
  }
}

// Damage anywhere in the headers, or a cut anywhere, never breaks the
// analysis or the delivery: the file opens or is refused, and reading it
// ends.
TEST(ProgramStreamDemux, DamagedAndTruncatedFilesEndCleanly) {
  const auto vob = mvtest::ReadFile(MakeClip(Dir(), "a.vob", Clip{}));
  std::vector<std::vector<uint8_t>> variants;
  // Cuts at several points, among them inside the first pack, just past it and in the middle of a
  // later pack.
  for (size_t cut : {100u, 2048u, 2100u, 4000u, 30000u, 50001u}) variants.push_back({vob.begin(), vob.begin() + long(cut)});
  // A fixed seed makes every run damage the same bytes.
  uint32_t seed = 12345;
  for (int round = 0; round < 12; ++round) {
    auto bytes = vob;
    for (size_t pack = 0; pack < bytes.size(); pack += 2048) {
      for (int k = 0; k < 3; ++k) {
        seed = seed * 1103515245u + 12345u;
        // Each of the three rounds per pack flips one bit at a byte from 0 to 63 of that pack, the
        // range the existing comment gives as the pack, system and packet headers.
        bytes[pack + (seed >> 8) % 64] ^= uint8_t(1u << ((seed >> 4) % 8));  // pack, system and packet headers
      }
    }
    variants.push_back(bytes);
  }
  int opened = 0;
  for (const auto& bytes : variants) {
    OpenDemux d(bytes);
    if (!d.ok) continue;
    ++opened;
    const ProgramInfo& p = d.demux.GetFileInfo()->pPrograms[0];
    for (int i = 0; i < p.nVideoCount + p.nAudioCount; ++i) {
      const StreamInfo& s = i < p.nVideoCount ? p.pVideoStreams[i] : p.pAudioStreams[i - p.nVideoCount];
      // A time seek and then a block seek back to pack 0 run on the damaged data before all of the
      // stream is read.
      d.demux.Seek(kSecond, DEMUX_SEEK_TIME, s.dwStreamID);
      d.demux.Seek(0, DEMUX_SEEK_BLOCK, 0);
      const Delivered got = ReadAll(d.demux, s.nType, s.dwStreamID);
      // Delivered payload can never exceed the file, so a read loop that repeats data would fail
      // here.
      EXPECT_LE(got.payload.size(), bytes.size());
    }
  }
  // At least one variant must open, so the test does not pass only because everything was refused.
  EXPECT_GT(opened, 0);
}

}  // namespace
