/*
 * Drives the transport stream plug-in through the demux host's C interface with real file paths.
 * The tests check the registration entry, the media record and a demuxer created from a path. Each
 * test starts the adapter in SetUp, which must return 1, and stops it in TearDown. Paths are
 * passed as wide strings converted from UTF-8.
 */
#include <gtest/gtest.h>

#include <string>

#include "DemuxHost.h"
#include "PortTypes.h"
#include "PortUtils.h"
#include "TestFiles.h"
#include "TsTestSupport.h"

using namespace tstest;

namespace {

// A UTF-8 string never gives more wide characters than it has bytes, so size plus one leaves room
// for the terminator. The string is then cut back at that terminator.
std::wstring Wide(const std::string& text) {
  std::wstring out(text.size() + 1, L'\0');
  UTF8toW(text.c_str(), -1, &out[0], int(out.size()), 0);
  out.resize(wcslen(out.c_str()));
  return out;
}

class TsHostTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(AVInitDemuxAdapter(), 1); }
  void TearDown() override { AVUninitDemuxAdapter(); }
  std::string dir = mvtest::MakeTempDir("host");
};

TEST_F(TsHostTest, RegisteredWithItsExtensions) {
  bool found = false;
  for (int i = 0; i < AVGetMediaInfoSupportCount(); ++i) {
    const FILE_INFO_ITEM* item = AVGetMediaInfoSupportItem(i);
    if (item->info.dwFourCC != FourCC("TS  ")) continue;
    found = true;
    EXPECT_STREQ(item->info.szName, L"Transport Stream");
    EXPECT_STREQ(item->info.szExtensions, L".ts;.tp;.trp;.m2ts");
    EXPECT_EQ(item->info.nPriority, 15);
  }
  EXPECT_TRUE(found);
}

// Through the host: the file's description, then a demuxer on a reader with
// its read-ahead thread, delivering the video as ffmpeg extracts it.
TEST_F(TsHostTest, DescribesAndDemuxesThroughTheHost) {
  const auto made = MakeMpeg2Ac3Files({{"a.ts", {}}, {"clip.m2ts", {"-mpegts_m2ts_mode", "1"}}});
  ASSERT_FALSE(made[0].empty() || made[1].empty());
  for (const std::string& path : made) {
    SCOPED_TRACE(path);
    const std::string m2v = dir + "/video.m2v";
    ASSERT_EQ(mvtest::RunProgram({"ffmpeg", "-nostdin", "-y", "-loglevel", "error", "-i", path, "-map",
                                  "0:v", "-c", "copy", "-f", "mpeg2video", m2v}),
              0);
    const std::vector<uint8_t> want = mvtest::ReadFile(m2v);
    const std::wstring wpath = Wide(path);

    // The record is read, its stream id and duration are kept, and it is released before the
    // demuxer opens the same file.
    MEDIA_FILE_INFO* info = AVGetMediaInfo(wpath.c_str());
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->dwFourCC, FourCC("TS  "));
    ASSERT_EQ(info->nProgramCount, 1);
    ASSERT_EQ(info->pPrograms[0].nVideoCount, 1);
    const unsigned video = info->pPrograms[0].pVideoStreams[0].dwStreamID;
    const double duration = info->dDuration;
    AVReleaseMediaInfo(info);
    // The files made here last about 2 s.
    EXPECT_NEAR(duration, 2.0, 0.2);

    DEMUX_HANDLE demux = AVDemuxFileCreate(wpath.c_str(), 0, 0, nullptr);
    ASSERT_NE(demux, nullptr);
    const int size = AVDemuxGetMaxBlockSize(demux);
    // Blocks are 192 bytes for M2TS and 188 otherwise.
    EXPECT_EQ(size, path.find(".m2ts") != std::string::npos ? 192 : 188);
    MEDIA_BLOCK* block = AVDemuxCreateBlock(2, size);
    // The second pass follows a packet-index seek to 0 and must deliver the same bytes again, so
    // the seek restarts delivery from the top.
    for (int pass = 0; pass < 2; ++pass) {
      std::vector<uint8_t> got;
      block->dwStreamID = video;
      while (AVDemuxGetBlock(demux, block, STREAM_GET_STREAM)) {
        got.insert(got.end(), block->pBuffer + block->nDataOffset, block->pBuffer + block->nDataEnd);
        // The id is set before every call because STREAM_GET_STREAM reads it to choose the stream.
        block->dwStreamID = video;
      }
      EXPECT_TRUE(got == want) << "pass " << pass << ": " << got.size() << " of " << want.size();
      EXPECT_EQ(AVDemuxSeek(demux, 0, 4, video), 0);
    }
    // A time seek to 1.5 s must return a positive time, and the next video block must carry that
    // time as its DTS.
    const int64_t t = AVDemuxSeek(demux, 15000000, 0, video);
    EXPECT_GT(t, 0);
    block->dwStreamID = video;
    ASSERT_EQ(AVDemuxGetBlock(demux, block, STREAM_GET_STREAM), 1);
    EXPECT_EQ(block->llDTS, t);
    AVDemuxDestroyBlock(block);
    AVDemuxDestroy(demux);
  }
}

}  // namespace
