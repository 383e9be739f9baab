// The header parser as the demuxers reach it: against ffprobe for encoded
// files, and on built headers for the tables, split headers and damaged data.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdlib>

#include "DecoderHub/DecoderHub.h"
#include "MpegTestSupport.h"
#include "PortTypes.h"
#include "TestFiles.h"

using namespace mpegtest;

namespace {

// Packs values most significant bit first into m_bytes; m_bit is the next free bit of the last
// byte, and 0 means the next bit opens a new byte.
class BitWriter {
 public:
  // Writes the low bits of value, high bit first. From empty, Put(1, 3) pushes one byte, sets bit
  // 0x80 >> 2, and leaves 0x20 with m_bit 3.
  void Put(uint32_t value, int bits) {
    for (int i = bits - 1; i >= 0; --i) {
      if (m_bit == 0) m_bytes.push_back(0);
      if ((value >> i) & 1) m_bytes.back() |= uint8_t(0x80 >> m_bit);
      m_bit = (m_bit + 1) & 7;
    }
  }
  // Unused low bits of a partial byte stay zero. Resetting m_bit byte-aligns the four code bytes
  // and makes the next Put begin a new byte after them.
  void StartCode(uint8_t code) {
    m_bit = 0;
    m_bytes.insert(m_bytes.end(), {0, 0, 1, code});
  }
  std::vector<uint8_t> m_bytes;

 private:
  int m_bit = 0;
};

struct Header {
  // The defaults decode to 176x144 with aspect 4:3, a frame rate of 25025 / 1001 = 25.0, and a bit
  // rate of 5000 × 400 = 2,000,000.
  int width = 176, height = 144, aspect = 2, rateCode = 3, bitRateValue = 5000;
};

// The fields the parser reads take 12 + 12 + 4 + 4 + 18 = 50 bits, which fit in the 7 bytes it
// requires after the start code.
void PutSequenceHeader(BitWriter& w, const Header& h) {
  w.StartCode(0xB3);
  w.Put(uint32_t(h.width), 12);
  w.Put(uint32_t(h.height), 12);
  w.Put(uint32_t(h.aspect), 4);
  w.Put(uint32_t(h.rateCode), 4);
  w.Put(uint32_t(h.bitRateValue), 18);
  w.Put(1, 1);      // marker
  w.Put(112, 10);   // vbv buffer size
  w.Put(0, 1);      // constrained parameters
  w.Put(0, 2);      // no quantiser matrices
}

// The leading identifier 1 makes the first payload byte's high nibble 1, which is the parser's
// test for a sequence extension. The 15 bits it skips are the identifier, the profile byte, the
// progressive bit and the chroma format.
void PutSequenceExtension(BitWriter& w, int horizontalExt, int bitRateExt) {
  w.StartCode(0xB5);
  w.Put(1, 4);      // sequence extension
  w.Put(0x48, 8);   // main profile, main level
  w.Put(1, 1);      // progressive
  w.Put(1, 2);      // 4:2:0
  w.Put(uint32_t(horizontalExt), 2);
  w.Put(0, 2);
  w.Put(uint32_t(bitRateExt), 12);
  w.Put(1, 1);
  w.Put(0, 8);
  w.Put(0, 1);
  w.Put(0, 7);
}

// The slice start code 0x101 after the picture makes the parser stop and return slice number 0.
void PutPictureAndSlice(BitWriter& w) {
  w.StartCode(0x00);
  w.Put(0, 10);
  w.Put(1, 3);  // I picture
  w.Put(0xFFFF, 16);
  w.Put(0, 3);
  w.StartCode(0x01);
  w.Put(0x12345678, 32);
}

// The plug-in's parse entry on one block (the host's lookup returns 0 for any
// parser result); heap copy of exactly its size.
int Parse(const std::vector<uint8_t>& bytes, xVideoInfo* info, int* bitrate) {
  PFN_PARSE_VIDEO_DATA parse = nullptr;
  for (int i = 0; i < AVDecoderGetCount(); ++i)
    if (AVDecoderGetItem(i)->info.dwFourCC == FourCC("MP2V")) parse = AVDecoderGetItem(i)->info.ParseVideoData;
  EXPECT_TRUE(parse);
  if (!parse) return -2;
  // The copy is a heap block of exactly the input's size, so a read past the end leaves the
  // allocation. Empty input still gets one byte, with nDataEnd 0.
  uint8_t* copy = static_cast<uint8_t*>(malloc(bytes.empty() ? 1 : bytes.size()));
  if (!bytes.empty()) memcpy(copy, bytes.data(), bytes.size());
  MEDIA_BLOCK block{};
  block.nType = 2;
  block.pBuffer = copy;
  block.nDataEnd = int32_t(bytes.size());
  // The parser is called directly, so its own result comes back rather than the host's.
  const int result = parse(&block, nullptr, info, bitrate, nullptr);
  free(copy);
  return result;
}

class HeaderParserTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(AVInitDecodeAdapter(), 1); }
  void TearDown() override { AVUninitDecodeAdapter(); }
};

// Divides the parts around the first '/' or ':', so "30000/1001" gives 29.97 and "16:9" gives
// 1.78. Text with neither gives 0.
double Ratio(const std::string& text) {
  const size_t sep = text.find_first_of("/:");
  if (sep == std::string::npos) return 0;
  return atof(text.substr(0, sep).c_str()) / atof(text.substr(sep + 1).c_str());
}

TEST_F(HeaderParserTest, MatchesFfprobeOnEncodedStreams) {
  struct Case {
    const char* size;
    const char* rate;
    const char* aspect;
    const char* maxrate;
  } cases[] = {
      {"176x144", "25", "16:9", "2000k"},
      {"350x240", "30000/1001", "4:3", "3000k"},
      {"176x144", "24000/1001", "1:1", "1500k"},
  };
  const std::string dir = mvtest::MakeTempDir("hdr");
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.size) + " " + c.rate + " " + c.aspect);
    const std::string path = MakeStream(
        dir, "h" + std::to_string(n++) + ".m2v",
        std::string("testsrc=size=") + c.size + ":rate=" + c.rate,
        {"-frames:v", "2", "-c:v", "mpeg2video", "-aspect", c.aspect, "-b:v", "1000k", "-maxrate",
         c.maxrate, "-bufsize", "1000k"});
    const std::string probe = Probe(path, "stream=width,height,r_frame_rate,display_aspect_ratio,"
                                          "sample_aspect_ratio:stream_side_data=max_bitrate");
    StreamInfo s = ParseStream(mvtest::ReadFile(path), FourCC("MP2V"));
    const xVideoInfo& v = s.videoInfo;
    EXPECT_EQ(v.nWidth, atoi(ProbeValue(probe, "width").c_str()));
    EXPECT_EQ(v.nHeight, atoi(ProbeValue(probe, "height").c_str()));
    EXPECT_NEAR(v.dFrameRate, Ratio(ProbeValue(probe, "r_frame_rate")), 1e-9);
    // Aspect code 1 is parsed as 0:0, so square-pixel streams are checked against that instead of
    // against ffprobe's display ratio.
    if (ProbeValue(probe, "sample_aspect_ratio") == "1:1") {
      EXPECT_EQ(v.nAspectX, 0);  // square pixels
      EXPECT_EQ(v.nAspectY, 0);
    } else {
      EXPECT_EQ(std::to_string(v.nAspectX) + ":" + std::to_string(v.nAspectY),
                ProbeValue(probe, "display_aspect_ratio"));
    }
    EXPECT_EQ(s.nBitrate, atoi(ProbeValue(probe, "max_bitrate").c_str()));
  }
}

TEST_F(HeaderParserTest, AspectAndFrameRateTables) {
  struct Case {
    // Aspect codes other than 1 and 3, here 2 and 4, give 4:3. Rate code 0 gives 0 fps, and rate
    // code 15 maps to 25025, which gives 25.
    int aspect, rateCode;
    int ax, ay;
    double fps;
  } cases[] = {
      {1, 4, 0, 0, 30000.0 / 1001}, {2, 1, 4, 3, 24000.0 / 1001}, {3, 3, 16, 9, 25.0},
      {4, 8, 4, 3, 60.0},           {2, 9, 4, 3, 15015.0 / 1001}, {2, 0, 4, 3, 0.0},
      {2, 15, 4, 3, 25.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.aspect * 100 + c.rateCode);
    BitWriter w;
    Header h;
    h.aspect = c.aspect;
    h.rateCode = c.rateCode;
    PutSequenceHeader(w, h);
    PutPictureAndSlice(w);
    xVideoInfo v{};
    int bitrate = 0;
    testing::internal::CaptureStdout();
    EXPECT_EQ(Parse(w.m_bytes, &v, &bitrate), 0);  // the first slice reached
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(v.nWidth, 176);
    EXPECT_EQ(v.nHeight, 144);
    EXPECT_EQ(v.nAspectX, c.ax);
    EXPECT_EQ(v.nAspectY, c.ay);
    EXPECT_DOUBLE_EQ(v.dFrameRate, c.fps);
    EXPECT_EQ(bitrate, 2000000);
    EXPECT_NE(out.find("SEQ_START_CODE 176x144"), std::string::npos) << out;
  }
}

TEST_F(HeaderParserTest, SequenceExtensionWidensAndAddsBitRate) {
  // 400 << 18 = 104,857,600 bits per second for each step of the extension's 12-bit bit rate
  // field.
  const int64_t unit = 400LL << 18;
  struct Case {
    const char* name;
    bool split;  // the extension in a later block than its header
    // The wide cases put 1 in the horizontal extension, giving 176 | (1 << 12) = 4272. Extension
    // 30 gives 2,000,000 + 30 × 104,857,600, which exceeds INT_MAX and saturates.
    int horizontalExt, bitRateExt;
    int width;
    int64_t bitrate;
  } cases[] = {
      {"same block", false, 0, 1, 176, 2000000 + unit},
      {"later block", true, 0, 1, 176, 2000000 + unit},
      {"wide, same block", false, 1, 0, 4096 + 176, 2000000},
      {"wide, later block", true, 1, 0, 4096 + 176, 2000000},
      {"bit rate beyond 32 bits", false, 0, 30, 176, INT_MAX},
      {"bit rate beyond 32 bits, later block", true, 0, 30, 176, INT_MAX},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    BitWriter header, extension;
    PutSequenceHeader(header, Header{});
    PutSequenceExtension(c.split ? extension : header, c.horizontalExt, c.bitRateExt);
    xVideoInfo v{};
    int bitrate = 0;
    Parse(header.m_bytes, &v, &bitrate);
    // The second block has no header, so the parser builds on v.nWidth & 0xFFF = 176 and on
    // 2,000,000 % 104,857,600 = 2,000,000 left in bitrate.
    if (c.split) Parse(extension.m_bytes, &v, &bitrate);
    EXPECT_EQ(v.nWidth, c.width);
    EXPECT_EQ(v.nHeight, 144);
    EXPECT_EQ(bitrate, c.bitrate);
  }
  // An extension with no header ever seen leaves the size alone.
  BitWriter lone;
  PutSequenceExtension(lone, 1, 0);
  xVideoInfo v{};
  // The last start code seen, 0x1B5, is returned. The width stays 0 because the base width taken
  // from the zeroed info is 0.
  EXPECT_NE(Parse(lone.m_bytes, &v, nullptr), -1);
  EXPECT_EQ(v.nWidth, 0);
}

TEST_F(HeaderParserTest, ResultsForEmptyMissingAndDamagedInput) {
  xVideoInfo v{};
  int bitrate = 0;
  // An empty block and a block with no 00 00 01 prefix both give -1.
  EXPECT_EQ(Parse({}, &v, &bitrate), -1);
  EXPECT_EQ(Parse({1, 2, 3, 4, 5, 6, 7, 8}, &v, &bitrate), -1);
  // The host stamps the block and reports that a parser ran, whatever it found.
  MEDIA_BLOCK block{};
  EXPECT_EQ(AVParseVideoInfo(FourCC("MP1V"), &block, nullptr, &v, nullptr, nullptr), 0);
  EXPECT_EQ(block.dwFourCC, FourCC("MP1V"));
  EXPECT_EQ(AVParseVideoInfo(FourCC("mp2v"), &block, nullptr, &v, nullptr, nullptr), -1);
  // Nothing to fill, or no block.
  const DECODER_PLUGIN_INFO* entry = nullptr;
  for (int i = 0; i < AVDecoderGetCount(); ++i)
    if (AVDecoderGetItem(i)->info.dwFourCC == FourCC("MP1V")) entry = &AVDecoderGetItem(i)->info;
  ASSERT_TRUE(entry);
  // With no info the plug-in returns 1 before it looks at the block; with no block it returns 0.
  EXPECT_EQ(entry->ParseVideoData(&block, nullptr, nullptr, nullptr, nullptr), 1);
  EXPECT_EQ(entry->ParseVideoData(nullptr, nullptr, &v, nullptr, nullptr), 0);

  // Every cut of a header, extension and slice: never reads past the cut.
  BitWriter w;
  PutSequenceHeader(w, Header{});
  PutSequenceExtension(w, 0, 0);
  PutPictureAndSlice(w);
  for (size_t n = 0; n <= w.m_bytes.size(); ++n) {
    std::vector<uint8_t> cut(w.m_bytes.begin(), w.m_bytes.begin() + long(n));
    xVideoInfo part{};
    Parse(cut, &part, &bitrate);
    // Four start-code bytes plus seven header bytes make 11, so any shorter cut leaves fewer than
    // 7 bytes after the code.
    if (n < 11) {
      EXPECT_EQ(part.nWidth, 0) << n;  // a header with fewer than 7 bytes is skipped
    }
  }
}

}  // namespace
