// Inputs where libmpeg2 is asked to display a buffer that holds no picture of
// the current sequence: a sequence header and a GOP start alone, and a
// sequence change before any picture of the new sequence. Each is decoded in a
// child process whose allocator fills new memory with ones, so that a read of
// a never-set plane pointer or of a freed buffer fails loudly under the
// sanitizers instead of reading zeros by luck.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "DecoderHub/DecoderHub.h"
#include "Mpeg2GuardAlloc.h"
#include "MpegTestSupport.h"
#include "PortTypes.h"
#include "TestFiles.h"

using namespace mpegtest;

namespace {

constexpr const char* kChildInput = "MV_MPEG_CHILD_INPUT";
constexpr const char* kChildFourCC = "MV_MPEG_CHILD_MPEG1";
constexpr const char* kChildParts = "MV_MPEG_CHILD_PARTS";
constexpr const char* kChildGuard = "MV_MPEG_CHILD_GUARD";
constexpr const char* kChildSize = "MV_MPEG_CHILD_SIZE";
constexpr const char* kChildNextPart = "MV_MPEG_CHILD_NEXT_PART";
constexpr const char* kElectricFence = "/usr/lib/libefence.so.0";
constexpr const char* kUnset = "\x01";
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
  // failed. Parts are fed one after another with a reset between them; the
  // child guards libmpeg2's picture buffers as asked.
  std::string DecodeInChild(const std::vector<uint8_t>& input, bool mpeg1) {
    return DecodeInChild(std::vector<std::vector<uint8_t>>{input}, mpeg1, Guard::kFill, "176x144");
  }

  enum class Guard { kFill, kGuardPages, kElectricFence };

  std::string DecodeInChild(const std::vector<std::vector<uint8_t>>& parts, bool mpeg1, Guard guard,
                            const std::string& size, int nextPartAtPicture = -1) {
    const std::string path = m_dir + "/input.bin";
    for (size_t i = 0; i < parts.size(); ++i)
      EXPECT_TRUE(mvtest::WriteFile(path + "." + std::to_string(i), parts[i]));
    std::vector<std::pair<std::string, std::string>> env = {
        {kChildInput, path},
        {kChildFourCC, mpeg1 ? "1" : "0"},
        {kChildParts, std::to_string(parts.size())},
        {kChildGuard, guard == Guard::kGuardPages ? "1" : "0"},
        {kChildSize, size},
        {kChildNextPart, std::to_string(nextPartAtPicture)}};
    const char* saved = getenv("ASAN_OPTIONS");
    std::string options = kFillOptions;
    if (saved && saved[0]) options = std::string(saved) + ":" + options;
    if (guard == Guard::kElectricFence) {
      env.push_back({"LD_PRELOAD", kElectricFence});
      env.push_back({"EF_ALIGNMENT", "16"});
      env.push_back({"EF_ALLOW_MALLOC_0", "1"});
    } else {
      env.push_back({"ASAN_OPTIONS", options});
    }
    std::vector<std::pair<std::string, std::string>> previous;
    for (const auto& [name, value] : env) {
      const char* old = getenv(name.c_str());
      previous.push_back({name, old ? old : kUnset});
      setenv(name.c_str(), value.c_str(), 1);
    }
    const std::string reportPath = path + ".report";
    std::remove(reportPath.c_str());
    const int status =
        mvtest::RunProgram({"/proc/self/exe", "--gtest_filter=DamagedSequenceChild.Decode", "--gtest_brief=1"});
    for (const auto& [name, value] : previous) {
      if (value == kUnset)
        unsetenv(name.c_str());
      else
        setenv(name.c_str(), value.c_str(), 1);
    }
    if (status != 0) return "crash";
    const std::vector<uint8_t> report = mvtest::ReadFile(reportPath);
    return std::string(report.begin(), report.end());
  }

  // The guards a child runs under: our guard pages, and (when asked and
  // the build allows) Electric Fence, which puts every allocation against a
  // guard page but is slow, and whose malloc cannot stand beside the
  // sanitizers' own.
  static std::vector<Guard> Guards(bool electricFence) {
#if defined(__SANITIZE_ADDRESS__)
    (void)electricFence;
    return {Guard::kGuardPages};
#else
    std::vector<Guard> guards = {Guard::kGuardPages};
    if (!electricFence) return guards;
    if (FILE* f = std::fopen(kElectricFence, "rb")) {
      std::fclose(f);
      guards.push_back(Guard::kElectricFence);
    }
    return guards;
#endif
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

// Each picture made a field picture (picture_structure 1 or 2) of a
// sequence whose pictures are 16 lines high: MPEG-2 by its picture coding
// extension, MPEG-1 by one put in after every picture header.
std::vector<uint8_t> FieldPictures(const std::vector<uint8_t>& data, bool mpeg1, uint8_t structure) {
  std::vector<uint8_t> out;
  size_t patched = 0;
  for (size_t i = 0; i < data.size(); ++i) {
    const bool startCode = i + 4 < data.size() && data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 1;
    if (mpeg1 && startCode && data[i + 3] != 0x00 && (data[i + 3] <= 0xAF) && !out.empty()) {
      // the first slice after a picture header: the extension goes before it
      size_t back = out.size();
      while (back >= 4 && !(out[back - 4] == 0 && out[back - 3] == 0 && out[back - 2] == 1)) --back;
      if (back >= 4 && out[back - 1] == 0x00) {
        const uint8_t extension[] = {0, 0, 1, 0xB5, 0x8F, 0xFF, uint8_t(0xF0 | structure), 0x80, 0x00};
        out.insert(out.end(), std::begin(extension), std::end(extension));
        ++patched;
      }
    }
    out.push_back(data[i]);
    if (!mpeg1 && startCode && data[i + 3] == 0xB5 && i + 6 < data.size() && (data[i + 4] >> 4) == 8) {
      out.insert(out.end(), data.begin() + long(i) + 1, data.begin() + long(i) + 6);
      out.push_back(uint8_t((data[i + 6] & ~3) | structure));
      i += 6;
      ++patched;
    }
  }
  EXPECT_GT(patched, 0u);
  return out;
}

// The bytes from the first GOP start code on: the pictures without the
// sequence header in front of them.
std::vector<uint8_t> FromFirstGop(const std::vector<uint8_t>& data) {
  for (size_t i = 0; i + 3 < data.size(); ++i)
    if (data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 1 && data[i + 3] == 0xB8)
      return std::vector<uint8_t>(data.begin() + long(i), data.end());
  return {};
}

// Without its sequence end code, so that what follows continues the sequence.
std::vector<uint8_t> WithoutEndCode(std::vector<uint8_t> data) {
  if (data.size() >= 4 && data[data.size() - 4] == 0 && data[data.size() - 3] == 0 &&
      data[data.size() - 2] == 1 && data[data.size() - 1] == 0xB7)
    data.resize(data.size() - 4);
  return data;
}

TEST_F(DamagedSequenceTest, FieldPicturesOfSixteenLineSequencesStayInTheirBuffers) {
  struct Case {
    const char* name;
    const char* codec;
    const char* size;
    bool mpeg1;
    bool interlaced;  // an interlaced sequence's buffers are 32-line aligned
    uint8_t structure;
    bool electricFence;
  };
  const Case cases[] = {
      {"MPEG-1, top fields", "mpeg1video", "64x16", true, false, 1, true},
      {"MPEG-1, bottom fields", "mpeg1video", "64x16", true, false, 2, false},
      {"progressive MPEG-2, top fields", "mpeg2video", "64x16", false, false, 1, true},
      {"progressive MPEG-2, bottom fields", "mpeg2video", "64x16", false, false, 2, false},
      {"progressive MPEG-2 of 48 lines, top fields", "mpeg2video", "64x48", false, false, 1, false},
      {"interlaced MPEG-2, bottom fields", "mpeg2video", "64x16", false, true, 2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = {"-frames:v", "8", "-c:v", c.codec, "-g", "12", "-bf", "2"};
    if (c.interlaced) args.insert(args.end(), {"-flags", "+ildct+ilme"});
    const std::string path =
        MakeStream(m_dir, c.mpeg1 ? "field.m1v" : "field.m2v", std::string("testsrc=rate=25:size=") + c.size, args);
    const std::vector<uint8_t> input = FieldPictures(mvtest::ReadFile(path), c.mpeg1, c.structure);
    for (const Guard guard : Guards(c.electricFence)) {
      SCOPED_TRACE(guard == Guard::kGuardPages ? "guard pages" : "Electric Fence");
      const std::string report = DecodeInChild({input}, c.mpeg1, guard, c.size);
      EXPECT_NE(report, "crash");
      // Field pictures cannot be decoded into 16-line aligned buffers: they
      // give no picture there, and nothing is written past the buffers.
      if (!c.interlaced) {
        EXPECT_EQ(report, "");
      }
    }
  }
}

TEST_F(DamagedSequenceTest, ResetRightAfterASizeChangeLeavesNoOldBuffer) {
  const std::vector<uint8_t> small = WithoutEndCode(Stream("small.m2v", "176x144", "mpeg2video", 5));
  for (const char* size : {"240x192", "288x224", "352x288", "720x576"}) {
    SCOPED_TRACE(size);
    const std::vector<uint8_t> large = Stream(std::string("large") + size + ".m2v", size, "mpeg2video", 12);
    // The large sequence's header ends the small one: its last picture is
    // shown at the change, and the seek comes right then.
    const std::vector<uint8_t> gop = FromFirstGop(large);
    ASSERT_FALSE(gop.empty());
    // The header and the GOP start code after it, which completes it.
    std::vector<uint8_t> first = small;
    first.insert(first.end(), large.begin(), large.end() - long(gop.size()) + 4);
    for (const Guard guard : Guards(std::string(size) == "720x576")) {
      SCOPED_TRACE(guard == Guard::kGuardPages ? "guard pages" : "Electric Fence");
      const std::string report = DecodeInChild({first, gop}, false, guard, "176x144", 5);
      ASSERT_NE(report, "crash");
      // Every picture after the seek has the new size.
      const size_t firstLarge = report.find(size);
      ASSERT_NE(firstLarge, std::string::npos) << report;
      EXPECT_EQ(report.substr(0, firstLarge), Repeat("176x144", 5));
      const int after = int(std::count(report.begin() + long(firstLarge), report.end(), '\n'));
      EXPECT_GE(after, 1);
      EXPECT_EQ(report.substr(firstLarge), Repeat(size, after));
    }
  }
}

// The child's side: decodes the named input, copying every picture's planes.
TEST(DamagedSequenceChild, Decode) {
  const char* input = getenv(kChildInput);
  const char* mpeg1 = getenv(kChildFourCC);
  if (!input || !mpeg1) GTEST_SKIP() << "run by DamagedSequenceTest only";
  const char* guard = getenv(kChildGuard);
  if (guard && guard[0] == '1') mvtest::Mpeg2GuardAlloc::Install();
  ASSERT_EQ(AVInitDecodeAdapter(), 1);
  const char* partCount = getenv(kChildParts);
  const int parts = partCount ? atoi(partCount) : 1;
  std::vector<std::vector<uint8_t>> data;
  for (int i = 0; i < parts; ++i) data.push_back(mvtest::ReadFile(std::string(input) + "." + std::to_string(i)));
  const char* size = getenv(kChildSize);
  int width = 176, height = 144;
  if (size) sscanf(size, "%dx%d", &width, &height);
  StreamInfo stream{};
  stream.nType = 2;
  stream.dwFourCC = mpeg1[0] == '1' ? FourCC("MP1V") : FourCC("MP2V");
  stream.videoInfo.nWidth = width;
  stream.videoInfo.nHeight = height;
  stream.videoInfo.dFrameRate = 25.0;
  DecodeOptions options;
  options.fourcc = stream.dwFourCC;
  if (const char* next = getenv(kChildNextPart)) options.nextPartAtPicture = atoi(next);
  std::string report;
  for (const Picture& p : DecodeParts(data, options, stream))
    report += std::to_string(p.width) + "x" + std::to_string(p.height) + "\n";
  EXPECT_TRUE(mvtest::WriteFile(std::string(input) + ".report", report));
  AVUninitDecodeAdapter();
}

}  // namespace
