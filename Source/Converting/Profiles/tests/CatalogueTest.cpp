// Filtering, disabling, groups and the lookup calls.
#include <cstring>

#include "ProfileTestSupport.h"

namespace pfmtest {
namespace {

// Packs four characters low byte first, the order TypeFourCC and IsAllowFourCC use, so "MP4 " puts
// 'M' in the lowest byte.
uint32_t Code(const char (&bytes)[5]) {
  return uint32_t(uint8_t(bytes[0])) | uint32_t(uint8_t(bytes[1])) << 8 |
         uint32_t(uint8_t(bytes[2])) << 16 | uint32_t(uint8_t(bytes[3])) << 24;
}

// Each filter gets its own init and uninit. "MP4;" is stored as ";MP4;", which lacks ";MP4 ;"
// since the code carries a trailing blank. "MP4 " lacks the closing semicolon. ";MP4 ;" becomes
// ";;MP4 ;", which still contains the pattern. "mp4 ;" fails because the match is case-sensitive.
// An empty filter sets no filter.
TEST_F(ProfileTest, FourCCFilterTable) {
  WriteProfile("mp4.xml", FormatList({Format("Filter Clip", "Type=\"MP4\"")}));
  struct Case {
    const char* filter;
    bool allowed;
  } const cases[] = {
      {nullptr, true},      {"", true},          {"MP4 ;", true},
      {"MPG2;MP4 ;", true}, {"MP4;", false},     {"MPG2;", false},
      {"mp4 ;", false},     {";MP4 ;", true},    {"MP4 ", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.filter ? c.filter : "(null)");
    // With one format in the catalogue, PFMInit returns 1 exactly when the filter keeps it.
    EXPECT_EQ(PFMInit(c.filter), c.allowed ? 1 : 0);
    EXPECT_EQ(PFMGetFormat(L"Filter Clip") != nullptr, c.allowed);
    PFMUninit();
  }
}

// Type is read cut to four characters and converted to UTF-8, and its first four bytes are padded
// with blanks. "MPEG2" gives "MPEG", an empty or missing Type gives four blanks, and a two-byte
// UTF-8 character fills only the first two bytes.
TEST_F(ProfileTest, TypeGivesFourCCOverBlanks) {
  struct Case {
    const char* attribute;
    char code[5];
  } const cases[] = {
      {"Type=\"MP4\"", "MP4 "},   {"Type=\"MPG2\"", "MPG2"},  {"Type=\"AVI\"", "AVI "},
      {"Type=\"MPEG2\"", "MPEG"}, {"Type=\"\"", "    "},     {"", "    "},
      {"Type=\"\xc3\xa9\"", "\xc3\xa9  "},
  };
  std::vector<std::string> formats;
  // Each case gets a distinct name, so each type is its own format.
  for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i)
    formats.push_back(Format("Type " + std::to_string(i), cases[i].attribute));
  WriteProfile("types.xml", FormatList(formats));
  ASSERT_EQ(PFMInit(nullptr), 1);
  for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i) {
    SCOPED_TRACE(cases[i].attribute);
    EXPECT_EQ(FormatInfo(W("Type " + std::to_string(i)).c_str()).dwFourCC, Code(cases[i].code));
  }
}

// The filter "MPG2;" drops Cut Mp4 while reading, so Only Mp4 ends empty and is removed. Others is
// absent because the one loaded format is grouped, which leaves Both and All Profiles.
TEST_F(ProfileTest, GroupWhoseFormatsAreAllFilteredOutIsRemoved) {
  WriteProfile("f.xml", FormatList({Format("Cut Mpg", "Type=\"MPG2\""),
                                    Format("Cut Mp4", "Type=\"MP4\"")}));
  WriteGroups(GroupFile("", {{"Only Mp4", {"Cut Mp4"}, ""}, {"Both", {"Cut Mpg", "Cut Mp4"}, ""}}));
  ASSERT_EQ(PFMInit("MPG2;"), 1);
  const auto groups = Groups();
  ASSERT_EQ(GroupNames(), (std::vector<std::wstring>{L"Both", L"All Profiles"}));
  EXPECT_EQ(groups[0].formats, std::vector<std::wstring>{L"Cut Mpg"});
  EXPECT_EQ(groups[1].formats, std::vector<std::wstring>{L"Cut Mpg"});
}

// A missing name gives FourCC 0. With no filter IsAllowFourCC accepts it, while with a filter the
// six-byte pattern holding zero bytes never matches.
TEST_F(ProfileTest, GroupNamingAMissingFormatKeepsItOnlyWithoutFilter) {
  WriteProfile("f.xml", FormatList({Format("Ghost Real")}));
  WriteGroups(GroupFile("", {{"Haunted", {"Ghost Missing", "Ghost Real"}, ""}}));
  ASSERT_EQ(PFMInit(nullptr), 1);
  EXPECT_EQ(PFMGetFormat(L"Ghost Missing"), nullptr);
  EXPECT_EQ(Groups()[0].formats, (std::vector<std::wstring>{L"Ghost Missing", L"Ghost Real"}));
  // Without the uninit, the second init would append a second set of groups.
  PFMUninit();
  ASSERT_EQ(PFMInit("MPG2;"), 1);
  EXPECT_EQ(Groups()[0].formats, std::vector<std::wstring>{L"Ghost Real"});
}

// Disable is read cut to three characters and parsed with wcstol. "0001" becomes "000" and is
// kept, "1000" becomes "100" and is dropped, "abc" parses as 0, and any nonzero value disables,
// negative ones included.
TEST_F(ProfileTest, DisableTable) {
  struct Case {
    const char* attribute;
    bool kept;
  } const cases[] = {
      {"Disable=\"1\"", false},    {"Disable=\"0\"", true},    {"Disable=\"\"", true},
      {"", true},                  {"Disable=\"7\"", false},   {"Disable=\"-1\"", false},
      {"Disable=\"abc\"", true},   {"Disable=\"0001\"", true},  // cut to "000"
      {"Disable=\"1000\"", false},
  };
  std::vector<std::string> formats;
  for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i)
    formats.push_back(Format("Disable " + std::to_string(i), std::string("Type=\"MPG2\" ") +
                                                                  cases[i].attribute));
  WriteProfile("disable.xml", FormatList(formats));
  ASSERT_EQ(PFMInit(nullptr), 1);
  for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i) {
    SCOPED_TRACE(cases[i].attribute);
    EXPECT_EQ(PFMGetFormat(W("Disable " + std::to_string(i)).c_str()) != nullptr, cases[i].kept);
  }
}

// emplace leaves an existing name in place, so within a file the first format of a name wins.
// Across files the winner depends on the directory listing's order, hence either FourCC is
// accepted.
TEST_F(ProfileTest, SameNameTwiceKeepsOne) {
  WriteProfile("a.xml", FormatList({Format("Dup Twice", "Type=\"MPG2\""),
                                    Format("Dup Inside", "Type=\"MPG2\""),
                                    Format("Dup Inside", "Type=\"MP4\"")}));
  WriteProfile("b.xml", FormatList({Format("Dup Twice", "Type=\"AVI\"")}));
  ASSERT_EQ(PFMInit(nullptr), 1);
  const auto groups = Groups();
  const auto* all = FindGroup(groups, L"All Profiles");
  ASSERT_NE(all, nullptr);
  // Each name appears once in All Profiles since the map's keys are unique.
  EXPECT_EQ(all->formats, (std::vector<std::wstring>{L"Dup Inside", L"Dup Twice"}));
  // within one file the first stays; across files the first loaded
  EXPECT_EQ(FormatInfo(L"Dup Inside").dwFourCC, Code("MPG2"));
  const uint32_t twice = FormatInfo(L"Dup Twice").dwFourCC;
  EXPECT_TRUE(twice == Code("MPG2") || twice == Code("AVI ")) << twice;
}

// Empty file groups are removed wherever they stand, and the survivors keep file order. Others and
// All Profiles follow; their names are sorted by the map, and each has a description that repeats
// its name and an empty icon.
TEST_F(ProfileTest, GeneratedGroupsAndEmptyGroupsRemoved) {
  WriteProfile("one.xml", FormatList({Format("Gen Zeta"), Format("Gen Mid")}));
  WriteProfile("two.xml", FormatList({Format("Gen Beta"), Format("Gen Alpha")}));
  WriteGroups(GroupFile("", {{"Empty First", {}, "Icon=\"e.png\""},
                             {"Chosen", {"Gen Mid"}, "Description=\"Picked\" Icon=\"c.png\""},
                             {"Empty Second", {}, ""},
                             {"Empty Third", {}, ""}}));
  ASSERT_EQ(PFMInit(nullptr), 1);
  const auto groups = Groups();
  ASSERT_EQ(groups.size(), 3u);
  EXPECT_EQ(groups[0], (GroupView{L"Chosen", L"Picked", L"c.png", {L"Gen Mid"}}));
  EXPECT_EQ(groups[1], (GroupView{L"Others", L"Others", L"", {L"Gen Alpha", L"Gen Beta", L"Gen Zeta"}}));
  EXPECT_EQ(groups[2], (GroupView{L"All Profiles", L"All Profiles", L"",
                                  {L"Gen Alpha", L"Gen Beta", L"Gen Mid", L"Gen Zeta"}}));
}

// Others ends empty and is erased like any other empty group.
TEST_F(ProfileTest, OthersIsDroppedWhenEveryFormatIsGrouped) {
  WriteProfile("f.xml", FormatList({Format("Full B"), Format("Full A")}));
  WriteGroups(GroupFile("", {{"Every", {"Full A", "Full B"}, ""}}));
  ASSERT_EQ(PFMInit(nullptr), 1);
  EXPECT_EQ(GroupNames(), (std::vector<std::wstring>{L"Every", L"All Profiles"}));
}

// Settings come from the fourth child on. The 200000-character value needs NodeText's retries
// (512, 8192, 131072, 1048576) before it is cut to 511. The 200-character default succeeds at 2048
// and is cut to 127. The 70-character element name is cut to 63, so it is looked up by that
// prefix.
TEST_F(ProfileTest, FormatSubInfo) {
  const std::string longValue(200000, 'v');
  const std::string longDefault(200, 'd');
  const std::string longName(70, 'k');
  WriteProfile("f.xml",
               FormatList({Format("Sub Info", "Type=\"MPG2\"",
                                  "<Width default=\"720\">576</Width><Rate>25</Rate>"
                                  "<Norm default=\"pal\">1</Norm><Norm default=\"ntsc\">2</Norm>"
                                  "<Long default=\"" + longDefault + "\">" + longValue + "</Long>"
                                  "<" + longName + ">x</" + longName + ">"),
                           "<Format Type=\"MPG2\"><Name>Sub Short</Name><Extra>1</Extra></Format>"}));
  ASSERT_EQ(PFMInit(nullptr), 1);
  ProfileFormat* format = PFMGetFormat(L"Sub Info");
  ASSERT_NE(format, nullptr);
  wchar_t value[512];
  wchar_t def[128];
  EXPECT_EQ(PFMGetFormatSubInfo(format, L"Width", value, def), 1);
  EXPECT_STREQ(value, L"576");
  EXPECT_STREQ(def, L"720");
  EXPECT_EQ(PFMGetFormatSubInfo(format, L"Rate", value, def), 1);
  EXPECT_STREQ(value, L"25");
  EXPECT_STREQ(def, L"");
  // the later of two same-named settings replaces the earlier
  EXPECT_EQ(PFMGetFormatSubInfo(format, L"Norm", value, def), 1);
  EXPECT_STREQ(value, L"2");
  EXPECT_STREQ(def, L"ntsc");
  EXPECT_EQ(PFMGetFormatSubInfo(format, L"Long", value, def), 1);
  EXPECT_EQ(value, W(longValue.substr(0, 511)));
  EXPECT_EQ(def, W(longDefault.substr(0, 127)));
  EXPECT_EQ(PFMGetFormatSubInfo(format, W(longName.substr(0, 63)).c_str(), value, def), 1);
  EXPECT_STREQ(value, L"x");

  // absent: 0 and both texts emptied; the first three children are no settings
  for (const wchar_t* absent : {L"Height", L"Name", L"FullName", L"Description", L"width"}) {
    wmemset(value, L'q', 512);
    wmemset(def, L'q', 128);
    EXPECT_EQ(PFMGetFormatSubInfo(format, absent, value, def), 0) << N(absent);
    EXPECT_EQ(value[0], 0);
    EXPECT_EQ(def[0], 0);
  }
  // fewer than four children: no settings
  EXPECT_EQ(PFMGetFormatSubInfo(PFMGetFormat(L"Sub Short"), L"Extra", value, def), 0);

  // null format: 0, outputs untouched
  wmemset(value, L'q', 512);
  wmemset(def, L'q', 128);
  // The null check comes before any write, so the 'q' fill survives.
  EXPECT_EQ(PFMGetFormatSubInfo(nullptr, L"Width", value, def), 0);
  EXPECT_EQ(value[0], L'q');
  EXPECT_EQ(def[0], L'q');
}

// Both -1 and the count are out of range; "Bound one" and "Bound On" show that the lookup needs an
// exact, case-sensitive name.
TEST_F(ProfileTest, LookupBounds) {
  WriteProfile("f.xml", FormatList({Format("Bound One")}));
  ASSERT_EQ(PFMInit(nullptr), 1);
  const int count = PFMGetGroupCount();
  ASSERT_GT(count, 0);
  EXPECT_EQ(PFMGetGroupItem(-1), nullptr);
  EXPECT_EQ(PFMGetGroupItem(count), nullptr);
  ProfileGroup* group = PFMGetGroupItem(count - 1);
  ASSERT_NE(group, nullptr);
  const int names = PFMGetGroupForamtCount(group);
  ASSERT_GT(names, 0);
  EXPECT_EQ(PFMGetGroupForamtItemName(group, -1), nullptr);
  EXPECT_EQ(PFMGetGroupForamtItemName(group, names), nullptr);
  EXPECT_NE(PFMGetGroupForamtItemName(group, names - 1), nullptr);
  EXPECT_EQ(PFMGetGroupForamtItemName(nullptr, 0), nullptr);
  EXPECT_EQ(PFMGetGroupForamtCount(nullptr), 0);
  PFM_GROUP_INFO groupInfo;
  PFM_FORMAT_INFO formatInfo;
  EXPECT_EQ(PFMGetGroupInfo(nullptr, &groupInfo), 0);
  EXPECT_EQ(PFMGetGroupInfo(group, nullptr), 0);
  EXPECT_EQ(PFMGetFormatInfo(nullptr, &formatInfo), 0);
  EXPECT_EQ(PFMGetFormatInfo(PFMGetFormat(L"Bound One"), nullptr), 0);
  EXPECT_EQ(PFMGetFormat(nullptr), nullptr);
  EXPECT_EQ(PFMGetFormat(L"Bound one"), nullptr);
  EXPECT_EQ(PFMGetFormat(L"Bound On"), nullptr);
}

// The 100-character name is read as 63 and fits its 64-wide field with one zero. The 127-character
// full name is exactly the read limit. The description is read as 127. The 20-character extension
// is kept whole on reading (limit 127), then cut to 16 by CopyField. The group name and icon are
// read as 63, and the default format as 62.
TEST_F(ProfileTest, InfoTextsFillTheirFields) {
  const std::string name(100, 'N');
  const std::string full(127, 'F');
  const std::string description(300, 'D');
  const std::string extention(20, 'e');
  WriteProfile("f.xml", FormatList({"<Format Type=\"MPG2\" Extention=\"" + extention +
                                    "\"><Name>" + name + "</Name><FullName>" + full +
                                    "</FullName><Description>" + description +
                                    "</Description></Format>"}));
  const std::string groupName(100, 'g');
  const std::string groupText(200, 't');
  const std::string icon(70, 'i');
  const std::string defaultName(70, 'x');
  WriteGroups(GroupFile(defaultName, {{groupName, {name.substr(0, 63)},
                                       "Description=\"" + groupText + "\" Icon=\"" + icon + "\""}}));
  ASSERT_EQ(PFMInit(nullptr), 1);

  const PFM_FORMAT_INFO info = FormatInfo(W(name.substr(0, 63)).c_str());
  EXPECT_EQ(std::wstring(info.szName, 64), W(name.substr(0, 63)) + std::wstring(1, 0));
  EXPECT_EQ(std::wstring(info.szFullName, 128), W(full) + std::wstring(1, 0));
  EXPECT_EQ(std::wstring(info.szDescription, 128), W(description.substr(0, 127)) + std::wstring(1, 0));
  // a text longer than its field fills it, with no terminator
  EXPECT_EQ(std::wstring(info.szExtention, 16), W(extention.substr(0, 16)));
  EXPECT_EQ(info.dwFourCC, Code("MPG2"));

  PFM_GROUP_INFO groupInfo;
  // Filled with '#' first, so any zero seen in the fields comes from CopyField's padding, not from
  // the buffer.
  wmemset(reinterpret_cast<wchar_t*>(&groupInfo), L'#', sizeof(groupInfo) / sizeof(wchar_t));
  ASSERT_EQ(PFMGetGroupInfo(PFMGetGroupItem(0), &groupInfo), 1);
  EXPECT_EQ(std::wstring(groupInfo.szName, 64), W(groupName.substr(0, 63)) + std::wstring(1, 0));
  EXPECT_EQ(std::wstring(groupInfo.szDescription, 128),
            W(groupText.substr(0, 127)) + std::wstring(1, 0));
  EXPECT_EQ(std::wstring(groupInfo.szIcon, 64), W(icon.substr(0, 63)) + std::wstring(1, 0));
  ASSERT_NE(PFMGetDefaultFormatName(), nullptr);
  EXPECT_EQ(std::wstring(PFMGetDefaultFormatName()), W(defaultName.substr(0, 62)));
}

TEST_F(ProfileTest, ShortTextsArePaddedWithZeros) {
  WriteProfile("f.xml", FormatList({Format("Pad")}));
  ASSERT_EQ(PFMInit(nullptr), 1);
  const PFM_FORMAT_INFO info = FormatInfo(L"Pad");
  EXPECT_EQ(std::wstring(info.szName, 64), L"Pad" + std::wstring(61, 0));
  EXPECT_EQ(std::wstring(info.szExtention, 16), L".mpg" + std::wstring(12, 0));
  EXPECT_EQ(std::wstring(info.szFullName, 128), L"Pad full" + std::wstring(120, 0));
  PFM_GROUP_INFO groupInfo;
  wmemset(reinterpret_cast<wchar_t*>(&groupInfo), L'#', sizeof(groupInfo) / sizeof(wchar_t));
  // The last group is All Profiles, pushed after Others and never empty once a format loaded.
  ASSERT_EQ(PFMGetGroupInfo(PFMGetGroupItem(PFMGetGroupCount() - 1), &groupInfo), 1);
  EXPECT_EQ(std::wstring(groupInfo.szName, 64), L"All Profiles" + std::wstring(52, 0));
  EXPECT_EQ(std::wstring(groupInfo.szIcon, 64), std::wstring(64, 0));
}

}  // namespace
}  // namespace pfmtest
