/*
 * Helpers that build profile and group files as XML text, write them into the Profiles folder of a
 * temporary application folder, and read the loaded catalogue back through the PFM calls into
 * plain values that tests can compare. ProfileTest::SetUp opens the log from the real folder,
 * makes the temporary folder, links event.dylib into it, creates Profiles and points
 * MORVANTA_APP_DIR at it. TearDown unloads the catalogue and puts the variable back. Tests write
 * their files first and then call PFMInit.
 */
#include "ProfileTestSupport.h"

#include <cstdlib>
#include <filesystem>

#include "TestFiles.h"
#include "TestLog.h"

namespace pfmtest {

// Computed once, on the first call, and then kept; SetUp makes that first call before it changes
// MORVANTA_APP_DIR.
const std::string& RealAppDir() {
  static const std::string dir = mvtest::AppDir();
  return dir;
}

// Each byte becomes the character of the same value, so only ASCII text keeps its meaning; a
// multi-byte UTF-8 character turns into several characters.
std::wstring W(const std::string& text) {
  std::wstring w;
  for (unsigned char c : text) w.push_back(wchar_t(c));
  return w;
}

// Any character from 128 up becomes '?', so two different non-ASCII names can give the same text.
std::string N(const std::wstring& text) {
  std::string s;
  for (wchar_t c : text) s.push_back(c < 128 ? char(c) : '?');
  return s;
}

// The attributes go into the start tag and the settings go after Description exactly as given,
// with no escaping, so the name must not hold XML special characters. The Extention attribute is
// always ".mpg".
std::string Format(const std::string& name, const std::string& attributes,
                   const std::string& settings) {
  return "<Format Extention=\".mpg\" " + attributes + "><Name>" + name + "</Name><FullName>" +
         name + " full</FullName><Description>" + name + " text</Description>" + settings +
         "</Format>\n";
}

std::string FormatList(const std::vector<std::string>& formats) {
  std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<FormatList>\n";
  for (const auto& f : formats) text += f;
  return text + "</FormatList>\n";
}

// An empty defaultFormat leaves out the DefaultFormat element entirely.
std::string GroupFile(const std::string& defaultFormat, const std::vector<Group>& groups) {
  std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<GroupInfos>\n";
  if (!defaultFormat.empty()) text += "<DefaultFormat>" + defaultFormat + "</DefaultFormat>\n";
  for (const auto& g : groups) {
    text += "<Group Name=\"" + g.name + "\" " + g.attributes + ">";
    for (const auto& f : g.formats) text += "<Format>" + f + "</Format>";
    text += "</Group>\n";
  }
  return text + "</GroupInfos>\n";
}

// The group count is read again on every pass. Each text field is cut at 64, 128 or 64 characters,
// so a field with no terminating zero still ends inside its array.
std::vector<GroupView> Groups() {
  std::vector<GroupView> groups;
  for (int i = 0; i < PFMGetGroupCount(); ++i) {
    ProfileGroup* group = PFMGetGroupItem(i);
    PFM_GROUP_INFO info;
    EXPECT_EQ(PFMGetGroupInfo(group, &info), 1);
    GroupView view;
    view.name.assign(info.szName, wcsnlen(info.szName, 64));
    view.description.assign(info.szDescription, wcsnlen(info.szDescription, 128));
    view.icon.assign(info.szIcon, wcsnlen(info.szIcon, 64));
    for (int k = 0; k < PFMGetGroupForamtCount(group); ++k)
      view.formats.push_back(PFMGetGroupForamtItemName(group, k));
    groups.push_back(view);
  }
  return groups;
}

std::vector<std::wstring> GroupNames() {
  std::vector<std::wstring> names;
  for (const auto& g : Groups()) names.push_back(g.name);
  return names;
}

// The pointer refers into the vector that is passed in and is valid only while that vector lives
// unchanged.
const GroupView* FindGroup(const std::vector<GroupView>& groups, const std::wstring& name) {
  for (const auto& g : groups)
    if (g.name == name) return &g;
  return nullptr;
}

// The record is filled with '#' before the call, so any field the call leaves unwritten shows '#'
// instead of zeros.
PFM_FORMAT_INFO FormatInfo(const wchar_t* name) {
  PFM_FORMAT_INFO info;
  wmemset(reinterpret_cast<wchar_t*>(&info), L'#', sizeof(info) / sizeof(wchar_t));
  EXPECT_EQ(PFMGetFormatInfo(PFMGetFormat(name), &info), 1) << N(name);
  return info;
}

std::string LogText() { return mvtest::TestLogText(); }

void ProfileTest::SetUp() {
  // The library's log client opens event.dylib of whichever test folder is
  // current at its first line; every folder links the same file.
  ASSERT_TRUE(mvtest::OpenTestLog(RealAppDir())) << "event.dylib is missing";
  // Each test gets a new application folder, so files written by one test never reach another.
  m_app = mvtest::MakeTempDir("app");
  std::error_code ec;
  // The error code takes any failure, for example a link that already exists, so SetUp goes on.
  std::filesystem::create_symlink(RealAppDir() + "/event.dylib", m_app + "/event.dylib", ec);
  std::filesystem::create_directories(ProfilesDir());
  const char* old = getenv("MORVANTA_APP_DIR");
  // An unset variable is saved as an empty string.
  m_oldApp = old ? old : "";
  setenv("MORVANTA_APP_DIR", m_app.c_str(), 1);
}

void ProfileTest::TearDown() {
  PFMUninit();
  setenv("MORVANTA_APP_DIR", m_oldApp.c_str(), 1);
}

void ProfileTest::WriteProfile(const std::string& name, const std::string& text) {
  ASSERT_TRUE(mvtest::WriteFile(ProfilesDir() + "/" + name, text));
}

void ProfileTest::WriteGroups(const std::string& text) { WriteProfile("Groups.sys", text); }

}  // namespace pfmtest
