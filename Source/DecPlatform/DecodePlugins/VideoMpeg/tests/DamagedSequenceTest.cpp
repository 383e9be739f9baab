// Inputs where libmpeg2 is asked to display a buffer that holds no picture of
// the current sequence: a sequence header and a GOP start alone, and a
// sequence change before any picture of the new sequence. Each is decoded in a
// child process whose allocator fills new memory with ones, so that a read of
// a never-set plane pointer or of a freed buffer fails loudly under the
// sanitizers instead of reading zeros by luck.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "DecoderHub/DecoderHub.h"
#include "MpegTestSupport.h"
#include "PortTypes.h"
#include "TestFiles.h"

using namespace mpegtest;

namespace {

constexpr const char* kChildInput = "MV_MPEG_CHILD_INPUT";
constexpr const char* kChildFourCC = "MV_MPEG_CHILD_MPEG1";
constexpr const char* kFillOptions = "malloc_fill_byte=1:max_malloc_fill_size=1073741824";

// The bytes of a stream up to its first picture start code: the sequence
// header, its extensions and the GOP header, which makes libmpeg2 take the
// sequence on.
std::vector<uint8_t> SequenceHeaderOnly(const std::vector<uint8_t>& data) {
  for (size_t i = 4; i + 3 < data.size(); ++i)
    if (data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 1 && data[i + 3] == 0x00)
      return std::vector<uint8_t>(data.begin(), data.begin() + long(i));
  return data;
}

class DamagedSequenceTest : public ::testing::Test {
 protected:
  void SetUp() override { m_dir = mvtest::MakeTempDir("mpvseq"); }

  std::vector<uint8_t> Stream(const std::string& name, const std::string& size, const char* codec,
                              int frames) {
    const std::string path = MakeStream(m_dir, name, "testsrc=size=" + size + ":rate=25",
                                        {"-frames:v", std::to_string(frames), "-c:v", codec, "-g", "12",
                                         "-bf", "2"});
    return mvtest::ReadFile(path);
  }

  // Decodes the input in a child and returns its report, one line per
  // picture ("WxH", written to <input>.report), or "crash" when the child
  // failed.
  std::string DecodeInChild(const std::vector<uint8_t>& input, bool mpeg1) {
    const std::string path = m_dir + "/input.bin";
    EXPECT_TRUE(mvtest::WriteFile(path, input));
    const char* saved = getenv("ASAN_OPTIONS");
    const std::string savedOptions = saved ? saved : "";
    std::string options = kFillOptions;
    if (!savedOptions.empty()) options = savedOptions + ":" + options;
    setenv("ASAN_OPTIONS", options.c_str(), 1);
    setenv(kChildInput, path.c_str(), 1);
    setenv(kChildFourCC, mpeg1 ? "1" : "0", 1);
    const std::string reportPath = path + ".report";
    std::remove(reportPath.c_str());
    const int status =
        mvtest::RunProgram({"/proc/self/exe", "--gtest_filter=DamagedSequenceChild.Decode", "--gtest_brief=1"});
    unsetenv(kChildInput);
    unsetenv(kChildFourCC);
    if (saved)
      setenv("ASAN_OPTIONS", savedOptions.c_str(), 1);
    else
      unsetenv("ASAN_OPTIONS");
    if (status != 0) return "crash";
    const std::vector<uint8_t> report = mvtest::ReadFile(reportPath);
    return std::string(report.begin(), report.end());
  }

  std::string m_dir;
};

std::string Repeat(const std::string& line, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += line + "\n";
  return out;
}

TEST_F(DamagedSequenceTest, SequenceHeaderAndGopStartAloneGiveNoPicture) {
  const std::vector<uint8_t> full = Stream("short.m1v", "176x144", "mpeg1video", 3);
  ASSERT_GE(full.size(), 20u);
  const std::vector<uint8_t> input(full.begin(), full.begin() + 20);
  ASSERT_EQ(input[15], 0xB8) << "a GOP start code ends the input";
  EXPECT_EQ(DecodeInChild(input, true), "");
}

TEST_F(DamagedSequenceTest, SequenceChangeBeforeAnyPictureOfTheNewSequence) {
  const std::vector<uint8_t> first = Stream("a.m2v", "176x144", "mpeg2video", 5);
  const std::vector<uint8_t> lone = SequenceHeaderOnly(Stream("b.m2v", "352x288", "mpeg2video", 2));
  const std::vector<uint8_t> last = Stream("c.m2v", "320x240", "mpeg2video", 5);
  struct Case {
    const char* name;
    std::vector<std::vector<uint8_t>> parts;
    std::string expected;
  };
  const Case cases[] = {
      {"change, lone header, change", {first, lone, last}, Repeat("176x144", 5) + Repeat("320x240", 5)},
      {"lone header first", {lone, last}, Repeat("320x240", 5)},
      {"two lone headers", {lone, SequenceHeaderOnly(first), lone}, ""},
      {"pictures, then a lone header at the end", {first, lone}, Repeat("176x144", 5)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> input;
    for (const auto& part : c.parts) input.insert(input.end(), part.begin(), part.end());
    EXPECT_EQ(DecodeInChild(input, false), c.expected);
  }
}

// The child's side: decodes the named input, copying every picture's planes.
TEST(DamagedSequenceChild, Decode) {
  const char* input = getenv(kChildInput);
  const char* mpeg1 = getenv(kChildFourCC);
  if (!input || !mpeg1) GTEST_SKIP() << "run by DamagedSequenceTest only";
  ASSERT_EQ(AVInitDecodeAdapter(), 1);
  const std::vector<uint8_t> data = mvtest::ReadFile(input);
  StreamInfo stream{};
  stream.nType = 2;
  stream.dwFourCC = mpeg1[0] == '1' ? FourCC("MP1V") : FourCC("MP2V");
  stream.videoInfo.nWidth = 176;
  stream.videoInfo.nHeight = 144;
  stream.videoInfo.dFrameRate = 25.0;
  DecodeOptions options;
  options.fourcc = stream.dwFourCC;
  std::string report;
  for (const Picture& p : DecodeAll(data, options, &stream))
    report += std::to_string(p.width) + "x" + std::to_string(p.height) + "\n";
  EXPECT_TRUE(mvtest::WriteFile(std::string(input) + ".report", report));
  AVUninitDecodeAdapter();
}

}  // namespace
