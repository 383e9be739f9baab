#pragma once
// A test application folder with a "Profiles" folder the test fills, the
// log the library writes to, and readers of the catalogue.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Profiles.h"

namespace pfmtest {

// A Format element: Name, FullName, Description, then the settings text.
std::string Format(const std::string& name, const std::string& attributes = "Type=\"MPG2\"",
                   const std::string& settings = "");
std::string FormatList(const std::vector<std::string>& formats);

struct Group {
  std::string name;
  std::vector<std::string> formats;
  std::string attributes;  // more attributes of the element
};
std::string GroupFile(const std::string& defaultFormat, const std::vector<Group>& groups);

std::wstring W(const std::string& text);
std::string N(const std::wstring& text);

// The catalogue as the calls show it.
struct GroupView {
  std::wstring name, description, icon;
  std::vector<std::wstring> formats;
  bool operator==(const GroupView& o) const {
    return name == o.name && description == o.description && icon == o.icon &&
           formats == o.formats;
  }
};
std::vector<GroupView> Groups();
std::vector<std::wstring> GroupNames();
const GroupView* FindGroup(const std::vector<GroupView>& groups, const std::wstring& name);
PFM_FORMAT_INFO FormatInfo(const wchar_t* name);

// The built application folder, as the test program was started with it.
const std::string& RealAppDir();

// Everything logged so far in this test program (ASCII, others as "?").
std::string LogText();

class ProfileTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  void WriteProfile(const std::string& name, const std::string& text);
  void WriteGroups(const std::string& text);
  std::string ProfilesDir() const { return m_app + "/Profiles"; }

  std::string m_app;

 private:
  std::string m_oldApp;
};

}  // namespace pfmtest
