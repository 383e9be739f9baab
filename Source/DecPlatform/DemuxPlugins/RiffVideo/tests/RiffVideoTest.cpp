// The AVI plug-in through the demuxer and decoder hosts, with the plug-ins
// of the application folder: MPEG-2 video decodes to ffmpeg's pictures and
// PCM audio to the source samples.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "AudioCompare.h"
#include "HostDecode.h"
#include "MpegTestSupport.h"
#include "PortTypes.h"
#include "TestFiles.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Every test needs the RIFF video splitter among the application's plug-ins and gets its own new
// temporary folder for the files it writes.
class RiffVideoHost : public testing::Test {
 protected:
  void SetUp() override {
    // Failing here in SetUp stops the test before it runs without the plug-in.
    ASSERT_TRUE(mvtest::HavePlugin("Spliters/dmpRiffVideo"));
    m_dir = mvtest::MakeTempDir("avihost");
  }
  mvtest::Hosts m_hosts;
  std::string m_dir;
};

// The payloads of every block of one stream, through the demuxer host.
Bytes DemuxStream(const std::string& path, int type, uint32_t id, size_t* blocks) {
  // Reads every block of one stream and concatenates each block's nDataOffset to nDataEnd range.
  // If the demuxer cannot be opened, the result is empty and *blocks is left as it was.
  Bytes out;
  const std::wstring wpath = mvtest::Wide(path);
  DEMUX_PARAM param{1, 0};
  DEMUX_HANDLE demux = AVDemuxFileCreate(wpath.c_str(), FourCC("AVI "), 0, &param);
  EXPECT_TRUE(demux);
  if (!demux) return out;
  // A single block, sized to the largest block the demuxer reports, is reused for every call.
  const int max = AVDemuxGetMaxBlockSize(demux);
  MEDIA_BLOCK* block = AVDemuxCreateBlock(type, max);
  *blocks = 0;
  for (int guard = 0; block && guard < 100000; ++guard) {
    // These fields are reset before each call because the demuxer rewrites the stream id and the
    // data range of the block it returns.
    block->nType = type;
    block->dwStreamID = id;
    block->nDataEnd = max;
    block->nDataOffset = 0;
    if (!AVDemuxGetBlock(demux, block, STREAM_GET_STREAM)) break;
    out.insert(out.end(), block->pBuffer + block->nDataOffset, block->pBuffer + block->nDataEnd);
    ++*blocks;
  }
  AVDemuxDestroyBlock(block);
  AVDemuxDestroy(demux);
  return out;
}

// ffmpeg writes 0.4 s of MJPEG video and 16-bit PCM audio. The plug-in's media info must name the
// container and both codecs.
TEST_F(RiffVideoHost, DescribedByThePlugin) {
  const std::string path = m_dir + "/d.avi";
  ASSERT_EQ(mvtest::Ffmpeg({"-f", "lavfi", "-i", "testsrc=size=64x48:rate=25", "-f", "lavfi", "-i",
                            "sine=sample_rate=8000", "-t", "0.4", "-c:v", "mjpeg", "-c:a",
                            "pcm_s16le", path}),
            0);
  MEDIA_FILE_INFO* info = AVGetMediaInfo(mvtest::Wide(path).c_str());
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->dwFourCC, FourCC("AVI "));
  EXPECT_STREQ(info->szFormatName, L"AVI Media File");
  ASSERT_EQ(info->pPrograms[0].nVideoCount, 1);
  EXPECT_EQ(info->pPrograms[0].pVideoStreams[0].dwFourCC, FourCC("MJPG"));
  EXPECT_STREQ(info->pPrograms[0].pVideoStreams[0].szCodecName, L"MJPG");
  ASSERT_EQ(info->pPrograms[0].nAudioCount, 1);
  EXPECT_EQ(info->pPrograms[0].pAudioStreams[0].dwFourCC, FourCC("PCM "));
  AVReleaseMediaInfo(info);
}

TEST_F(RiffVideoHost, Mpeg2VideoDecodesToFfmpegsPictures) {
  const std::string m2v = mpegtest::MakeStream(m_dir, "v.m2v", "testsrc=size=96x64:rate=25",
                                               {"-t", "0.6", "-c:v", "mpeg2video", "-g", "6",
                                                "-bf", "2", "-f", "mpeg2video"});
  // ffmpeg writes the handler "mpg2"; the system's decoder is found by
  // "MP2V", so the stream header and format get that one.
  const std::string written = m_dir + "/w.avi";
  ASSERT_EQ(mvtest::Ffmpeg({"-i", m2v, "-c:v", "copy", written}), 0);
  Bytes file = mvtest::ReadFile(written);
  int patched = 0;
  // Only the first 4096 bytes are searched, so payload bytes that happen to spell the handler stay
  // untouched. Exactly two hits means both header copies were found and nothing else.
  for (size_t i = 0; i + 4 <= file.size() && i < 4096; ++i)
    if (memcmp(&file[i], "mpg2", 4) == 0) {
      memcpy(&file[i], "MP2V", 4);
      ++patched;
    }
  ASSERT_EQ(patched, 2);
  const std::string avi = m_dir + "/v.avi";
  ASSERT_TRUE(mvtest::WriteFile(avi, file));
  size_t blocks = 0;
  const Bytes data = DemuxStream(avi, MEDIA_BLOCK_VIDEO, 0, &blocks);
  // 0.6 s at 25 frames per second is 15 pictures, one block each.
  ASSERT_EQ(blocks, 15u);
  const auto reference = mpegtest::ReferencePictures(m2v, 96, 64);
  mpegtest::DecodeOptions options;
  options.fourcc = FourCC("MP2V");
  // The demuxed elementary stream must decode to as many pictures as ffmpeg's reference. Each
  // picture must exceed 60 dB PSNR, and its index is reported on failure.
  const auto pictures = mpegtest::DecodeAll(data, options);
  ASSERT_EQ(pictures.size(), reference.size());
  for (size_t i = 0; i < pictures.size(); ++i)
    EXPECT_GT(mpegtest::Psnr(pictures[i].yuv, reference[i]), 60) << i;
}

TEST_F(RiffVideoHost, PcmAudioDecodesToTheSourceSamples) {
  const std::string path = m_dir + "/a.avi";
  ASSERT_EQ(mvtest::Ffmpeg({"-f", "lavfi", "-i", "testsrc=size=64x48:rate=25", "-f", "lavfi", "-i",
                            "sine=frequency=300:sample_rate=16000", "-t", "0.5", "-ac", "2", "-c:v",
                            "mjpeg", "-c:a", "pcm_s16le", path}),
            0);
  // ffmpeg's own decode of the same file is the reference, and the host decode must match it
  // sample for sample.
  const std::vector<int16_t> reference = mvtest::FfmpegDecodeS16(path);
  const mvtest::HostDecoded decoded = mvtest::DecodeAudioThroughHosts(path);
  ASSERT_TRUE(decoded.opened);
  EXPECT_EQ(decoded.channels, 2);
  EXPECT_EQ(decoded.sampleRate, 16000);
  EXPECT_EQ(decoded.samples, reference);
}

}  // namespace
