/*
 * Exercises the file-backed configuration store: it loads an XML file into a tree, gets and sets
 * values by key, and flushes the tree back as UTF-16LE with a byte-order mark. Each test gets a
 * fresh temporary folder. Open destroys the previous store before opening the file again, so
 * reopening after ConfigFlush is how a test checks what was written, and TearDown destroys the
 * last store. The tests pin down the written format, the key forms that name one node, the inputs
 * a set refuses, and that a flush that cannot finish leaves the old file and no temporary files.
 */
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cerrno>
#include <cstring>
#include <csignal>
#include <string>
#include <vector>

#include "Config/ConfigApi.h"
#include "ConfigTestSupport.h"
#include "WithoutPermissionOverride.h"

namespace {

using cfgtest::ReadUtf16;
using cfgtest::W;

// Every flushed file begins with this declaration, whatever declaration the loaded file had.
const std::wstring kDeclaration = L"<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n";

class StoreTest : public testing::Test {
 public:
  void SetUp() override { dir_ = mvtest::MakeTempDir("store"); }
  void TearDown() override { ConfigFileDestroy(store_); }
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  // Opens the file with root element 'Configures' and version 1.0. The handle it returns is the
  // same one kept in store_.
  void* Open(const std::string& name) {
    ConfigFileDestroy(store_);
    store_ = ConfigFileInit(W(Path(name)).c_str(), L"Configures", L"1.0", 0);
    return store_;
  }
  std::string dir_;
  void* store_ = nullptr;
};

// A 600-character value made only of non-ASCII characters.
const std::wstring kLong = std::wstring(300, L'\u00e9') + std::wstring(300, L'\u4e2d');
// Markup characters, text that already looks like entities, a character outside the BMP, blanks at
// both ends, control whitespace and the empty string must all read back unchanged.
const std::vector<std::wstring> kTexts = {
    L"&", L"<", L"a & b < c > d \"e\" 'f'", L"&amp; &lt; &#65;", L"\u00e9t\u00e9 \u4e2d\u6587 \U0001F600",
    kLong, L"  blanks around  ", L"tab\tline\nreturn\r\nend", L"",
};

// Writes with one key form and reads with another ('/Texts/t0' then 'Texts.t0', 'Ints.i' then
// '/Ints/i'), so the round trip also checks that the forms agree. store is taken by reference
// because reopening replaces the handle.
void RoundTrip(StoreTest& t, void*& store) {
  for (size_t i = 0; i < kTexts.size(); ++i)
    ASSERT_EQ(ConfigSetStr(store, (L"/Texts/t" + std::to_wstring(i)).c_str(), kTexts[i].c_str()), 1);
  const int ints[] = {INT_MIN, -1, 0, 7, INT_MAX};
  for (int v : ints) ASSERT_EQ(ConfigSetInt(store, (L"Ints.i" + std::to_wstring(v)).c_str(), v), 1);
  ASSERT_EQ(ConfigSetUint(store, L"Uints/max", 4294967295u), 1);
  ASSERT_EQ(ConfigSetUint(store, L"Uints/zero", 0), 1);
  const double dbls[] = {2.25, -0.5, 0.1, 1e10, 1e200};
  for (size_t i = 0; i < 5; ++i)
    ASSERT_EQ(ConfigSetDbl(store, (L"Dbls.d" + std::to_wstring(i)).c_str(), dbls[i]), 1);
  ASSERT_EQ(ConfigFlush(store), 1);

  // Reopening drops the in-memory tree, so every read below sees only what the flush wrote.
  store = t.Open("round.xml");
  for (size_t i = 0; i < kTexts.size(); ++i) {
    const wchar_t* got = ConfigGetStrPtr(store, (L"Texts.t" + std::to_wstring(i)).c_str());
    ASSERT_NE(got, nullptr) << i;
    EXPECT_EQ(std::wstring(got), kTexts[i]) << i;
  }
  for (int v : ints) {
    int got = 12345;
    EXPECT_EQ(ConfigGetInt(store, (L"/Ints/i" + std::to_wstring(v)).c_str(), &got), 1);
    EXPECT_EQ(got, v);
  }
  unsigned u = 1;
  EXPECT_EQ(ConfigGetUint(store, L"Uints.max", &u), 1);
  EXPECT_EQ(u, 4294967295u);
  // Doubles are stored as '%f' text with six decimals, so 2.25 is written as '2.250000'.
  EXPECT_STREQ(ConfigGetStrPtr(store, L"Dbls.d0"), L"2.250000");
  EXPECT_STREQ(ConfigGetStrPtr(store, L"Dbls.d1"), L"-0.500000");
  for (size_t i = 0; i < 5; ++i) {
    double got = 0;
    EXPECT_EQ(ConfigGetDbl(store, (L"Dbls.d" + std::to_wstring(i)).c_str(), &got), 1);
    // Six decimals are enough for each of these five values to read back as the same double.
    EXPECT_DOUBLE_EQ(got, i == 2 ? 0.1 : dbls[i]) << i;
  }
}

TEST_F(StoreTest, TextsAndNumbersRoundTripExactly) {
  Open("round.xml");
  RoundTrip(*this, store_);
}

TEST_F(StoreTest, NumbersStayInTheCLocaleUnderADecimalCommaLocale) {
  // Switches LC_NUMERIC to a locale with a decimal comma for the whole test and restores it when
  // the test ends.
  cfgtest::NumericLocale de("de_DE.UTF-8");
  if (!de.Ok()) GTEST_SKIP() << "no de_DE.UTF-8 locale on this machine";
  Open("round.xml");
  ASSERT_EQ(ConfigSetStr(store_, L"comma", L"2,5"), 1);
  RoundTrip(*this, store_);
  double d = 0;
  EXPECT_EQ(ConfigGetDbl(store_, L"comma", &d), 1);
  // Reading follows the C locale: parsing '2,5' stops at the comma and gives 2.
  EXPECT_EQ(d, 2.0);  // the C reading stops at the comma
  // The file keeps a decimal point even though the locale uses a comma.
  EXPECT_NE(ReadUtf16(Path("round.xml")).find(L"<d0>2.250000</d0>"), std::wstring::npos);
}

TEST_F(StoreTest, MissingFileGivesAnEmptyStoreAndFlushWritesTheFormat) {
  Open("new.xml");
  EXPECT_EQ(ConfigGetStrPtr(store_, L"LastProject"), nullptr);
  EXPECT_EQ(ConfigSetStr(store_, L"LastProject", L"/home/u/My DVD.mvp"), 1);
  EXPECT_EQ(ConfigSetInt(store_, L"/System/DisplayStyle", 2), 1);
  EXPECT_EQ(ConfigSetStr(store_, L"b", L"2"), 1);
  EXPECT_EQ(ConfigSetStr(store_, L"a", L"1"), 1);
  ASSERT_EQ(ConfigFlush(store_), 1);
  const std::vector<uint8_t> bytes = mvtest::ReadFile(Path("new.xml"));
  ASSERT_GE(bytes.size(), 2u);
  // FF FE is the UTF-16LE byte-order mark.
  EXPECT_EQ(bytes[0], 0xFF);
  EXPECT_EQ(bytes[1], 0xFE);
  // Elements are written with no whitespace between them, children are sorted by name ('a' comes
  // before 'b' although it was set later), and the file ends with a newline.
  EXPECT_EQ(ReadUtf16(Path("new.xml")),
            kDeclaration +
                L"<Configures version=\"1.0\"><LastProject>/home/u/My DVD.mvp</LastProject>"
                L"<System><DisplayStyle>2</DisplayStyle></System><a>1</a><b>2</b></Configures>\n");
}

// A file whose root is not 'Configures', an unclosed file, text that is not XML and an empty file
// each load as an empty store that the flush overwrites.
TEST_F(StoreTest, ForeignAndMalformedFilesGiveEmptyStoresThatFlushReplaces) {
  const std::vector<std::string> files = {
      "<Production version=\"1.0\"><a>1</a></Production>",
      "<Configures version=\"1.0\"><a>1</a>",
      "not xml at all",
      "",
  };
  for (size_t i = 0; i < files.size(); ++i) {
    const std::string name = "foreign" + std::to_string(i) + ".xml";
    mvtest::WriteFile(Path(name), files[i]);
    Open(name);
    EXPECT_EQ(ConfigGetStrPtr(store_, L"a"), nullptr) << files[i];
    ConfigSetStr(store_, L"k", L"v");
    ASSERT_EQ(ConfigFlush(store_), 1);
    EXPECT_EQ(ReadUtf16(Path(name)), kDeclaration + L"<Configures version=\"1.0\"><k>v</k></Configures>\n");
  }
}

// Siblings with the same name merge into one node: the first text wins and the attributes of both
// are kept. The root's version and its other attributes are kept, and CDATA is read as plain text.
TEST_F(StoreTest, LoadingMergesSiblingsKeepsAttributesAndTextBesideChildren) {
  mvtest::WriteFile(Path("in.xml"),
                    "<?xml version=\"1.0\"?>\n<Configures version=\"0.9\" z=\"1\">\n"
                    "  <a x=\"1\">first</a>\n  <a y=\"2\"/>\n"
                    "  <m>text<c>3</c></m>\n  <d><![CDATA[x<y]]></d>\n</Configures>");
  Open("in.xml");
  EXPECT_STREQ(ConfigGetStrPtr(store_, L"a"), L"first");
  EXPECT_STREQ(ConfigGetAttribute(store_, L"a", L"x"), L"1");
  EXPECT_STREQ(ConfigGetAttribute(store_, L"a", L"y"), L"2");
  EXPECT_STREQ(ConfigGetStrPtr(store_, L"m"), L"text");
  EXPECT_STREQ(ConfigGetStrPtr(store_, L"m.c"), L"3");
  EXPECT_STREQ(ConfigGetStrPtr(store_, L"d"), L"x<y");
  // a missing attribute of an existing node is added, empty
  EXPECT_STREQ(ConfigGetAttribute(store_, L"d", L"added"), L"");
  EXPECT_EQ(ConfigGetAttribute(store_, L"nothere", L"x"), nullptr);
  // The written file carries the empty attribute just added, both sets of attributes of 'a', the
  // CDATA text escaped, and 'd' sorted before 'm'.
  ASSERT_EQ(ConfigFlush(store_), 1);
  EXPECT_EQ(ReadUtf16(Path("in.xml")),
            kDeclaration +
                L"<Configures version=\"0.9\" z=\"1\"><a x=\"1\" y=\"2\">first</a>"
                L"<d added=\"\">x&lt;y</d><m>text<c>3</c></m></Configures>\n");
}

// A node with text and children is written with both; every way of making
// one reads back after a save and a load.
TEST_F(StoreTest, TextBesideChildrenSurvivesASaveAndALoad) {
  struct Case {
    const char* name;
    const char* file;  // null: made through the interface
    std::vector<std::pair<std::wstring, std::wstring>> expected;
  };
  // In the third case the text before the first child keeps its newline and indent as part of the
  // value. Text after the last child does not become part of any value.
  const Case cases[] = {
      {"set through the interface", nullptr, {{L"/Recent", L"3"}, {L"/Recent/File", L"a.vob"}}},
      {"two siblings, one with text, one with children",
       "<Configures><Recent>3</Recent><Recent><File>a.vob</File></Recent></Configures>",
       {{L"/Recent", L"3"}, {L"/Recent/File", L"a.vob"}}},
      {"text inside the root, indented children",
       "<Configures>root text\n  <Recent>3\n    <File>a.vob</File>\n  </Recent>\n</Configures>",
       {{L"", L"root text\n  "}, {L"/Recent", L"3\n    "}, {L"/Recent/File", L"a.vob"}}},
      {"blanks of their own beside children", nullptr, {{L"/Spaced", L"  "}, {L"/Spaced/In", L"x"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // &c - cases is the index of the case, so each case uses a file of its own.
    const std::string name = std::string("mixed") + std::to_string(&c - cases) + ".xml";
    if (c.file) {
      ASSERT_TRUE(mvtest::WriteFile(Path(name), std::string("<?xml version=\"1.0\"?>\n") + c.file));
      Open(name);
    } else {
      Open(name);
      // the child first, then the node's own value
      for (auto it = c.expected.rbegin(); it != c.expected.rend(); ++it)
        ASSERT_EQ(ConfigSetStr(store_, it->first.c_str(), it->second.c_str()), 1);
    }
    for (const auto& [key, value] : c.expected) EXPECT_STREQ(ConfigGetStrPtr(store_, key.c_str()), value.c_str());
    ASSERT_EQ(ConfigFlush(store_), 1);
    // Two load-and-flush rounds check that text beside children stays the same over repeated
    // saves, not just after one load.
    for (int round = 0; round < 2; ++round) {
      Open(name);
      for (const auto& [key, value] : c.expected)
        EXPECT_STREQ(ConfigGetStrPtr(store_, key.c_str()), value.c_str()) << round;
      ASSERT_EQ(ConfigFlush(store_), 1);
    }
  }
}

// A name libxml2 reads but its own name check refuses (U+3400) is written
// again, and never stops the save of what the user sets later.
TEST_F(StoreTest, ANameTheReaderTakesIsWrittenAgain) {
  ASSERT_TRUE(mvtest::WriteFile(Path("names.xml"),
                                "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                "<Configures><\xE3\x90\x80>odd</\xE3\x90\x80><k>v</k></Configures>"));
  Open("names.xml");
  EXPECT_STREQ(ConfigGetStrPtr(store_, L"\u3400"), L"odd");
  ASSERT_EQ(ConfigSetStr(store_, L"Later/Set", L"1"), 1);
  ASSERT_EQ(ConfigFlush(store_), 1);
  Open("names.xml");
  EXPECT_STREQ(ConfigGetStrPtr(store_, L"Later/Set"), L"1");
  EXPECT_STREQ(ConfigGetStrPtr(store_, L"k"), L"v");
  EXPECT_STREQ(ConfigGetStrPtr(store_, L"\u3400"), L"odd");
  // and set through the interface as well
  ASSERT_EQ(ConfigSetStr(store_, L"\u3401", L"new"), 1);
  ASSERT_EQ(ConfigFlush(store_), 1);
  Open("names.xml");
  EXPECT_STREQ(ConfigGetStrPtr(store_, L"\u3401"), L"new");
}

TEST_F(StoreTest, KeyFormsNameTheSameNode) {
  Open("keys.xml");
  ASSERT_EQ(ConfigSetStr(store_, L"A.B.C", L"v"), 1);
  // A dotted key, slash keys with or without a leading slash, and 'A/B.C' all reach the same node.
  // A set refuses 'A.B/C', as the next test shows.
  for (const wchar_t* key : {L"A.B.C", L"/A/B/C", L"A/B/C", L"A/B.C"}) EXPECT_STREQ(ConfigGetStrPtr(store_, key), L"v");
  ASSERT_EQ(ConfigSetAttribute(store_, L"/A/B", L"at", L"1"), 1);
  EXPECT_STREQ(ConfigGetAttribute(store_, L"A.B", L"at"), L"1");
  ASSERT_EQ(ConfigSetStr(store_, L"Top", L"t"), 1);
  ASSERT_EQ(ConfigSetAttribute(store_, L"Top", L"at", L"2"), 1);
  EXPECT_STREQ(ConfigGetAttribute(store_, L"Top", L"at"), L"2");
}

// Reads follow the C conversions: '-1' read as unsigned wraps to 4294967295, a word reads as 0,
// and only the leading digits of '12abc' count. A missing key returns 0 and leaves the output
// untouched.
TEST_F(StoreTest, TypedReadsFollowTheCConversions) {
  Open("typed.xml");
  ConfigSetStr(store_, L"neg", L"-1");
  ConfigSetStr(store_, L"word", L"abc");
  ConfigSetStr(store_, L"lead", L"12abc");
  unsigned u = 0;
  EXPECT_EQ(ConfigGetUint(store_, L"neg", &u), 1);
  EXPECT_EQ(u, 4294967295u);
  int i = 5;
  EXPECT_EQ(ConfigGetInt(store_, L"word", &i), 1);
  EXPECT_EQ(i, 0);
  EXPECT_EQ(ConfigGetInt(store_, L"lead", &i), 1);
  EXPECT_EQ(i, 12);
  i = 5;
  EXPECT_EQ(ConfigGetInt(store_, L"missing", &i), 0);
  EXPECT_EQ(i, 5);
  double d = 9;
  EXPECT_EQ(ConfigGetDbl(store_, L"missing", &d), 0);
  EXPECT_EQ(d, 9);
}

// An element name of 127 characters is accepted and one of 128 is refused, also as a later segment
// of a key. A refused set creates nothing, and the flush still saves what was accepted.
TEST_F(StoreTest, WhatCannotBeSavedWholeIsRefused) {
  Open("refuse.xml");
  const std::wstring name127(127, L'n'), name128(128, L'n');
  EXPECT_EQ(ConfigSetStr(store_, name127.c_str(), L"ok"), 1);
  EXPECT_EQ(ConfigSetStr(store_, name128.c_str(), L"cut would merge"), 0);
  EXPECT_EQ(ConfigSetStr(store_, (L"F." + name128).c_str(), L"x"), 0);
  EXPECT_EQ(ConfigGetStrPtr(store_, name128.c_str()), nullptr);
  std::wstring folder;
  while (folder.size() < 512) folder += L"f/";
  EXPECT_EQ(ConfigSetStr(store_, (folder + L".k").c_str(), L"x"), 0);  // folder over 511
  // Keys that start with a digit, contain a blank, '<' or ':', have an empty segment, put a slash
  // after a dot, or name nothing are refused.
  for (const wchar_t* key : {L"1abc", L"a b", L"a<b", L"x:y", L"/a//b/c", L"A.B/C", L"", L"/"})
    EXPECT_EQ(ConfigSetStr(store_, key, L"x"), 0) << key;
  EXPECT_EQ(ConfigSetStr(store_, L"bell", L"\x07"), 0);
  const wchar_t lone[] = {L'a', wchar_t(0xD800), 0};
  EXPECT_EQ(ConfigSetStr(store_, L"lone", lone), 0);
  EXPECT_EQ(ConfigSetStr(store_, L"k", nullptr), 0);
  EXPECT_EQ(ConfigSetStr(store_, nullptr, L"v"), 0);
  EXPECT_EQ(ConfigSetDbl(store_, L"huge", 1e300), 0);  // its "%f" text is over 255
  EXPECT_EQ(ConfigSetAttribute(store_, L"k2", L"a", std::wstring(1024, L'x').c_str()), 0);
  EXPECT_EQ(ConfigSetAttribute(store_, L"k2", L"bad name", L"x"), 0);
  // A bad attribute name on an existing node returns null instead of adding the attribute.
  EXPECT_EQ(ConfigGetAttribute(store_, name127.c_str(), L"bad name"), nullptr);
  EXPECT_EQ(ConfigGetStrPtr(store_, L"k2"), nullptr);  // nothing half-made
  ASSERT_EQ(ConfigFlush(store_), 1);
  Open("refuse.xml");
  EXPECT_STREQ(ConfigGetStrPtr(store_, name127.c_str()), L"ok");
}

// Hidden files left behind (the temporary files of a save).
int TempFilesIn(const std::string& dir) {
  int n = 0;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) {
      const std::string name = e->d_name;
      // Counts every name that starts with a dot, except the '.' and '..' folder entries.
      if (name != "." && name != ".." && name[0] == '.') ++n;
    }
    closedir(d);
  }
  return n;
}

// A save that cannot be completed reports 0 and leaves the old file whole.
class FailedFlushTest : public StoreTest {
 protected:
  // Leaves a flushed file holding only 'old' and an unsaved 600-character 'new' value. In UTF-16
  // that value alone is 1200 bytes, more than the 256-byte limit FullDisk sets.
  void PrepareOldFile() {
    Open("keep.xml");
    ConfigSetStr(store_, L"old", L"value");
    ASSERT_EQ(ConfigFlush(store_), 1);
    old_ = mvtest::ReadFile(Path("keep.xml"));
    ConfigSetStr(store_, L"new", std::wstring(600, L'n').c_str());
  }
  // The file must be byte-for-byte the same, no hidden temporary file may be left, and the old
  // value must still load.
  void ExpectOldFileWhole() {
    EXPECT_EQ(mvtest::ReadFile(Path("keep.xml")), old_);
    EXPECT_EQ(TempFilesIn(dir_), 0);
    Open("keep.xml");
    EXPECT_STREQ(ConfigGetStrPtr(store_, L"old"), L"value");
  }
  std::vector<uint8_t> old_;
};

using mvtest::WithoutPermissionOverride;

TEST_F(FailedFlushTest, ReadOnlyFolder) {
  PrepareOldFile();
  // 0555 takes away write permission on the folder, so no new file can be created in it.
  ASSERT_EQ(chmod(dir_.c_str(), 0555), 0);
  {
    // Held only for the flush. Ok() reports whether this thread's capabilities could be set, and
    // the probe below checks that the folder really refuses new files.
    WithoutPermissionOverride asAnyUser;
    EXPECT_TRUE(asAnyUser.Ok()) << "cannot set this thread's capabilities: "
                                << strerror(asAnyUser.Error());
    // The folder must really refuse a new file, or the case proves nothing.
    const std::string probe = Path("probe");
    const int fd = open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    EXPECT_EQ(fd, -1) << "the read-only folder still takes new files";
    if (fd >= 0) {
      close(fd);
      unlink(probe.c_str());
    }
    EXPECT_EQ(ConfigFlush(store_), 0);
  }
  // Write permission comes back before the checks, because they open the folder again.
  ASSERT_EQ(chmod(dir_.c_str(), 0700), 0);
  ExpectOldFileWhole();
}

TEST_F(FailedFlushTest, FullDisk) {
  // a file size limit makes writes fail as a full disk would, also for root
  PrepareOldFile();
  // Going past RLIMIT_FSIZE raises SIGXFSZ, which ends the process by default. With the signal
  // ignored, the write fails with EFBIG instead.
  signal(SIGXFSZ, SIG_IGN);
  rlimit saved;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  rlimit small = saved;
  small.rlim_cur = 256;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const int result = ConfigFlush(store_);
  // The limit is put back before any check, so a failed expectation does not leave it in force.
  setrlimit(RLIMIT_FSIZE, &saved);
  EXPECT_EQ(result, 0);
  ExpectOldFileWhole();
}

TEST_F(FailedFlushTest, FolderGone) {
  PrepareOldFile();
  // A store whose folder does not exist still opens and accepts sets. Only its flush fails, and
  // the other file stays untouched.
  void* orphan = ConfigFileInit(W(Path("gone/x.xml")).c_str(), nullptr, nullptr, 0);
  ASSERT_NE(orphan, nullptr);
  EXPECT_EQ(ConfigSetStr(orphan, L"k", L"v"), 1);
  EXPECT_EQ(ConfigFlush(orphan), 0);
  ConfigFileDestroy(orphan);
  ExpectOldFileWhole();
}

// With a null handle every call returns 0 or null. A failed get leaves the caller's buffer as it
// was.
TEST_F(StoreTest, NullHandlesAndNamesAreHarmless) {
  EXPECT_EQ(ConfigFileInit(nullptr, nullptr, nullptr, 0), nullptr);
  EXPECT_EQ(ConfigFlush(nullptr), 0);
  EXPECT_EQ(ConfigGetStrPtr(nullptr, L"k"), nullptr);
  EXPECT_EQ(ConfigSetStr(nullptr, L"k", L"v"), 0);
  std::wstring text = L"kept";
  EXPECT_EQ(ConfigGetStr(nullptr, L"k", text), 0);
  wchar_t buf[4] = {L'x', 0};
  Open("n.xml");
  EXPECT_EQ(ConfigGetStrEx(store_, L"missing", buf, 4), 0);
  EXPECT_STREQ(buf, L"x");
  ConfigFileDestroy(nullptr);
}

TEST_F(StoreTest, RelativeNamesStayRelativeToTheWorkingFolder) {
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof(cwd)), nullptr);
  ASSERT_EQ(chdir(dir_.c_str()), 0);
  // The relative name is used while the working folder is dir_, so the flushed file lands there
  // and not elsewhere.
  void* store = ConfigFileInit(L"rel.xml", nullptr, nullptr, 0);
  ConfigSetStr(store, L"k", L"v");
  EXPECT_EQ(ConfigFlush(store), 1);
  ConfigFileDestroy(store);
  ASSERT_EQ(chdir(cwd), 0);
  EXPECT_FALSE(mvtest::ReadFile(Path("rel.xml")).empty());
}

}  // namespace
