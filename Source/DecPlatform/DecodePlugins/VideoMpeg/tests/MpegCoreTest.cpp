// The MPEG video core without the decoder host: the header parser and the
// decoder on ffmpeg's streams, whole and cut short.
#include <gtest/gtest.h>

#include <cstring>

#include "MediaInfo.h"
#include "MpegDecoder.h"
#include "MpegHeaderParser.h"
#include "MpegTestSupport.h"
#include "PortTypes.h"
#include "TestFiles.h"

using namespace mpegtest;

namespace {

// The pictures' Y planes, fed to the core in 4096-byte blocks and ended by
// a null block.
std::vector<std::vector<uint8_t>> DecodeLumas(const std::vector<uint8_t>& data,
                                              const StreamInfo& stream) {
  // Pictures are collected in output order, each as a packed Y plane of exactly nWidth bytes per
  // row with the pitch padding left out.
  std::vector<std::vector<uint8_t>> lumas;
  MpegDecoder decoder;
  EXPECT_TRUE(decoder.Init(&stream));
  // The decoder is drained after every block and again after the null block, because GetNextFrame
  // gives null as soon as no finished picture is waiting.
  auto take = [&] {
    while (const MEDIA_FRAME* f = decoder.GetNextFrame()) {
      const YUVImage& img = f->video.image;
      std::vector<uint8_t> y;
      for (int r = 0; r < img.nHeight; ++r)
        y.insert(y.end(), img.pY + size_t(r) * img.nPitchY,
                 img.pY + size_t(r) * img.nPitchY + img.nWidth);
      lumas.push_back(std::move(y));
    }
  };
  // One buffer is reused for every block, so the block points at a copy that the next round
  // overwrites; 10000 bytes go in as 4096, 4096 and 1808.
  std::vector<uint8_t> buffer(4096);
  for (size_t pos = 0; pos < data.size(); pos += buffer.size()) {
    const size_t n = std::min(data.size() - pos, buffer.size());
    memcpy(buffer.data(), data.data() + pos, n);
    MEDIA_BLOCK block{};
    block.nType = 2;
    // Only the first block carries a time, 0; every later block carries -1.
    block.llPTS = block.llDTS = pos == 0 ? 0 : -1;
    block.pBuffer = buffer.data();
    block.nDataEnd = int32_t(n);
    EXPECT_EQ(decoder.PutData(&block), 0);
    take();
  }
  // The null block ends the stream, so pictures the decoder still holds come out in the final
  // take().
  decoder.PutData(nullptr);
  take();
  return lumas;
}

TEST(MpegCore, HeaderAndPicturesWithoutTheHost) {
  const std::string dir = mvtest::MakeTempDir("core");
  const std::string path =
      MakeStream(dir, "core.m2v", "testsrc=size=176x144:rate=25",
                 {"-frames:v", "13", "-c:v", "mpeg2video", "-g", "6", "-bf", "2", "-b:v", "800k"});
  const std::vector<uint8_t> data = mvtest::ReadFile(path);
  const std::string probe = Probe(path, "stream=width,height,bit_rate");

  StreamInfo stream{};
  stream.nType = 2;
  stream.dwFourCC = FourCC("MP2V");
  // The header is parsed from at most the first 2048 bytes, and 0 is the expected result.
  ASSERT_EQ(ParseMpegVideoHeader(data.data(), int(std::min<size_t>(data.size(), 2048)),
                                 &stream.videoInfo, &stream.nBitrate),
            0);
  EXPECT_EQ(std::to_string(stream.videoInfo.nWidth), ProbeValue(probe, "width"));
  EXPECT_EQ(std::to_string(stream.videoInfo.nHeight), ProbeValue(probe, "height"));
  EXPECT_DOUBLE_EQ(stream.videoInfo.dFrameRate, 25.0);

  const auto reference = ReferencePictures(path, 176, 144);
  ASSERT_EQ(reference.size(), 13u);
  const auto lumas = DecodeLumas(data, stream);
  ASSERT_EQ(lumas.size(), reference.size());
  for (size_t i = 0; i < lumas.size(); ++i) {
    // Each reference entry is packed yuv420p, so its first 176*144 = 25344 bytes are the Y plane
    // to compare with the decoded luma.
    const std::vector<uint8_t> y(reference[i].begin(), reference[i].begin() + 176 * 144);
    EXPECT_GE(Psnr(lumas[i], y), 40.0) << "picture " << i;
  }

  // Cut anywhere, the stream gives at most as many pictures, all whole.
  for (size_t cut = 1; cut < data.size(); cut += data.size() / 11 + 1) {
    SCOPED_TRACE(cut);
    const auto some =
        DecodeLumas(std::vector<uint8_t>(data.begin(), data.begin() + long(cut)), stream);
    EXPECT_LE(some.size(), lumas.size());
    // Every picture that comes out of a cut stream must still be full size, never partly filled.
    for (const auto& y : some) EXPECT_EQ(y.size(), 176u * 144u);
  }
}

}  // namespace
