// The probe asks whatever codec parsers it is given, and nothing else: the
// core links no decoder host.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "MediaInfo.h"
#include "PortTypes.h"
#include "TSDemuxer.h"
#include "TsProbe.h"
#include "TsTestSupport.h"

using namespace tstest;

namespace {

struct Call {
  uint32_t fourcc;
  int32_t state;  // the context's state, -1 without a context
  bool block;
};
std::vector<Call> g_calls;

int FakeVideo(uint32_t fourcc, MEDIA_BLOCK* block, PARSE_CONTEXT* context, xVideoInfo* info,
              int* bitrate, int*) {
  g_calls.push_back({fourcc, context ? context->nState : -1, block != nullptr});
  if (!block || !info) return 0;
  info->nWidth = 320;
  info->nHeight = 240;
  info->dFrameRate = 25.0;
  if (bitrate) *bitrate = 1500000;
  return 0;
}

int FakeAudio(uint32_t fourcc, MEDIA_BLOCK* block, PARSE_CONTEXT* context, xAudioInfo* info,
              int* bitrate, int*) {
  g_calls.push_back({fourcc, context ? context->nState : -1, block != nullptr});
  if (!block || !info) return 0;
  info->nSampleRate = 44100;
  info->nChannels = 2;
  info->nBitsPerSample = 16;
  if (bitrate) *bitrate = 128000;
  return 0;
}

struct InfoDeleter {
  void operator()(MEDIA_FILE_INFO* info) const { AVInfoRelease(info); }
};
using InfoPtr = std::unique_ptr<MEDIA_FILE_INFO, InfoDeleter>;

// MPEG-2 video on 0x100 and MPEG-1 audio (a stream whose parser keeps a
// context) on 0x101.
std::vector<uint8_t> VideoAndAudio() {
  TsBuilder b;
  b.Pat({{1, 0x1000}});
  b.Pmt(0x1000, 1, {{0x02, 0x100}, {0x03, 0x101}});
  for (int i = 0; i < 20; ++i) {
    b.Pes(0x101, 0xC0, 90000 + i * 2160, -1, std::vector<uint8_t>(300, 0x0A));
    b.Pes(0x100, 0xE0, 93600 + i * 3600, 90000 + i * 3600, std::vector<uint8_t>(500, 0x00));
  }
  return b.Bytes();
}

TEST(TsParsers, TheProbeTakesItsDetailsFromTheParsersItIsGiven) {
  g_calls.clear();
  MemoryReader mem(VideoAndAudio());
  int size = 0, offset = 0;
  InfoPtr info(TSGetFileInfo(mem.Reader(), CodecParsers{FakeVideo, FakeAudio}, &size, &offset));
  ASSERT_TRUE(info);
  const ProgramInfo& program = info->pPrograms[0];
  ASSERT_EQ(program.nVideoCount, 1);
  ASSERT_EQ(program.nAudioCount, 1);
  const StreamInfo& v = program.pVideoStreams[0];
  const StreamInfo& a = program.pAudioStreams[0];
  EXPECT_EQ(v.nParseState, 0);
  EXPECT_EQ(v.videoInfo.nWidth, 320);
  EXPECT_EQ(v.videoInfo.nHeight, 240);
  EXPECT_EQ(v.nBitrate, 1500000);
  EXPECT_EQ(a.nParseState, 0);
  EXPECT_EQ(a.audioInfo.nSampleRate, 44100);
  EXPECT_EQ(a.nBitrate, 128000);
  EXPECT_EQ(program.nBitrate, 1500000 + 128000);

  // The video parser keeps no context here; the audio one gets its context
  // marked for each block, and one last call that lets it release it.
  ASSERT_FALSE(g_calls.empty());
  bool sawVideo = false, sawAudioBlock = false;
  for (const Call& c : g_calls) {
    if (c.fourcc == FourCC("MP2V")) {
      sawVideo = true;
      EXPECT_EQ(c.state, -1);
      EXPECT_TRUE(c.block);
    }
    if (c.fourcc == FourCC("MP1A") && c.block) {
      sawAudioBlock = true;
      EXPECT_EQ(c.state, PARSE_STATE_BLOCK);
    }
  }
  EXPECT_TRUE(sawVideo);
  EXPECT_TRUE(sawAudioBlock);
  EXPECT_EQ(g_calls.back().fourcc, FourCC("MP1A"));
  EXPECT_EQ(g_calls.back().state, PARSE_STATE_LAST);
  EXPECT_FALSE(g_calls.back().block);
}

TEST(TsParsers, WithoutParsersEveryStreamSaysItCannotBeParsed) {
  MemoryReader mem(VideoAndAudio());
  TSDemuxer demux(CodecParsers{});
  ASSERT_TRUE(demux.Open(*mem.Reader(), FourCC("TS  "), 0));
  const ProgramInfo& program = demux.Info()->pPrograms[0];
  EXPECT_EQ(program.pVideoStreams[0].nParseState, -1);
  EXPECT_EQ(program.pAudioStreams[0].nParseState, -1);
  EXPECT_EQ(program.pVideoStreams[0].videoInfo.nWidth, 0);
}

}  // namespace
