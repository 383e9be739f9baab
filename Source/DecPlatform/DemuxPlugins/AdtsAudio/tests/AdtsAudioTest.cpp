// Raw AAC files through the demuxer host: found by extension and by
// content, described, delivered frame by frame with their configuration,
// and sought.
#include <gtest/gtest.h>

#include "AudioCompare.h"
#include "HostDecode.h"
#include "PortTypes.h"
#include "ProbeFields.h"

TEST(AdtsThroughHosts, DescribedDeliveredAndSought) {
  // Skips when the plugin cannot be found.
  if (!mvtest::HavePlugin("Spliters/dmpAdtsAudio")) GTEST_SKIP() << "no AAC demuxer";
  mvtest::Hosts hosts;
  const std::string dir = mvtest::MakeTempDir("aach");
  const std::string path = dir + "/tone.aac";
  // One second of 44.1 kHz stereo, which gives LC, rate index 4 and 2 channels.
  ASSERT_EQ(mvtest::Ffmpeg({"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=1",
                            "-ac", "2", "-c:a", "aac", "-b:a", "64k", "-f", "adts", path}),
            0);
  const auto probe = mvtest::ProbeFields(path, "a:0", "stream=sample_rate,channels");
  const std::wstring wpath = mvtest::Wide(path);

  MEDIA_FILE_INFO* info = AVGetMediaInfo(wpath.c_str());
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->dwFourCC, FourCC("AAC "));
  ASSERT_EQ(info->nProgramCount, 1);
  ASSERT_EQ(info->pPrograms[0].nAudioCount, 1);
  // Copied before the record is released, so its fields stay readable.
  const StreamInfo stream = info->pPrograms[0].pAudioStreams[0];
  AVReleaseMediaInfo(info);
  EXPECT_EQ(stream.dwFourCC, FourCC("AAC "));
  EXPECT_EQ(stream.audioInfo.nSampleRate, std::stoi(probe.at("sample_rate")));
  EXPECT_EQ(stream.audioInfo.nChannels, std::stoi(probe.at("channels")));
  EXPECT_NEAR(stream.dDuration, 1.0, 0.05);

  DEMUX_HANDLE demux = AVDemuxFileCreate(wpath.c_str(), 0, 0, nullptr);
  ASSERT_NE(demux, nullptr);
  EXPECT_EQ(AVDemuxGetMaxBlockSize(demux), 131072);
  EXTRA_DATA* extra = AVDemuxGetExtraData(demux, 0);
  ASSERT_NE(extra, nullptr);
  ASSERT_EQ(extra->nSize[0], 2);
  // LC, index 4 and 2 channels give (2<<3)|2 = 0x12 and 2<<3 = 0x10.
  EXPECT_EQ(extra->pData[0][0], 0x12);
  EXPECT_EQ(extra->pData[0][1], 0x10);
  AVReleaseExtraData(extra);

  MEDIA_BLOCK* block = AVDemuxCreateBlock(3, 131072);
  ASSERT_EQ(AVDemuxGetBlock(demux, block, 0), 1);
  EXPECT_EQ(block->llPTS, 0);
  EXPECT_EQ(block->pBuffer[0], 0xFF);
  // The first block starts at the ADTS sync, with the 7-byte header before its payload.
  EXPECT_EQ(block->nDataOffset, 7);
  ASSERT_EQ(AVDemuxGetBlock(demux, block, 0), 1);
  // One frame later: 1024 × 10^7 / 44100 is 232199 in 100 ns units.
  EXPECT_EQ(block->llPTS, 1024 * 10000000LL / 44100);
  EXPECT_EQ(AVDemuxSeek(demux, 5000000, 0, 0), 5000000);
  ASSERT_EQ(AVDemuxGetBlock(demux, block, 0), 1);
  // The block reached after the seek may start up to one frame, plus one unit, from 0.5 s.
  EXPECT_NEAR(double(block->llPTS), 5000000.0, 1024 * 1e7 / 44100 + 1);
  AVDemuxDestroyBlock(block);
  AVDemuxDestroy(demux);

  // Without the extension it is still found by its content.
  const std::string bare = dir + "/tone_no_extension";
  // A byte-for-byte copy with no extension, so only its content can identify it.
  ASSERT_TRUE(mvtest::WriteFile(bare, mvtest::ReadFile(path)));
  info = AVGetMediaInfo(mvtest::Wide(bare).c_str());
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->dwFourCC, FourCC("AAC "));
  AVReleaseMediaInfo(info);
}
