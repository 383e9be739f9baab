// MPEG audio files through the demuxer host: found by extension and by
// content, opened through the row of their layer, delivered from the first
// frame. No codec plug-in of the system decodes them.
#include <gtest/gtest.h>

#include "AudioCompare.h"
#include "HostDecode.h"
#include "PortTypes.h"

TEST(MpaThroughHosts, DescribedAndDeliveredByLayer) {
  if (!mvtest::HavePlugin("Spliters/dmpLayerAudio")) GTEST_SKIP() << "no MPEG audio demuxer";
  mvtest::Hosts hosts;
  const std::string dir = mvtest::MakeTempDir("mpah");
  struct Case {
    const char* file;
    const char* codec;
    const char* format;
    uint32_t fourcc;
  };
  const Case cases[] = {{"a.mp3", "libmp3lame", "mp3", FourCC("MP3 ")},
                        {"b.mpa", "mp2", "mp2", FourCC("MP2A")},
                        {"c_no_extension", "mp2", "mp2", FourCC("MP2A")}};
  std::vector<std::string> args = {"-f", "lavfi", "-i", "aevalsrc=0.3*sin(2*PI*440*t):s=44100:d=1"};
  for (const Case& c : cases)
    args.insert(args.end(), {"-map", "0", "-c:a", c.codec, "-f", c.format, dir + "/" + c.file});
  ASSERT_EQ(mvtest::Ffmpeg(args), 0);

  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string path = dir + "/" + c.file;
    const std::wstring wpath = mvtest::Wide(path);
    MEDIA_FILE_INFO* info = AVGetMediaInfo(wpath.c_str());
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->dwFourCC, c.fourcc);
    StreamInfo stream = info->pPrograms[0].pAudioStreams[0];
    AVReleaseMediaInfo(info);

    DEMUX_HANDLE demux = AVDemuxFileCreate(wpath.c_str(), 0, 0, nullptr);
    ASSERT_NE(demux, nullptr);
    EXPECT_EQ(AVDemuxGetMaxBlockSize(demux), 20480);
    EXPECT_EQ(AVDemuxGetExtraData(demux, 1), nullptr);
    MEDIA_BLOCK* block = AVDemuxCreateBlock(3, 20480);
    ASSERT_EQ(AVDemuxGetBlock(demux, block, 1), 1);
    EXPECT_EQ(block->llDTS, 0);
    EXPECT_EQ(block->pBuffer[0], 0xFF);
    EXPECT_EQ(AVDemuxSeek(demux, 5000000, 1, 1), 5000000);
    ASSERT_EQ(AVDemuxGetBlock(demux, block, 1), 1);
    EXPECT_EQ(block->llDTS, 5000000);
    AVDemuxDestroyBlock(block);
    AVDemuxDestroy(demux);

    // Described and delivered; decoded once a codec for it is installed.
    EXPECT_EQ(AVDecoderInit(&stream, nullptr), nullptr);
  }
}
