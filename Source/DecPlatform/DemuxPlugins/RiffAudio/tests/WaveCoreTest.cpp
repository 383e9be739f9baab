// The WAV demuxer's core over an in-memory reader: the record and the
// blocks of ffmpeg's files, every cut of a file, and a file of gigabytes
// that is described and sought without being read.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "AudioCompare.h"
#include "LittleEndianBytes.h"
#include "MediaInfo.h"
#include "MemoryStreamReader.h"
#include "PortTypes.h"
#include "ProbeFields.h"
#include "TestFiles.h"
#include "WaveDemuxer.h"
#include "WaveFileInfo.h"

namespace {

using Bytes = std::vector<uint8_t>;

struct Delivered {
  Bytes payload;
  std::vector<int64_t> times;
};

Delivered ReadAll(CWaveDemuxer& demux) {
  Delivered d;
  Bytes buffer(size_t(demux.GetMaxBlockSize()));
  MEDIA_BLOCK block{};
  block.pBuffer = buffer.data();
  for (int i = 0; i < 100000; ++i) {
    block.nDataEnd = int32_t(buffer.size());
    if (demux.GetBlockData(&block, STREAM_GET_NEXT) != 1) break;
    d.payload.insert(d.payload.end(), buffer.begin() + block.nDataOffset,
                     buffer.begin() + block.nDataEnd);
    d.times.push_back(block.llPTS);
  }
  return d;
}

class WaveCore : public testing::Test {
 protected:
  void SetUp() override { m_dir = mvtest::MakeTempDir("wav"); }

  std::string Make(const std::string& name, const std::vector<std::string>& args) {
    const std::string path = m_dir + "/" + name;
    std::vector<std::string> argv = {"-f", "lavfi", "-i", "sine=frequency=440:duration=0.4"};
    argv.insert(argv.end(), args.begin(), args.end());
    argv.push_back(path);
    EXPECT_EQ(mvtest::Ffmpeg(argv), 0) << name;
    return path;
  }

  // The sample bytes as ffmpeg copies them out of the file.
  Bytes Samples(const std::string& path, const std::string& rawFormat) {
    const std::string out = path + ".raw";
    EXPECT_EQ(mvtest::Ffmpeg({"-i", path, "-c", "copy", "-f", rawFormat, out}), 0);
    return mvtest::ReadFile(out);
  }

  std::string m_dir;
};

TEST_F(WaveCore, RecordAndBlocksAreWhatFfmpegWrote) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    const char* raw;
  };
  const Case cases[] = {
      {"s16.wav", {"-ar", "8000", "-c:a", "pcm_s16le"}, "s16le"},
      {"u8.wav", {"-ar", "11025", "-ac", "2", "-c:a", "pcm_u8"}, "u8"},
      {"s24.wav", {"-ar", "48000", "-ac", "2", "-c:a", "pcm_s24le"}, "s24le"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = Make(c.name, c.args);
    const auto probe =
        mvtest::ProbeFields(path, "a:0", "stream=sample_rate,channels,bits_per_sample");
    mvtest::MemoryStreamReader memory(mvtest::ReadFile(path));

    MEDIA_FILE_INFO* info = WaveFileInfo(*memory.Reader());
    ASSERT_NE(info, nullptr);
    ASSERT_EQ(info->nProgramCount, 1);
    ASSERT_EQ(info->pPrograms[0].nAudioCount, 1);
    const StreamInfo& stream = info->pPrograms[0].pAudioStreams[0];
    EXPECT_EQ(std::to_string(stream.audioInfo.nSampleRate), probe.at("sample_rate"));
    EXPECT_EQ(std::to_string(stream.audioInfo.nChannels), probe.at("channels"));
    EXPECT_EQ(std::to_string(stream.audioInfo.nBitsPerSample), probe.at("bits_per_sample"));
    const int32_t byteRate = stream.audioInfo.nBytesPerSecond;
    AVInfoRelease(info);

    CWaveDemuxer demux;
    ASSERT_TRUE(demux.Open(*memory.Reader()));
    const Delivered d = ReadAll(demux);
    EXPECT_TRUE(d.payload == Samples(path, c.raw));
    for (size_t i = 0; i < d.times.size(); ++i)
      EXPECT_EQ(d.times[i], int64_t(i) * CWaveDemuxer::kBlockSize * 1000 / byteRate * 10000);
  }
}

// Every cut of a small file: a record, or null, never a read past what is
// there; the blocks carry exactly the sample bytes the cut left.
TEST_F(WaveCore, EveryCutOfAFileGivesARecordOrNothing) {
  const std::string path = Make("cut.wav", {"-ar", "8000", "-c:a", "pcm_s16le", "-t", "0.05"});
  const Bytes file = mvtest::ReadFile(path);
  const Bytes samples = Samples(path, "s16le");
  ASSERT_GT(file.size(), samples.size());
  const size_t dataStart = file.size() - samples.size();
  for (size_t n = 0; n <= file.size(); ++n) {
    SCOPED_TRACE(n);
    mvtest::MemoryStreamReader memory(Bytes(file.begin(), file.begin() + long(n)));
    MEDIA_FILE_INFO* info = WaveFileInfo(*memory.Reader());
    EXPECT_EQ(info != nullptr, n >= dataStart);
    AVInfoRelease(info);
    CWaveDemuxer demux;
    if (!demux.Open(*memory.Reader())) {
      EXPECT_LT(n, dataStart);
      continue;
    }
    const Delivered d = ReadAll(demux);
    EXPECT_TRUE(d.payload == Bytes(samples.begin(), samples.begin() + long(n - dataStart)));
  }
}

// A header that announces 3 GiB of 48 kHz stereo over a reader as long: the
// record and a seek an hour in come from the header and a few reads.
TEST_F(WaveCore, AFileOfGigabytesIsDescribedAndSoughtWithoutReadingIt) {
  const std::string path = Make("big.wav", {"-ar", "48000", "-ac", "2", "-c:a", "pcm_s16le"});
  Bytes file = mvtest::ReadFile(path);
  const size_t dataSizeAt = file.size() - Samples(path, "s16le").size() - 4;
  const uint32_t dataSize = 3u << 30;
  mvtest::Set32(file, dataSizeAt, dataSize);
  mvtest::MemoryStreamReader memory(file, int64_t(dataSizeAt) + 4 + dataSize);

  MEDIA_FILE_INFO* info = WaveFileInfo(*memory.Reader());
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->dDuration, double(dataSize / 192000));
  AVInfoRelease(info);

  CWaveDemuxer demux;
  ASSERT_TRUE(demux.Open(*memory.Reader()));
  const int64_t hour = 3600LL * 10000000;
  EXPECT_EQ(demux.Seek(hour, 0), hour);
  Bytes buffer(size_t(demux.GetMaxBlockSize()));
  MEDIA_BLOCK block{};
  block.pBuffer = buffer.data();
  block.nDataEnd = int32_t(buffer.size());
  ASSERT_EQ(demux.GetBlockData(&block, STREAM_GET_NEXT), 1);
  EXPECT_EQ(block.llPTS, hour);
  EXPECT_LT(memory.BytesRead(), 1 << 16);
}

}  // namespace
