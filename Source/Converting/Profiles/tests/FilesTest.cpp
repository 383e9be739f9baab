// Damaged and missing files, FIFOs, the life cycle, and the shipped profiles.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <future>

#include "ProfileTestSupport.h"
#include "TestFiles.h"

namespace pfmtest {
namespace {

// This searches everything logged so far in the program, not only this test's part. The expected
// lines below include ProfilesDir() so that they match only this test's folder.
bool Logged(const std::string& line) { return LogText().find(line) != std::string::npos; }

// Four files are damaged in different ways: cut off, wrong root element, empty and binary. Each
// must be logged by its full path and skipped, while the good file still loads and init returns 1.
TEST_F(ProfileTest, DamagedFilesAreLoggedAndSkipped) {
  WriteProfile("good.xml", FormatList({Format("Damage Good")}));
  WriteProfile("broken.xml", "<?xml version=\"1.0\"?>\n<FormatList><Format Type=\"MPG2\"><Name>X");
  WriteProfile("wrongroot.xml", "<Formats>" + Format("Damage Wrong") + "</Formats>");
  WriteProfile("empty.xml", "");
  // The explicit length of 8 keeps the leading zero byte, which would otherwise end the string at
  // once.
  WriteProfile("binary.xml", std::string("\x00\xff\xfe\x01junk", 8));
  ASSERT_EQ(PFMInit(nullptr), 1);
  EXPECT_NE(PFMGetFormat(L"Damage Good"), nullptr);
  // The format inside the wrong root is not loaded, although the file itself is well-formed XML.
  EXPECT_EQ(PFMGetFormat(L"Damage Wrong"), nullptr);
  for (const char* name : {"broken.xml", "wrongroot.xml", "empty.xml", "binary.xml"})
    EXPECT_TRUE(Logged("*** Failed to Load Profiles [" + ProfilesDir() + "/" + name + "]")) << name;
  EXPECT_FALSE(Logged("*** Failed to Load Profiles [" + ProfilesDir() + "/good.xml]"));
  // no group file: logged, the generated groups stand
  EXPECT_TRUE(Logged("*** Failed to Load Group Profiles [" + ProfilesDir() + "/Groups.sys]"));
  // With no group file, "Others" and then "All Profiles" are generated.
  EXPECT_EQ(GroupNames(), (std::vector<std::wstring>{L"Others", L"All Profiles"}));
}

TEST_F(ProfileTest, DamagedGroupFilesAreLogged) {
  WriteProfile("good.xml", FormatList({Format("Broken Groups")}));
  const std::string line = "*** Failed to Load Group Profiles [" + ProfilesDir() + "/Groups.sys]";
  for (const std::string& text : {std::string("<GroupInfos><Group Name=\"A\">"),
                                 std::string("<FormatList/>"), std::string()}) {
    SCOPED_TRACE(text);
    WriteGroups(text);
    // The search starts after the text logged by earlier passes; otherwise the same line from the
    // first pass would match every later pass.
    const size_t before = LogText().size();
    ASSERT_EQ(PFMInit(nullptr), 1);
    EXPECT_NE(LogText().find(line, before), std::string::npos);
    EXPECT_EQ(GroupNames(), (std::vector<std::wstring>{L"Others", L"All Profiles"}));
    // Each pass unloads first, because a second PFMInit without it appends another set of groups.
    PFMUninit();
  }
}

// Only names ending exactly in ".xml" are read. "Groups.sys.xml" counts as a profile, and a folder
// named "folder.xml" is neither loaded nor logged as a failure.
TEST_F(ProfileTest, OnlyFilesEndingInLowerCaseXmlAreRead) {
  WriteProfile("upper.XML", FormatList({Format("Ext Upper")}));
  WriteProfile("backup.xml.bak", FormatList({Format("Ext Backup")}));
  WriteProfile("xml", FormatList({Format("Ext Bare")}));
  WriteProfile("Groups.sys.xml", FormatList({Format("Ext Double")}));
  std::filesystem::create_directories(ProfilesDir() + "/folder.xml");
  ASSERT_EQ(PFMInit(nullptr), 1);
  EXPECT_EQ(PFMGetFormat(L"Ext Upper"), nullptr);
  EXPECT_EQ(PFMGetFormat(L"Ext Backup"), nullptr);
  EXPECT_EQ(PFMGetFormat(L"Ext Bare"), nullptr);
  EXPECT_NE(PFMGetFormat(L"Ext Double"), nullptr);
  EXPECT_FALSE(Logged("[" + ProfilesDir() + "/folder.xml]"));
}

TEST_F(ProfileTest, MissingFolderLoadsNothing) {
  std::filesystem::remove_all(ProfilesDir());
  // Nothing to load gives 0, and index 0 then yields null.
  EXPECT_EQ(PFMInit(nullptr), 0);
  EXPECT_EQ(PFMGetGroupCount(), 0);
  EXPECT_EQ(PFMGetGroupItem(0), nullptr);
}

// Runs PFMInit on a worker; should it wait on a FIFO, a writer is opened
// and closed so that the test fails instead of hanging.
int InitBesideFifo(const std::string& fifo) {
  // A separate thread lets the test bound the wait; a blocking open on the FIFO would otherwise
  // hang the whole program.
  auto result = std::async(std::launch::async, [] { return PFMInit(nullptr); });
  if (result.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
    ADD_FAILURE() << "PFMInit waits on " << fifo;
    // Opening the write end without blocking succeeds only while a reader waits, and it releases
    // that reader; the close then gives the reader end of file. The loop repeats every 100 ms
    // because a reader may open again.
    while (result.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready) {
      const int fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
      if (fd >= 0) close(fd);
    }
  }
  // get() waits for the worker and returns its PFMInit result.
  return result.get();
}

TEST_F(ProfileTest, FifoProfileDoesNotBlock) {
  WriteProfile("real.xml", FormatList({Format("Fifo Beside")}));
  // The FIFO's name ends in ".xml", so it passes the name rule and is a candidate for loading.
  const std::string fifo = ProfilesDir() + "/x.xml";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(InitBesideFifo(fifo), 1);
  EXPECT_NE(PFMGetFormat(L"Fifo Beside"), nullptr);
}

TEST_F(ProfileTest, FifoGroupFileDoesNotBlock) {
  WriteProfile("real.xml", FormatList({Format("Fifo Groups")}));
  const std::string fifo = ProfilesDir() + "/Groups.sys";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(InitBesideFifo(fifo), 1);
  // A FIFO in place of Groups.sys is logged like a damaged group file, and the generated groups
  // stay.
  EXPECT_TRUE(Logged("*** Failed to Load Group Profiles [" + fifo + "]"));
  EXPECT_EQ(GroupNames(), (std::vector<std::wstring>{L"Others", L"All Profiles"}));
}

TEST_F(ProfileTest, UninitWithoutInitIsSafe) {
  PFMUninit();
  PFMUninit();
  // TearDown calls PFMUninit once more, so several calls in a row must also be harmless there.
  EXPECT_EQ(PFMGetGroupCount(), 0);
  EXPECT_EQ(PFMGetFormat(L"Anything"), nullptr);
}

// A reload after an unload must give equal groups, the same FourCC and the same setting values.
TEST_F(ProfileTest, UninitThenInitGivesTheSameCatalogue) {
  WriteProfile("a.xml", FormatList({Format("Again A", "Type=\"MPG2\"", "<Rate default=\"1\">2</Rate>"),
                                    Format("Again B", "Type=\"MP4\"")}));
  WriteGroups(GroupFile("Again A", {{"Pair", {"Again B"}, "Icon=\"p.png\""}}));
  ASSERT_EQ(PFMInit(nullptr), 1);
  const auto first = Groups();
  const uint32_t fourcc = FormatInfo(L"Again B").dwFourCC;
  PFMUninit();
  EXPECT_EQ(PFMGetGroupCount(), 0);
  EXPECT_EQ(PFMGetFormat(L"Again A"), nullptr);
  ASSERT_EQ(PFMInit(nullptr), 1);
  EXPECT_EQ(Groups(), first);
  // Checking the size keeps the equality above from passing on two empty lists.
  ASSERT_EQ(first.size(), 3u);
  EXPECT_EQ(FormatInfo(L"Again B").dwFourCC, fourcc);
  wchar_t value[512];
  wchar_t def[128];
  // The Rate element has the text 2 and a default attribute of 1; the value returned is the text.
  EXPECT_EQ(PFMGetFormatSubInfo(PFMGetFormat(L"Again A"), L"Rate", value, def), 1);
  EXPECT_STREQ(value, L"2");
}

TEST_F(ProfileTest, InitTwiceAppendsASecondSetOfGroups) {
  WriteProfile("a.xml", FormatList({Format("Twice A")}));
  WriteGroups(GroupFile("", {{"Twice", {"Twice A"}, ""}}));
  ASSERT_EQ(PFMInit(nullptr), 1);
  const auto first = GroupNames();
  ASSERT_EQ(PFMInit(nullptr), 1);
  auto doubled = first;
  doubled.insert(doubled.end(), first.begin(), first.end());
  // Two loads without an unload give the first names followed by the same names again.
  EXPECT_EQ(GroupNames(), doubled);
}

TEST_F(ProfileTest, UninitKeepsGroupedNamesAndDefault) {
  WriteProfile("a.xml", FormatList({Format("Keep Grouped")}));
  WriteGroups(GroupFile("Keep Grouped", {{"Keeper", {"Keep Grouped"}, ""}}));
  ASSERT_EQ(PFMInit(nullptr), 1);
  PFMUninit();
  // The default name stays readable after PFMUninit.
  ASSERT_NE(PFMGetDefaultFormatName(), nullptr);
  EXPECT_STREQ(PFMGetDefaultFormatName(), L"Keep Grouped");
  // without the group file the name still counts as grouped: no "Others"
  std::filesystem::remove(ProfilesDir() + "/Groups.sys");
  ASSERT_EQ(PFMInit(nullptr), 1);
  // Only "All Profiles" remains, which shows that the name kept from the first load still counts
  // as grouped.
  EXPECT_EQ(GroupNames(), std::vector<std::wstring>{L"All Profiles"});
  EXPECT_STREQ(PFMGetDefaultFormatName(), L"Keep Grouped");
}

TEST_F(ProfileTest, UninitForgetsTheFilter) {
  WriteProfile("a.xml", FormatList({Format("Forget Mp4", "Type=\"MP4\"")}));
  // The filter keeps only MPG2, so the MP4 format is dropped and init returns 0.
  EXPECT_EQ(PFMInit("MPG2;"), 0);
  EXPECT_EQ(PFMGetFormat(L"Forget Mp4"), nullptr);
  PFMUninit();
  // A null filter after the unload loads MP4 again, so the earlier filter was not kept.
  EXPECT_EQ(PFMInit(nullptr), 1);
  EXPECT_NE(PFMGetFormat(L"Forget Mp4"), nullptr);
}

TEST(ShippedProfiles, PassXmllint) {
  // The test is skipped when xmllint is missing; otherwise each shipped file must give exit status
  // 0 and no output with --noout.
  if (!mvtest::HaveProgram("xmllint")) GTEST_SKIP() << "xmllint is not installed";
  for (const char* name : {"DVD.xml", "Groups.sys"}) {
    const std::string path = RealAppDir() + "/Profiles/" + name;
    ASSERT_TRUE(std::filesystem::is_regular_file(path)) << path;
    int status = -1;
    const std::string out = mvtest::RunAndCaptureAll({"xmllint", "--noout", path}, &status);
    EXPECT_EQ(status, 0) << name << ": " << out;
    EXPECT_EQ(out, "") << name;
  }
}

// This test has no fixture, so MORVANTA_APP_DIR stays as the program started with it and the
// shipped Profiles folder is read. The test must unload the catalogue itself.
TEST(ShippedProfiles, LoadAsTheDvdGroup) {
  ASSERT_EQ(PFMInit(nullptr), 1);
  const auto groups = Groups();
  ASSERT_EQ(groups.size(), 2u);
  EXPECT_EQ(groups[0].name, L"DVD");
  EXPECT_EQ(groups[0].formats, (std::vector<std::wstring>{L"DVD PAL", L"DVD NTSC"}));
  EXPECT_EQ(groups[1].name, L"All Profiles");
  ASSERT_NE(PFMGetDefaultFormatName(), nullptr);
  EXPECT_STREQ(PFMGetDefaultFormatName(), L"DVD PAL");

  struct Expect {
    const wchar_t* name;
    const wchar_t* height;
    const wchar_t* rate;
  } const formats[] = {{L"DVD PAL", L"576", L"25"}, {L"DVD NTSC", L"480", L"29.97"}};
  for (const auto& f : formats) {
    SCOPED_TRACE(N(f.name));
    const PFM_FORMAT_INFO info = FormatInfo(f.name);
    // The first character goes in the lowest byte, giving 'M' | 'P' << 8 | 'G' << 16 | '2' << 24.
    EXPECT_EQ(info.dwFourCC, uint32_t('M' | 'P' << 8 | 'G' << 16 | '2' << 24));
    EXPECT_STREQ(info.szExtention, L".mpg");
    ProfileFormat* format = PFMGetFormat(f.name);
    struct Setting {
      const wchar_t* element;
      const wchar_t* value;
      const wchar_t* def;
    } const settings[] = {
        {L"VideoFourCC", L"MP2V", L""}, {L"Width", L"720", L""},
        {L"Height", f.height, L""},     {L"FrameRate", f.rate, L""},
        {L"VBR", L"0", L""},            {L"VideoBitrate", L"4500000", L"4500000"},
        {L"AudioFourCC", L"AC3 ", L""}, {L"SampleRate", L"48000", L""},
        {L"Channels", L"2", L""},       {L"AudioBitrate", L"128000", L"128000"},
    };
    for (const auto& s : settings) {
      wchar_t value[512];
      wchar_t def[128];
      EXPECT_EQ(PFMGetFormatSubInfo(format, s.element, value, def), 1) << N(s.element);
      EXPECT_STREQ(value, s.value) << N(s.element);
      EXPECT_STREQ(def, s.def) << N(s.element);
    }
  }
  PFMUninit();
  // a filter without MPG2 leaves nothing, and the DVD group goes with it
  EXPECT_EQ(PFMInit("MP4 ;"), 0);
  EXPECT_EQ(PFMGetGroupCount(), 0);
  // There is no TearDown here, so this call leaves no catalogue behind for later tests.
  PFMUninit();
}

}  // namespace
}  // namespace pfmtest
