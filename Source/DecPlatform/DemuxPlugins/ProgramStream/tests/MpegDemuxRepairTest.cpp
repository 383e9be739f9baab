// Stream discovery rules, the LPCM header and the repair of time-stamp
// jumps, on packs built byte by byte.
#include <gtest/gtest.h>

#include "PsBytes.h"
#include "PortTypes.h"
#include "PsTestSupport.h"

using namespace pstest;

namespace {

constexpr int64_t kTicks = 90000;  // per second

// A sequence header the stand-in video parser reads: 176x144, 25 Hz, and a
// bit-rate field of `rate` x 400.
Bytes SequenceHeader(uint32_t rate = 64) {
  return {0, 0, 1, 0xB3, 0x0B, 0x00, 0x90, 0x13, uint8_t(rate >> 10), uint8_t(rate >> 2), uint8_t((rate & 3) << 6 | 0x20), 0};
}

Bytes Ac3Payload(uint8_t seed) {
  Bytes b = {0x0B, 0x77};
  Append(b, Pattern(120, seed));
  return b;
}

struct Times {
  int64_t video = -1;  // ticks, -1 no packet
  int64_t audio = -1;
};

// Video packet first, then the AC-3 packet, per pack.
Bytes File(const std::vector<Times>& packs, uint32_t rate = 64) {
  Bytes file;
  for (size_t i = 0; i < packs.size(); ++i) {
    std::vector<Bytes> packets;
    if (packs[i].video >= 0) {
      Bytes payload = i == 0 ? SequenceHeader(rate) : Bytes{};
      Append(payload, Pattern(300, uint8_t(i)));
      packets.push_back(Mpeg2Pes(0xE0, payload, packs[i].video));
    }
    if (packs[i].audio >= 0)
      packets.push_back(Mpeg2Pes(0xBD, Ac3Payload(uint8_t(i)), packs[i].audio, -1, 0, {0x80, 1, 0, 1}));
    Append(file, Pack(packets));
  }
  return file;
}

// Steps of 0.4 s from `from`, falling to `to` after `before` packs; the audio
// follows `lag` packs behind the video.
std::vector<Times> Timeline(int64_t from, int before, int64_t to, int after, int lag = 0) {
  std::vector<int64_t> t;
  for (int i = 0; i < before; ++i) t.push_back(from + i * kTicks * 4 / 10);
  for (int i = 0; i < after; ++i) t.push_back(to + i * kTicks * 4 / 10);
  std::vector<Times> packs;
  for (size_t i = 0; i < t.size(); ++i)
    packs.push_back({t[i], i >= size_t(lag) ? t[i - size_t(lag)] : -1});
  return packs;
}

std::vector<int64_t> VideoTimes(const Bytes& file) {
  OpenDemux d(file);
  EXPECT_TRUE(d.ok);
  return d.ok ? ReadAll(d.demux, 2, 0xE0).dts : std::vector<int64_t>{};
}

int64_t Units(int64_t ticks) { return TicksTo100ns(ticks); }

TEST(ProgramStreamRepair, BothStreamsFallingBackAtACellBoundaryStayContinuous) {
  // 3598.0 ... 3600.0, then 0.0, 0.4 ...: the first block after the boundary
  // comes out at 3600.4 s.
  const auto packs = Timeline(3598 * kTicks, 6, 0, 6);
  const auto got = VideoTimes(File(packs));
  ASSERT_EQ(got.size(), packs.size());
  for (size_t i = 0; i < 6; ++i) EXPECT_EQ(got[i], Units(packs[i].video));
  EXPECT_EQ(got[6], 36004000000);
  for (size_t i = 6; i < got.size(); ++i) EXPECT_EQ(got[i], Units(packs[i].video) + 36004000000) << i;
}

TEST(ProgramStreamRepair, VideoJumpingBeforeTheAudioLooksAhead) {
  const auto packs = Timeline(3598 * kTicks, 6, 0, 6, 1);
  const Bytes file = File(packs);
  OpenDemux d(file);
  ASSERT_TRUE(d.ok);
  const Delivered got = ReadAll(d.demux, 2, 0xE0);
  ASSERT_EQ(got.dts.size(), packs.size());
  for (size_t i = 6; i < got.dts.size(); ++i) EXPECT_EQ(got.dts[i], Units(packs[i].video) + 36004000000) << i;
  // The look-ahead put the reader back: nothing was lost.
  Bytes payload = SequenceHeader();
  for (size_t i = 0; i < packs.size(); ++i) Append(payload, Pattern(300, uint8_t(i)));
  EXPECT_TRUE(got.payload == payload);
  // The audio's own jump was counted once only.
  d.demux.Seek(0, DEMUX_SEEK_BLOCK, 0);
  const Delivered audio = ReadAll(d.demux, 3, 0x80);
  ASSERT_EQ(audio.dts.size(), packs.size() - 1);
  for (size_t i = 1; i < audio.dts.size(); ++i) EXPECT_EQ(audio.dts[i] - audio.dts[i - 1], 4000000) << i;
}

TEST(ProgramStreamRepair, ThreeSecondsIsAJumpAndOneTickLessIsNot) {
  struct Case {
    int64_t step;  // ticks between the two halves
    bool jump;
  };
  for (const Case& c : {Case{3 * kTicks, true}, Case{3 * kTicks - 1, false}, Case{-3 * kTicks, true}}) {
    const int64_t base = 100 * kTicks;
    const auto packs = Timeline(base, 4, base + 3 * kTicks * 4 / 10 + c.step, 4);
    const auto got = VideoTimes(File(packs));
    ASSERT_EQ(got.size(), packs.size());
    const int64_t expectFifth = c.jump ? got[3] + 4000000 : Units(packs[4].video);
    EXPECT_EQ(got[4], expectFifth) << c.step;
  }
}

TEST(ProgramStreamRepair, WithoutAudioAJumpIsPassedOn) {
  auto packs = Timeline(3598 * kTicks, 6, 0, 6);
  for (Times& t : packs) t.audio = -1;
  const auto got = VideoTimes(File(packs));
  ASSERT_EQ(got.size(), packs.size());
  for (size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i], Units(packs[i].video));
}

TEST(ProgramStreamRepair, SeekingAFileWithoutDurationEnds) {
  // No time stamps at all and a bit rate so high that the length gives 0 s.
  std::vector<Times> packs(20, Times{0, -1});
  Bytes file;
  for (size_t i = 0; i < packs.size(); ++i) {
    Bytes payload = i == 0 ? SequenceHeader(0x3FFFF) : Bytes{};
    Append(payload, Pattern(300, uint8_t(i)));
    Append(file, Pack({Mpeg2Pes(0xE0, payload)}));
  }
  OpenDemux d(file);
  ASSERT_TRUE(d.ok);
  EXPECT_EQ(d.demux.GetFileInfo()->dDuration, 0);
  const int64_t before = d.mem.BytesRead();
  EXPECT_EQ(d.demux.Seek(10000000, DEMUX_SEEK_TIME, 0xE0), -1);
  EXPECT_LT(d.mem.BytesRead() - before, int64_t(50 * file.size()));
}

TEST(ProgramStreamRepair, SecondStreamOfAFamilyNeedsItsHeadInTheSamePack) {
  auto video = [](uint8_t id, uint8_t seed) {
    Bytes payload = SequenceHeader();
    Append(payload, Pattern(100, seed));
    return Mpeg2Pes(id, payload, 9000);
  };
  struct Case {
    std::vector<std::vector<uint8_t>> ids;  // stream ids per pack
    int expect;
  };
  for (const Case& c : {Case{{{0xE0}, {0xE1}}, 1}, Case{{{0xE0, 0xE1}}, 2}, Case{{{0xE1}, {0xE0, 0xE1}}, 1}}) {
    Bytes file;
    for (const auto& ids : c.ids) {
      std::vector<Bytes> packets;
      for (uint8_t id : ids) packets.push_back(video(id, id));
      Append(file, Pack(packets));
    }
    OpenDemux d(file);
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.demux.GetFileInfo()->pPrograms[0].nVideoCount, c.expect);
  }
}

// The second LPCM header byte: quantization, frequency and channel count.
TEST(ProgramStreamRepair, LpcmHeaderGivesEveryRateAndChannelCount) {
  struct Case {
    uint8_t byte;
    int rate, channels, bits;
  };
  const Case cases[] = {
      {0x00, 48000, 1, 16}, {0x11, 96000, 2, 16}, {0x25, 44100, 6, 16}, {0x37, 32000, 8, 16},
      {0x41, 48000, 2, 20}, {0x81, 48000, 2, 24}, {0xC1, 48000, 2, 16},
  };
  for (const Case& c : cases) {
    Bytes file;
    for (int i = 0; i < 3; ++i) {
      Bytes payload = {0x00, c.byte, 0x80};
      Append(payload, Pattern(400, uint8_t(i)));
      Append(file, Pack({Mpeg2Pes(0xBD, payload, 9000 + i * 3600, -1, 0, {0xA0, 1, 0, 4})}));
    }
    OpenDemux d(file);
    ASSERT_TRUE(d.ok) << int(c.byte);
    const MEDIA_FILE_INFO* info = d.demux.GetFileInfo();
    ASSERT_EQ(info->pPrograms[0].nAudioCount, 1);
    const StreamInfo& a = info->pPrograms[0].pAudioStreams[0];
    EXPECT_EQ(a.dwFourCC, FourCC("LPCM"));
    EXPECT_EQ(a.audioInfo.nSampleRate, c.rate) << int(c.byte);
    EXPECT_EQ(a.audioInfo.nChannels, c.channels) << int(c.byte);
    EXPECT_EQ(a.audioInfo.nBitsPerSample, c.bits) << int(c.byte);
    EXPECT_EQ(a.nBitrate, c.rate * c.channels * c.bits);
    EXPECT_EQ(a.audioInfo.nBytesPerSecond, c.rate * c.channels * c.bits / 8);
    // Blocks hold samples only, after the three header bytes.
    const Delivered got = ReadAll(d.demux, 3, 0xA0);
    ASSERT_EQ(got.blocks, 3);
    EXPECT_EQ(got.payload.size(), 3 * 400u);
  }
}

// Every LPCM packet's header bytes are cut out of the samples, also of a
// second packet in the same pack and of a packet whose header straddles two
// blocks; each block begins with the stream's header, its start offset past
// it.
TEST(ProgramStreamRepair, LpcmSamplesRunOnWithoutTheirPacketHeaders) {
  const Bytes header = {0x00, 0x01, 0x80};  // 16-bit 48 kHz stereo
  const Bytes substream = {0xA0, 1, 0, 4};
  auto packet = [&](const Bytes& samples, int64_t pts) {
    Bytes payload = header;
    Append(payload, samples);
    return Mpeg2Pes(0xBD, payload, pts, -1, 0, substream);
  };
  const Bytes a = Pattern(300, 1), b = Pattern(300, 2), c = Pattern(1000, 3);
  Bytes file = Pack({packet(a, 9000), packet(b, 9000 + 1800)});
  // A packet that begins in the last 19 bytes of a block: its header and
  // substream bytes end one byte before the block does.
  const Bytes straddler = packet(c, 9000 + 3600);
  Bytes third = Mpeg2Pack();
  Append(third, Padding(2048 - third.size() - 19));
  third.insert(third.end(), straddler.begin(), straddler.begin() + 19);
  Append(file, third);
  Bytes fourth(straddler.begin() + 19, straddler.end());
  Append(fourth, Padding(2048 - fourth.size()));
  Append(file, fourth);
  ASSERT_EQ(file.size(), 3 * 2048u);

  OpenDemux d(file);
  ASSERT_TRUE(d.ok);
  const Delivered got = ReadAll(d.demux, 3, 0xA0);
  Bytes samples = a;
  Append(samples, b);
  Append(samples, c);
  EXPECT_TRUE(got.payload == samples);
  ASSERT_EQ(got.blocks, 2);
  Bytes fronts = header;
  Append(fronts, header);
  EXPECT_TRUE(got.skipped == fronts);
}

}  // namespace
