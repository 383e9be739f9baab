// The lossless copy source end to end: packet frames of every stream of a
// file, in file order, whose payloads are ffmpeg's stream copies.
#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "DecodeTestSupport.h"

namespace {

struct CopyCase {
  const char* name;
  const char* audioCodec;  // ffmpeg's encoder and raw muxer
  const char* audioFormat;
  const char* container;
  const char* extension;
};

void PrintTo(const CopyCase& c, std::ostream* os) { *os << c.name; }

class LossLessCopySource : public mvtest::FrontFixture, public ::testing::WithParamInterface<CopyCase> {
 protected:
  VideoDecoder* OpenCopy(const std::string& path) {
    DecParam param{};
    param.bLossLessCopy = 1;
    param.nDeinterlace = 3;  // no effect on a copy
    wpath.assign(path.begin(), path.end());
    return front.VDInit(wpath.c_str(), &param, nullptr, 0);
  }
  // A clip of the case's container with MPEG-2 video and the case's sound.
  std::string MakeClip(const char* seconds) {
    const CopyCase& c = GetParam();
    const std::string media = dir + "/clip." + c.extension;
    EXPECT_EQ(mvtest::Ffmpeg({"-f",   "lavfi", "-i",   "testsrc=size=64x48:rate=25",
                              "-f",   "lavfi", "-i",   "sine=frequency=440:sample_rate=48000",
                              "-t",   seconds, "-c:v", "mpeg2video",
                              "-g",   "6",     "-c:a", c.audioCodec,
                              "-b:a", "64k",   "-f",   c.container,
                              media}),
              0);
    return media;
  }
  std::wstring wpath;
};

// Program streams: the demuxer serves one stream per request.
class LossLessCopyProgramStream : public LossLessCopySource {};

std::vector<uint8_t> Payload(const MEDIA_FRAME* f) {
  const uint8_t* p = f->packet.pData;
  return p ? std::vector<uint8_t>(p, p + f->packet.nLength) : std::vector<uint8_t>();
}

TEST_P(LossLessCopyProgramStream, PacketsInterleaveAndConcatenateToFfmpegsStreamCopies) {
  MV_NEED_PLUGINS("Spliters/dmpProgramStream", "Spliters/dmpTransportStream");
  const CopyCase& c = GetParam();
  const std::string media = MakeClip("1");
  ASSERT_EQ(mvtest::Ffmpeg({"-i", media, "-map", "0:v", "-c", "copy", "-f", "mpeg2video", dir + "/video.es"}),
            0);
  ASSERT_EQ(
      mvtest::Ffmpeg({"-i", media, "-map", "0:a", "-c", "copy", "-f", c.audioFormat, dir + "/audio.es"}), 0);

  VideoDecoder* d = OpenCopy(media);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->SetExDecodeParam(DECODE_PARAM_DEINTERLACE, 3, 0), 1);
  std::map<int, std::vector<uint8_t>> streams;
  std::vector<int> order;
  int count = 0;
  do {
    const MEDIA_FRAME* f = d->GetFrame();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->packet.nKind, MEDIA_FRAME_KIND_PACKET);
    EXPECT_EQ(d->GetFrameOffset(), count);
    // Each packet's own time, not a sum over the packets.
    EXPECT_LT(f->llTimeStamp, int64_t(30000000)) << count;
    const std::vector<uint8_t> bytes = Payload(f);
    streams[f->nType].insert(streams[f->nType].end(), bytes.begin(), bytes.end());
    if (order.empty() || order.back() != f->nType) order.push_back(f->nType);
    ++count;
  } while (d->Forward(1) == 1 && count < 100000);
  EXPECT_EQ(d->Forward(1), 0);
  EXPECT_NE(d->GetFrame(), nullptr);  // the last packet stays

  EXPECT_EQ(streams[MEDIA_BLOCK_VIDEO], mvtest::ReadFile(dir + "/video.es"));
  EXPECT_EQ(streams[MEDIA_BLOCK_AUDIO], mvtest::ReadFile(dir + "/audio.es"));
  // Video, audio, video ... in file order, not one stream after the other.
  EXPECT_GE(order.size(), 4u);
  front.VDRelease(d);
}

TEST_P(LossLessCopySource, ForwardTakesOneBlockAndSeeksCountFrames) {
  MV_NEED_PLUGINS("Spliters/dmpProgramStream", "Spliters/dmpTransportStream");
  const std::string media = MakeClip("2");
  VideoDecoder* d = OpenCopy(media);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->Forward(5), 1);
  EXPECT_EQ(d->GetFrameOffset(), 1);
  EXPECT_EQ(d->Forward(0), 0);
  EXPECT_EQ(d->Seek(10, 0), 10);
  EXPECT_EQ(d->GetFrameOffset(), 10);
  EXPECT_DOUBLE_EQ(d->GetOffset(), 10.0 / 25.0);
  EXPECT_NE(d->GetFrame()->packet.pData, nullptr);
  EXPECT_GE(d->Seek(1.0, 0), 0.0);
  EXPECT_EQ(d->GetFrameOffset(), 25);
  EXPECT_EQ(d->Forward(1), 1);
  // Closed, it refuses cleanly and keeps its record.
  d->Close();
  EXPECT_EQ(d->Seek(1.0, 0), -1.0);
  EXPECT_EQ(d->Seek(3, 0), -1);
  EXPECT_EQ(d->Forward(1), 0);
  EXPECT_NE(d->GetFrame(), nullptr);
  front.VDRelease(d);
}

const CopyCase kVobMp2{"vob_mp2", "mp2", "mp2", "vob", "vob"};
const CopyCase kVobAc3{"vob_ac3", "ac3", "ac3", "vob", "vob"};
// A transport stream serves any stream (as its own packets).
const CopyCase kTsMp2{"ts_mp2", "mp2", "mp2", "mpegts", "ts"};

std::string CaseName(const ::testing::TestParamInfo<CopyCase>& i) { return i.param.name; }

INSTANTIATE_TEST_SUITE_P(Files, LossLessCopyProgramStream, ::testing::Values(kVobMp2, kVobAc3), CaseName);
INSTANTIATE_TEST_SUITE_P(Files, LossLessCopySource, ::testing::Values(kVobMp2, kVobAc3, kTsMp2), CaseName);

}  // namespace
