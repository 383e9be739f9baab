/*
 * Feeds the probe and the demuxer truncated, bit-flipped and random files. Every block's range
 * must stay within the block size, and delivery must not run past the number of packets. Exercise
 * performs every call a caller can make on one file. The fixture builds one .ts and one .m2ts file
 * and checks that the untouched .ts opens. A fixed seed makes each run damage the files the same
 * way.
 */
#include <gtest/gtest.h>

#include <random>

#include "MediaInfo.h"
#include "PortTypes.h"
#include "TSDemuxer.h"
#include "TestFiles.h"
#include "TsProbe.h"
#include "TsTestSupport.h"

using namespace tstest;

namespace {

// Everything a caller can do with a file: probe it, open it, read every
// block, seek and ask for extra data. Returns whether it opened.
bool Exercise(const std::vector<uint8_t>& bytes) {
  {
    MemoryReader mem(bytes);
    int size = 0, offset = 0;
    // The probe runs on a separate reader, so the demuxer below starts on a fresh one.
    MEDIA_FILE_INFO* info = TSGetFileInfo(mem.Reader(), CodecParsers{}, &size, &offset);
    AVInfoRelease(info);
  }
  MemoryReader mem(bytes);
  TSDemuxer demux(CodecParsers{});
  if (!demux.Open(*mem.Reader(), FourCC("TS  "), 0)) return false;
  std::vector<uint8_t> buffer(size_t(demux.GetMaxBlockSize()));
  MEDIA_BLOCK block = {};
  block.pBuffer = buffer.data();
  // A file holds at most size/188 packets, so more blocks than that plus 10 means delivery is
  // looping.
  const size_t limit = bytes.size() / 188 + 10;
  size_t count = 0;
  while (demux.GetBlock(&block, STREAM_GET_NEXT)) {
    EXPECT_LE(0, block.nDataOffset);
    EXPECT_LE(block.nDataOffset, block.nDataEnd);
    EXPECT_LE(block.nDataEnd, demux.GetMaxBlockSize());
    if (++count > limit) {
      ADD_FAILURE() << "more blocks than packets";
      break;
    }
  }
  const MEDIA_FILE_INFO* info = demux.Info();
  for (int32_t p = 0; p < info->nProgramCount; ++p) {
    const ProgramInfo& program = info->pPrograms[p];
    for (int kind = 0; kind < 2; ++kind) {
      const StreamInfo* streams = kind ? program.pAudioStreams : program.pVideoStreams;
      const int32_t n = kind ? program.nAudioCount : program.nVideoCount;
      for (int32_t i = 0; i < n; ++i) {
        const unsigned id = streams[i].dwStreamID;
        // For each stream there is a time seek to 1 s and up to 20 blocks. Then comes a packet
        // seek to bytes/376, half the number of 188-byte packets, one more block, and the extra
        // data.
        demux.Seek(10000000, 0, id);
        for (int j = 0; j < 20 && demux.GetBlock(&block, STREAM_GET_STREAM); ++j) block.dwStreamID = id;
        block.dwStreamID = id;
        demux.Seek(int64_t(bytes.size() / 376), 4, id);
        demux.GetBlock(&block, STREAM_GET_STREAM);
        AVReleaseExtraData(demux.GetExtraData(id));
      }
    }
  }
  return true;
}

class TsHostileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto made = MakeMpeg2Ac3Files({{"a.ts", {}}, {"a.m2ts", {"-mpegts_m2ts_mode", "1"}}}, 1);
    ASSERT_FALSE(made[0].empty() || made[1].empty());
    ts = mvtest::ReadFile(made[0]);
    m2ts = mvtest::ReadFile(made[1]);
    ASSERT_TRUE(Exercise(ts));
  }
  std::vector<uint8_t> ts, m2ts;
  std::mt19937 rng{20240611};
};

TEST_F(TsHostileTest, TruncatedFiles) {
  for (const std::vector<uint8_t>* file : {&ts, &m2ts}) {
    const size_t n = file->size();
    for (size_t cut : {size_t(0), size_t(1), size_t(187), size_t(188), size_t(189), size_t(1000),
                       size_t(1880), size_t(1881), size_t(4095), size_t(4097), n / 7, n / 3, n / 2,
                       n - 189, n - 1}) {
      // min keeps the fixed cut sizes inside files smaller than them.
      std::vector<uint8_t> bytes(file->begin(), file->begin() + long(std::min(cut, n)));
      const bool opened = Exercise(bytes);
      // 1881 bytes is the least that holds eleven 188-byte packet starts, at 0, 188, … 1880.
      if (cut < 1881) {
        EXPECT_FALSE(opened) << cut;  // fewer than 11 sync bytes: no packet size
      }
    }
  }
}

TEST_F(TsHostileTest, BitFlippedFiles) {
  for (const std::vector<uint8_t>* file : {&ts, &m2ts}) {
    for (int variant = 0; variant < 40; ++variant) {
      std::vector<uint8_t> bytes = *file;
      // Each variant gets 1 to 300 single-bit flips anywhere in the file. Only the checks inside
      // Exercise apply, whether the file opens or not.
      const int flips = 1 + int(rng() % 300);
      for (int i = 0; i < flips; ++i) bytes[rng() % bytes.size()] ^= uint8_t(1u << (rng() % 8));
      if (variant % 4 == 0) {  // and a run of noise
        const size_t at = rng() % bytes.size();
        for (size_t i = at; i < std::min(bytes.size(), at + 3000); ++i) bytes[i] = uint8_t(rng());
      }
      Exercise(bytes);
    }
  }
}

TEST_F(TsHostileTest, RandomFilesAreRefused) {
  for (size_t size : {size_t(1), size_t(188), size_t(4096), size_t(70000)}) {
    std::vector<uint8_t> noise(size);
    // Random bytes must not be taken for a transport stream at any of these sizes.
    for (auto& b : noise) b = uint8_t(rng());
    EXPECT_FALSE(Exercise(noise)) << size;
    // Sync bytes in place but nothing else: no program association table.
    for (size_t i = 0; i < noise.size(); i += 188) noise[i] = 0x47;
    EXPECT_FALSE(Exercise(noise)) << size;
  }
}

}  // namespace
