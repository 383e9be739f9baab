// The codec registry: which folder entries load, the order of the entries,
// FourCC case folding in decoder lookup only, and the forwarders.
#include <dirent.h>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "DecoderHub/DecoderHub.h"
#include "PortTypes.h"
#include "TestFiles.h"

namespace {

// One registry entry as the test expects to find it.
struct Expected {
  std::wstring name;
  int priority;
};

// Entries of the two test plug-ins, in table order.
const std::vector<Expected> kPluginOne = {
    {L"One AC3", 3}, {L"One Top", 9}, {L"One Refuse", 5}, {L"One Equal A", 1}, {L"One Equal B", 1},
    {L"One Never", 2}};
const std::vector<Expected> kPluginTwo = {
    {L"Two lower", 4}, {L"Two Equal", 1}, {L"Two Video", 2}, {L"Two No Init", 2}};

// A failed copy is reported with the destination path.
void Copy(const std::string& from, const std::string& to) {
  ASSERT_TRUE(mvtest::WriteFile(to, mvtest::ReadFile(from))) << to;
}

class DecoderHubTest : public ::testing::Test {
 protected:
  // Builds a fresh application folder whose Decoders folder holds the two test plug-ins and six
  // decoys. The decoys are a wrong suffix, a wrong prefix, a non-library, a fifo, a folder and a
  // library without the table. It then points MORVANTA_APP_DIR at the folder and registers.
  void SetUp() override {
    const char* plugins = getenv("MV_TEST_PLUGIN_DIR");
    ASSERT_TRUE(plugins);
    m_app = mvtest::MakeTempDir("app");
    const std::string dir = m_app + "/Decoders";
    ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
    const std::string built = std::string(plugins) + "/hubplugins/";
    Copy(built + "avpTestOne.dylib", dir + "/avpTestOne.dylib");
    Copy(built + "avpTestTwo.dylib", dir + "/avpTestTwo.dylib");
    // Entries the host must pass over without loading or hanging.
    Copy(built + "avpTestOne.dylib", dir + "/avpTestOne.dylib.old");
    Copy(built + "avpTestOne.dylib", dir + "/xavpTestOne.dylib");
    ASSERT_TRUE(mvtest::WriteFile(dir + "/avpBroken.dylib", std::string("not a library")));
    // Opening a fifo for reading would block with no writer, so the host must not open it.
    ASSERT_EQ(mkfifo((dir + "/avpFifo.dylib").c_str(), 0600), 0);
    ASSERT_EQ(mkdir((dir + "/avpFolder.dylib").c_str(), 0700), 0);
    // A library without the table is opened and closed again.
    Copy(mvtest::AppDir() + "/programs.dylib", dir + "/avpNoTable.dylib");
    setenv("MORVANTA_APP_DIR", m_app.c_str(), 1);
    ASSERT_EQ(AVInitDecodeAdapter(), 1);
  }
  void TearDown() override { AVUninitDecodeAdapter(); }

  // The plug-ins in the order the folder listing gives them.
  std::vector<std::string> ListingOrder() const {
    std::vector<std::string> names;
    DIR* dir = opendir((m_app + "/Decoders").c_str());
    while (const dirent* e = readdir(dir)) {
      const std::string n = e->d_name;
      if (n == "avpTestOne.dylib" || n == "avpTestTwo.dylib") names.push_back(n);
    }
    closedir(dir);
    return names;
  }

  static StreamInfo Stream(uint32_t fourcc, uint32_t id = 0) {
    StreamInfo s{};
    s.nType = 3;
    s.dwStreamID = id;
    s.dwFourCC = fourcc;
    return s;
  }

  // The test decoders return their entry number from PutData, so this tells which entry's Init
  // made the handle.
  static int EntryOf(HAVDECODER h) {
    MEDIA_BLOCK block{};
    return AVDecoderPutData(h, &block);
  }

  // Both builds export TestPluginCalls, and each library keeps its own counter. The first item is
  // "One Top" (priority 9), so this reads plug-in one's counter, the one a TOPP decoder updates.
  // The result is -1 when no item exports it.
  static int PluginCalls() {
    for (int i = 0; i < AVDecoderGetCount(); ++i) {
      if (auto fn = reinterpret_cast<int (*)()>(dlsym(AVDecoderGetItem(i)->hModule, "TestPluginCalls")))
        return fn();
    }
    return -1;
  }

  std::string m_app;
};

// The expected registry is both tables concatenated in listing order and then stably sorted by
// descending priority. For example, the three EQAL entries of priority 1 stay in registration
// order.
TEST_F(DecoderHubTest, RegistryIsByPriorityThenRegistrationOrder) {
  std::vector<Expected> registered;
  for (const std::string& name : ListingOrder()) {
    const auto& table = name == "avpTestOne.dylib" ? kPluginOne : kPluginTwo;
    registered.insert(registered.end(), table.begin(), table.end());
  }
  ASSERT_EQ(registered.size(), kPluginOne.size() + kPluginTwo.size());
  std::stable_sort(registered.begin(), registered.end(),
                   [](const Expected& a, const Expected& b) { return a.priority > b.priority; });

  ASSERT_EQ(AVDecoderGetCount(), int(registered.size()));
  for (size_t i = 0; i < registered.size(); ++i) {
    const DECODER_PLUGIN_ITEM* item = AVDecoderGetItem(int(i));
    ASSERT_TRUE(item);
    EXPECT_EQ(std::wstring(item->info.szName), registered[i].name) << i;
    EXPECT_EQ(item->info.nPriority, registered[i].priority) << i;
    EXPECT_TRUE(item->hModule);
  }
  EXPECT_EQ(AVDecoderGetItem(-1), nullptr);
  EXPECT_EQ(AVDecoderGetItem(int(registered.size())), nullptr);
}

// A second init unloads first, so the count stays at 10 rather than doubling.
TEST_F(DecoderHubTest, InitAgainReplacesTheRegistry) {
  const int count = AVDecoderGetCount();
  ASSERT_EQ(AVInitDecodeAdapter(), 1);
  EXPECT_EQ(AVDecoderGetCount(), count);
}

// The lookup folds case and pads with blanks. A zero byte ends the code, so 'a','c','3',0 becomes
// "AC3 ", while "ac3x" matches nothing. "Mixd" reaches "One Refuse" (priority 5) first; it
// refuses, so "Two lower" (priority 4) answers with 21.
TEST_F(DecoderHubTest, DecoderLookupFoldsCaseAndPadsWithBlanks) {
  struct Case {
    uint32_t fourcc;
    int entry;  // 0: no decoder
  } cases[] = {
      {FourCC("AC3 "), 11},
      {FourCC("ac3 "), 11},
      {MakeFourCC('a', 'c', '3', 0), 11},  // ends at the zero byte, padded
      {MakeFourCC('a', 'c', '3', 'x'), 0},
      {FourCC("topp"), 12},
      {FourCC("TOPP"), 12},
      {FourCC("Mixd"), 21},  // the higher "MIXD" refuses; the lower "mixd" accepts
      {FourCC("EQAL"), -1},  // the first registered of three equal entries
      {FourCC("NOIN"), 0},   // an entry without Init is never chosen
  };
  // The first registered EQAL entry is 14 when plug-in one is listed first, otherwise 22.
  const int firstEqual = ListingOrder().front() == "avpTestOne.dylib" ? 14 : 22;
  for (const Case& c : cases) {
    StreamInfo s = Stream(c.fourcc);
    HAVDECODER h = AVDecoderInit(&s, nullptr);
    const int want = c.entry == -1 ? firstEqual : c.entry;
    if (want == 0) {
      EXPECT_EQ(h, nullptr) << std::hex << c.fourcc;
      continue;
    }
    ASSERT_TRUE(h) << std::hex << c.fourcc;
    EXPECT_EQ(EntryOf(h), want) << std::hex << c.fourcc;
    AVDecoderClose(h);
  }
}

// Only a FourCC with no entry at all prints the report. "nope" matches "One Never", which refuses,
// so nothing is printed; a null stream gives null too.
TEST_F(DecoderHubTest, UnknownFourCCIsReported) {
  StreamInfo s = Stream(FourCC("ZZZZ"));
  testing::internal::CaptureStdout();
  EXPECT_EQ(AVDecoderInit(&s, nullptr), nullptr);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find(" *** Have not found decoder [ZZZZ]"), std::string::npos) << out;

  // Refused by every matching entry: null, and no report.
  StreamInfo refused = Stream(FourCC("nope"));
  testing::internal::CaptureStdout();
  EXPECT_EQ(AVDecoderInit(&refused, nullptr), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStdout().find("Have not found"), std::string::npos);
  EXPECT_EQ(AVDecoderInit(nullptr, nullptr), nullptr);
}

// Parsers match exactly, so "ac3 " misses "AC3 " and the block keeps dwFourCC 0. A match returns 0
// even though the test parser returns 7. The "VIDE" call shows a null block is accepted.
TEST_F(DecoderHubTest, ParseLookupIsExactAndStampsTheBlock) {
  MEDIA_BLOCK block{};
  xAudioInfo audio{};
  int bitrate = 0;
  EXPECT_EQ(AVParseAudioInfo(FourCC("ac3 "), &block, nullptr, &audio, &bitrate, nullptr), -1);
  EXPECT_EQ(block.dwFourCC, 0u);
  EXPECT_EQ(audio.nSampleRate, 0);

  EXPECT_EQ(AVParseAudioInfo(FourCC("AC3 "), &block, nullptr, &audio, &bitrate, nullptr), 0);
  EXPECT_EQ(block.dwFourCC, FourCC("AC3 "));
  EXPECT_EQ(audio.nSampleRate, 48000);
  EXPECT_EQ(bitrate, 192000);

  // The AC-3 entry has no video parser, and H.264 has none at all.
  xVideoInfo video{};
  MEDIA_BLOCK untouched{};
  EXPECT_EQ(AVParseVideoInfo(FourCC("AC3 "), &untouched, nullptr, &video, nullptr, nullptr), -1);
  EXPECT_EQ(AVParseVideoInfo(FourCC("H264"), &untouched, nullptr, &video, nullptr, nullptr), -1);
  EXPECT_EQ(untouched.dwFourCC, 0u);
  EXPECT_EQ(AVParseVideoInfo(FourCC("VIDE"), nullptr, nullptr, &video, nullptr, nullptr), 0);
  EXPECT_EQ(video.nWidth, 320);
}

// Reset adds 1 and Close adds 100 to the plug-in counter, so one of each gives 101. The frame's
// duration 12 is the TOPP entry number.
TEST_F(DecoderHubTest, ForwardersReachThePluginAndAcceptNull) {
  StreamInfo s = Stream(FourCC("TOPP"));
  HAVDECODER h = AVDecoderInit(&s, nullptr);
  ASSERT_TRUE(h);
  const int before = PluginCalls();
  MEDIA_FRAME* frame = AVDecoderGetNextFrame(h);
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->nDuration, 12);
  AVDecoderReset(h);
  AVDecoderClose(h);
  EXPECT_EQ(PluginCalls() - before, 101);

  MEDIA_BLOCK block{};
  EXPECT_EQ(AVDecoderPutData(nullptr, &block), -1);
  EXPECT_EQ(AVDecoderGetNextFrame(nullptr), nullptr);
  AVDecoderReset(nullptr);
  AVDecoderClose(nullptr);
}

// An emptied registry refuses every stream. Init on a folder with no Decoders still returns 1,
// with no entries. TearDown then uninitializes once more.
TEST_F(DecoderHubTest, EmptyRegistryRefusesDecoders) {
  AVUninitDecodeAdapter();
  EXPECT_EQ(AVDecoderGetCount(), 0);
  StreamInfo s = Stream(FourCC("TOPP"));
  EXPECT_EQ(AVDecoderInit(&s, nullptr), nullptr);

  setenv("MORVANTA_APP_DIR", (m_app + "/missing").c_str(), 1);
  EXPECT_EQ(AVInitDecodeAdapter(), 1);
  EXPECT_EQ(AVDecoderGetCount(), 0);
}

}  // namespace
