// The plug-in scan: which files count as plug-ins, what the host lists,
// nested initialisation, and a codec that no plug-in encodes.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "EncodeTestSupport.h"
#include "DecoderHub/MediaFrame.h"
#include "PortTypes.h"
#include "TestFiles.h"

using namespace enctest;

namespace {

// Reads the folder of test plug-ins from MV_ENC_TEST_PLUGINS, and gives an empty string when it is
// unset.
std::string TestPlugins() {
  const char* dir = getenv("MV_ENC_TEST_PLUGINS");
  return dir ? dir : "";
}

// Walks the host's format table up to the entry whose dwFourCC is 0. A null table gives an empty
// list.
std::vector<uint32_t> ListedFormats() {
  std::vector<uint32_t> out;
  for (const FILEFORMAT_INFO* f = EWGetFileFormatInfos(); f && f->dwFourCC; ++f) out.push_back(f->dwFourCC);
  return out;
}

// RTLD_NOLOAD reports whether the library is already loaded without loading it. The dlclose gives
// back the reference that the probe took when it succeeds.
bool Loaded(const std::string& path) {
  void* h = dlopen(path.c_str(), RTLD_LAZY | RTLD_NOLOAD);
  if (h) dlclose(h);
  return h != nullptr;
}

// The form of the test plug-in's TestEncoderCounts: it writes how many encoders have been created
// and how many destroyed.
typedef void (*CountsFn)(int*, int*);

// The codecs found decide which files were taken as plug-ins. The 'BAKV', 'UPPV' and 'CASV' codecs
// must not be found, and the plug-in without tables must not stay loaded.
TEST(EncoderScan, OnlyEnpDylibFilesWithTables) {
  Host host(TestPlugins());
  ASSERT_EQ(host.ok(), 1);
  ENCODER_ITEM item{};
  EXPECT_EQ(EWGetEncoderInfo(MakeFourCC('T', 'S', 'F', 'V'), &item), 1);
  EXPECT_EQ(item.nType, ENCODER_TYPE_VIDEO);
  EXPECT_NE(item.Encode, nullptr);
  EXPECT_EQ(EWGetEncoderInfo(MakeFourCC('T', 'S', 'S', 'A'), &item), 1);
  // ".dylib.bak", ".DYLIB" and "Enp..." are not plug-ins.
  for (uint32_t fourcc : {MakeFourCC('B', 'A', 'K', 'V'), MakeFourCC('U', 'P', 'P', 'V'), MakeFourCC('C', 'A', 'S', 'V')})
    EXPECT_EQ(EWGetEncoderInfo(fourcc, &item), 0);
  // A library without tables is closed again.
  EXPECT_FALSE(Loaded(TestPlugins() + "/Encs/enpTestEmpty.dylib"));
  EXPECT_TRUE(Loaded(TestPlugins() + "/Encs/enpTestFirst.dylib"));

  // Both plug-ins' 'TST1' are listed; muxers whose codecs nobody encodes
  // are not; 'AC3 ' is dropped from the audio lists.
  const uint32_t tst1 = FourCC("TST1");
  const std::vector<uint32_t> listed = ListedFormats();
  EXPECT_EQ(std::count(listed.begin(), listed.end(), tst1), 2);
  EXPECT_EQ(std::count(listed.begin(), listed.end(), MakeFourCC('T', 'S', 'F', 'I')), 1);
  EXPECT_EQ(std::count(listed.begin(), listed.end(), MakeFourCC('T', 'S', 'F', 'M')), 0);
  // Four entries: the two 'TST1' muxers, 'TSFI', and one more. 'TSFM', whose codecs nothing
  // encodes, is left out.
  EXPECT_EQ(listed.size(), 4u);
  const FILEFORMAT_INFO* first = EWFindFileFormatPlugin(tst1);
  ASSERT_NE(first, nullptr);
  // The second 'TST1' is found by walking on from the first until the end marker or the next
  // 'TST1'.
  const FILEFORMAT_INFO* second = first + 1;
  while (second->dwFourCC && second->dwFourCC != tst1) ++second;
  ASSERT_EQ(second->dwFourCC, tst1);
  // The folder's order decides which comes first.
  const bool firstIsFirst = std::wstring(first->szDescription) == L"first";
  EXPECT_STREQ(second->szDescription, firstIsFirst ? L"second" : L"first");
  ASSERT_EQ(first->nAudioEncoders, 1);
  ASSERT_EQ(first->nVideoEncoders, 2);
  EXPECT_EQ(first->ppAudioEncoders[0]->dwFourCC, MakeFourCC('T', 'S', firstIsFirst ? 'F' : 'S', 'A'));
  EXPECT_EQ(first->ppAudioEncoders[0]->CreateEncoder, nullptr);  // a reduced copy
  EXPECT_EQ(EWFindFileFormatPlugin(0), nullptr);
}

// EWInitPlugins and EWUninitPlugins nest. After one extra init and one uninit the plug-ins stay
// loaded, and they unload only when the Host is destroyed.
TEST(EncoderScan, InitTwiceUninitOnceKeepsThePlugins) {
  const std::string plugin = TestPlugins() + "/Encs/enpTestFirst.dylib";
  {
    Host host(TestPlugins());
    EXPECT_EQ(EWInitPlugins(), 1);
    EWUninitPlugins();
    EXPECT_TRUE(Loaded(plugin));
    EXPECT_NE(EWGetFileFormatInfos(), nullptr);
  }
  EXPECT_FALSE(Loaded(plugin));
  EXPECT_EQ(EWGetFileFormatInfos(), nullptr);
}

TEST(EncoderScan, MissingAudioEncoderFailsAndFreesTheVideoEncoder) {
  Host host(TestPlugins());
  void* lib = dlopen((TestPlugins() + "/Encs/enpTestFirst.dylib").c_str(), RTLD_LAZY | RTLD_NOLOAD);
  ASSERT_NE(lib, nullptr);
  auto counts = reinterpret_cast<CountsFn>(dlsym(lib, "TestEncoderCounts"));
  ASSERT_NE(counts, nullptr);
  // The plug-in's counts go up across tests, so only differences from this baseline are checked.
  int created0 = 0, destroyed0 = 0, created = 0, destroyed = 0;
  counts(&created0, &destroyed0);
  EncodeParam p{};
  p.dwFileFormat = FourCC("TST1");
  p.video.dwFourCC = MakeFourCC('T', 'S', 'F', 'V');
  p.audio.dwFourCC = FourCC("AC3 ");
  const std::string before = LogText();
  EXPECT_EQ(EWCreateMediaFile(L"/nonexistent/x.tst", &p, nullptr, nullptr), nullptr);
  counts(&created, &destroyed);
  // The video encoder was made, and then destroyed once the 'AC3 ' audio encoder turned out to be
  // missing.
  EXPECT_EQ(created - created0, 1);
  EXPECT_EQ(destroyed - destroyed0, 1);
  EXPECT_NE(LogText().find("Without [AC3 ] Audio Encoder Plugin.", before.size()), std::string::npos);

  // With an audio encoder the same file is made, and closing it frees both.
  p.audio.dwFourCC = MakeFourCC('T', 'S', 'S', 'A');
  HMEDIAFILE file = EWCreateMediaFile(L"/nonexistent/x.tst", &p, nullptr, nullptr);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(EWCloseMediaFile(file, nullptr, nullptr), 1);
  counts(&created, &destroyed);
  EXPECT_EQ(created - destroyed, created0 - destroyed0);
  dlclose(lib);
  // Closing a null handle returns 0.
  EXPECT_EQ(EWCloseMediaFile(nullptr, nullptr, nullptr), 0);
}

// The 'TSFI' muxer takes the 64 audio bytes as they are (64 back) and refuses video (0). No
// encoder is created, not even for the 'TSFP' audio codec.
TEST(EncoderScan, InlineAudioReachesTheMuxerUnchanged) {
  Host host(TestPlugins());
  void* lib = dlopen((TestPlugins() + "/Encs/enpTestFirst.dylib").c_str(), RTLD_LAZY | RTLD_NOLOAD);
  ASSERT_NE(lib, nullptr);
  auto counts = reinterpret_cast<CountsFn>(dlsym(lib, "TestEncoderCounts"));
  int created0 = 0, destroyed0 = 0, created = 0, destroyed = 0;
  counts(&created0, &destroyed0);
  EncodeParam p{};
  p.dwFileFormat = MakeFourCC('T', 'S', 'F', 'I');
  p.video.dwFourCC = FourCC("ZZZZ");  // the muxer takes no video: not looked for
  p.audio.dwFourCC = MakeFourCC('T', 'S', 'F', 'P');
  HMEDIAFILE file = EWCreateMediaFile(L"/nonexistent/x.tsi", &p, nullptr, nullptr);
  ASSERT_NE(file, nullptr);
  uint8_t pcm[64] = {0};
  MEDIA_FRAME frame{};
  frame.nType = MEDIA_FRAME_AUDIO;
  frame.audio.pData = pcm;
  frame.audio.nDataSize = 64;
  EXPECT_EQ(EWWriteAudioData(file, &frame), 64);
  EXPECT_EQ(EWWriteVideoFrame(file, &frame), 0);
  EXPECT_EQ(EWCloseMediaFile(file, nullptr, nullptr), 1);
  counts(&created, &destroyed);
  EXPECT_EQ(created, created0);  // no encoder was made
  dlclose(lib);
}

// With bNoVideo set, the unknown 'ZZZZ' video codec is never looked up. Without it the same
// settings fail the create.
TEST(EncoderScan, UnknownVideoCodecWithoutVideoIsFine) {
  Host host(TestPlugins());
  EncodeParam p{};
  p.dwFileFormat = FourCC("TST1");
  p.video.dwFourCC = FourCC("ZZZZ");
  p.bNoVideo = 1;
  p.audio.dwFourCC = MakeFourCC('T', 'S', 'F', 'A');
  HMEDIAFILE file = EWCreateMediaFile(L"/nonexistent/x.tst", &p, nullptr, nullptr);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(EWCloseMediaFile(file, nullptr, nullptr), 1);
  p.bNoVideo = 0;
  EXPECT_EQ(EWCreateMediaFile(L"/nonexistent/x.tst", &p, nullptr, nullptr), nullptr);
}

// The 'TSFN' encoder entry cannot be created, so the file fails and the log says so. Dropping the
// video stream lets the same settings make a file.
TEST(EncoderScan, EncoderThatCannotBeMadeFailsTheFile) {
  Host host(TestPlugins());
  EncodeParam p{};
  p.dwFileFormat = FourCC("TST1");
  p.video.dwFourCC = MakeFourCC('T', 'S', 'F', 'N');
  p.audio.dwFourCC = MakeFourCC('T', 'S', 'F', 'A');
  const std::string before = LogText();
  EXPECT_EQ(EWCreateMediaFile(L"/nonexistent/x.tst", &p, nullptr, nullptr), nullptr);
  EXPECT_NE(LogText().find("Create video encoder failed.", before.size()), std::string::npos);
  // Without the video stream the same settings make a file.
  p.bNoVideo = 1;
  HMEDIAFILE file = EWCreateMediaFile(L"/nonexistent/x.tst", &p, nullptr, nullptr);
  EXPECT_NE(file, nullptr);
  EXPECT_EQ(EWCloseMediaFile(file, nullptr, nullptr), 1);
}

// The list is checked twice: once over an application folder with only enpVideoMpeg and once over
// the full application. In each case the four MPEG formats are listed in this order, and 'AC3 ' is
// offered for 'MPG2' only when its plug-in is present.
TEST(EncoderScan, MpegFormatsNameAc3OnlyWithItsPlugin) {
  const uint32_t expected[] = {FourCC("MPV "), FourCC("MPG1"), FourCC("mpg2"), FourCC("MPG2")};
  for (bool withAc3 : {false, true}) {
    // The Host is made inside the loop, so each pass scans its own plug-ins and unloads them at
    // the end of the pass.
    Host host(withAc3 ? FullApp() : MakeAppFolder({"enpVideoMpeg"}));
    ASSERT_EQ(host.ok(), 1);
    EXPECT_EQ(ListedFormats(), std::vector<uint32_t>(std::begin(expected), std::end(expected)));
    const FILEFORMAT_INFO* mpg2 = EWFindFileFormatPlugin(FourCC("MPG2"));
    ASSERT_NE(mpg2, nullptr);
    ASSERT_EQ(mpg2->nAudioEncoders, withAc3 ? 2 : 1);
    EXPECT_EQ(mpg2->ppAudioEncoders[0]->dwFourCC, FourCC("MP2A"));
    if (withAc3) {
      EXPECT_EQ(mpg2->ppAudioEncoders[1]->dwFourCC, FourCC("AC3 "));
    }
    const std::string dir = mvtest::MakeTempDir("scan");
    const std::wstring mpg(dir.begin(), dir.end()), h264name = mpg + L"/t.264";
    const EncodeParam dvd = DvdParam(true, false);
    HMEDIAFILE file = EWCreateMediaFile(L"/nonexistent/t.mpg", &dvd, nullptr, nullptr);
    if (withAc3) {
      EXPECT_EQ(file, nullptr);  // the folder does not exist
    } else {
      const std::string before = LogText();
      // The DVD settings ask for 'AC3 ', as the log line shows, so without that plug-in even a
      // create in an existing folder fails.
      EXPECT_EQ(EWCreateMediaFile((mpg + L"/t.mpg").c_str(), &dvd, nullptr, nullptr), nullptr);
      EXPECT_NE(LogText().find("Without [AC3 ] Audio Encoder Plugin.", before.size()), std::string::npos);
    }
    // 'H264' is found but nothing encodes it.
    EncodeParam h264 = dvd;
    h264.dwFileFormat = FourCC("H264");
    h264.video.dwFourCC = FourCC("H264");
    EXPECT_EQ(EWCreateMediaFile(h264name.c_str(), &h264, nullptr, nullptr), nullptr);
  }
}

}  // namespace
