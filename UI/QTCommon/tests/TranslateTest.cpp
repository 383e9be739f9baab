// The translation front over the language library: keys, the scrambled
// texts the tool writes, fall-backs, the 511-byte cut and the callbacks.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "International.h"
#include "LanguageFixtures.h"
#include "TestFiles.h"
#include "Translate.h"

namespace {

using langtest::Wide;

QString Q(const std::string& utf8) { return QString::fromStdString(utf8); }

// Loads the languages of dir/*.xml and makes the named one current.
void Load(const std::string& dir, const wchar_t* name) {
  MLInit(Wide(dir + "/*.xml").c_str());
  ASSERT_EQ(MLLoadLanguageResByName(name), 1);
}

struct KeyCase {
  const wchar_t* key;
  const wchar_t* normalised;
};

const KeyCase kKeys[] = {
    {L"home page tip", L"home_page_tip"},   {L"Language_Label", L"language_label"},
    {L"Start Time:", L"start_time_"},       {L"Image Watermark:", L"image_watermark_"},
    {L"Disc 2-A.B", L"disc_2-a_b"},         {L"\u00C4RGER \u00DCber", L"\u00C4rger_\u00DCber"},
    {L"TAB\tSTAYS", L"tab\tstays"},         {L"", L""},
};

TEST(MLKeys, NormaliseOnlyLettersBlanksDotsAndColons) {
  for (const KeyCase& c : kKeys) EXPECT_EQ(MLNormaliseKey(c.key), c.normalised);
}

TEST(MLKeys, ALongKeyIsNormalisedWhole) {
  std::wstring key(300, L'A');
  key[299] = L':';
  const std::wstring normalised = MLNormaliseKey(key.c_str());
  ASSERT_EQ(normalised.size(), 300u);
  EXPECT_EQ(normalised, std::wstring(299, L'a') + L"_");
}

TEST(MLTexts, EveryTextOfTheEnglishSourceComesBack) {
  Load(mvtest::AppDir() + "/Languages", L"English");
  std::ifstream in(langtest::EnglishSource());
  std::string line;
  int count = 0;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    const size_t tab = line.find('\t');
    ASSERT_NE(tab, std::string::npos);
    EXPECT_EQ(ML(Wide(line.substr(0, tab)).c_str()), Q(line.substr(tab + 1)));
    ++count;
  }
  // At least the keys the message boxes and the settings need.
  EXPECT_GE(count, 6);
  // The lower-case keys of the message boxes share their entries.
  EXPECT_EQ(ML(L"ok"), "OK");
  EXPECT_EQ(ML(L"cancel"), "Cancel");
}

TEST(MLTexts, TheToolsTextsComeBackWhole) {
  const std::string dir = mvtest::MakeTempDir("rich");
  const std::string longText(2000, 'w');
  std::string longKey(300, 'K');
  const langtest::Texts texts = {
      {"home page tip", "Visit the home page"},
      {"Start Time:", "Start time: %1 of %2"},
      {"Accents", "\xC3\xA9t\xC3\xA9 \xE2\x82\xAC \xE6\x97\xA5\xE6\x9C\xAC"},
      {"Emoji", "disc \xF0\x9F\x92\xBF!"},
      {"Lines", "one\ntwo\\three"},
      {"a<b>&\"c'", "<&>\"'"},
      {"long", longText},
      {longKey, "found by a long key"},
  };
  const std::string source = langtest::WriteSource(dir, "Rich", texts);
  ASSERT_EQ(langtest::RunTool("Rich", source, dir + "/Rich.xml"), 0);
  Load(dir, L"Rich");
  for (const auto& [key, text] : texts) {
    if (key == "long") continue;
    EXPECT_EQ(ML(Wide(key).c_str()), Q(text)) << key;
  }
  EXPECT_EQ(ML(L"HOME PAGE TIP"), "Visit the home page");
  // The whole text unscrambles; the result is cut to 511 bytes.
  const wchar_t* scrambled = MLGetText(L"long");
  ASSERT_NE(scrambled, nullptr);
  std::vector<wchar_t> plain(wcslen(scrambled) + 1, L'\xFFFF');
  ASSERT_NE(DecodeStrW(scrambled, plain.data()), nullptr);
  EXPECT_EQ(std::wstring(plain.data()), std::wstring(2000, L'w'));
  EXPECT_EQ(ML(L"long"), Q(std::string(511, 'w')));
}

TEST(MLTexts, ResultsAreCutAt511BytesOfWholeCharacters) {
  MLInit(Wide(mvtest::MakeTempDir("none") + "/*.xml").c_str());
  EXPECT_EQ(ML(L"k", std::wstring(600, L'x').c_str()).toUtf8().size(), 511);
  EXPECT_EQ(ML(L"k", std::wstring(300, L'\u00E9').c_str()), QString(255, QChar(0xE9)));
  EXPECT_EQ(ML(std::wstring(600, L'y').c_str()).size(), 511);
}

TEST(MLTexts, WithoutLanguagesEveryTextFallsBack) {
  MLInit(Wide(mvtest::MakeTempDir("empty") + "/*.xml").c_str());
  EXPECT_EQ(MLGetLanguageCount(), 0);
  EXPECT_EQ(ML(L"OK"), "OK");
  EXPECT_EQ(ML(L"Language_Label", L"Language:"), "Language:");
  // The key comes back as the caller wrote it.
  EXPECT_EQ(ML(L"Start Time:"), "Start Time:");
  EXPECT_EQ(ML(nullptr, L"default"), "default");
}

TEST(MLTexts, BrokenTextsAndFilesFallBack) {
  const std::string dir = mvtest::MakeTempDir("broken");
  mvtest::WriteFile(dir + "/a.xml",
                    "<?xml version=\"1.0\"?><Language name=\"Broken\" version=\"1.0\">"
                    "<Text key=\"bad\">@@not base64@@</Text><Text key=\"short\">QUJ</Text>"
                    "<Text key=\"odd\">QQ</Text><Text key=\"empty\"></Text></Language>");
  mvtest::WriteFile(dir + "/b.xml", "<Language name=\"Half\"");
  Load(dir, L"Broken");
  EXPECT_EQ(MLGetLanguageCount(), 1);
  EXPECT_EQ(ML(L"bad", L"fallback"), "fallback");
  EXPECT_EQ(ML(L"bad"), "bad");
  EXPECT_EQ(ML(L"empty", L"fallback"), "fallback");
  // Whole Base64 of the wrong length decodes to something short, safely.
  EXPECT_LE(ML(L"short").size(), 2);
  EXPECT_LE(ML(L"odd").size(), 1);
  wchar_t out[8];
  EXPECT_EQ(DecodeStrW(nullptr, out), nullptr);
}

struct Utf16Case {
  std::vector<uint16_t> text;
  bool strict;
  int outSize;
  int result;
  std::string utf8;
};

const Utf16Case kUtf16[] = {
    {{'a', 'b'}, true, 16, 0, "ab"},
    {{0xE9, 0x20AC}, true, 16, 0, "\xC3\xA9\xE2\x82\xAC"},
    {{0xD83D, 0xDCBF}, true, 16, 0, "\xF0\x9F\x92\xBF"},
    {{'a', 0xD83D}, false, 16, 0, "a\xED\xA0\xBD"},
    {{'a', 0xD83D}, true, 16, 3, "a"},
    {{0xDCBF, 'a'}, false, 16, 0, "\xED\xB2\xBF" "a"},
    {{'a', 'b', 'c'}, true, 3, 2, "ab"},
    {{'a', 0x20AC}, true, 4, 2, "a"},
};

TEST(W16toUTF8, ConvertsLikeTheReferenceWithLoneSurrogatesWritten) {
  for (const Utf16Case& c : kUtf16) {
    std::vector<char> out(size_t(c.outSize), 'X');
    EXPECT_EQ(W16toUTF8(c.text.data(), int(c.text.size()), out.data(), c.outSize, c.strict), c.result);
    EXPECT_EQ(std::string(out.data()), c.utf8);
  }
}

std::vector<std::pair<int, void*>> g_calls;
void CallbackA(void* data) { g_calls.push_back({0, data}); }
void CallbackB(void* data) { g_calls.push_back({1, data}); }

TEST(MLCallbacks, OnePerFunctionWithTheLastDataInAddressOrder) {
  int first = 0, second = 0, other = 0;
  g_calls.clear();
  MLRegister(CallbackB, &other);
  MLRegister(CallbackA, &first);
  MLRegister(CallbackA, &second);
  MLUpdate();
  ASSERT_EQ(g_calls.size(), 2u);
  const bool aFirst = std::less<void (*)(void*)>()(CallbackA, CallbackB);
  const std::pair<int, void*> a{0, &second}, b{1, &other};
  EXPECT_EQ(g_calls[0], aFirst ? a : b);
  EXPECT_EQ(g_calls[1], aFirst ? b : a);
  MLUnregister(CallbackA);
  MLUnregister(CallbackA);
  g_calls.clear();
  MLUpdate();
  ASSERT_EQ(g_calls.size(), 1u);
  EXPECT_EQ(g_calls[0], b);
  MLUnregister(CallbackB);
}

struct ToolCase {
  const char* what;
  langtest::Texts english;
  langtest::Texts other;  // empty: the English source alone
  bool accepted;
};

const ToolCase kTool[] = {
    {"two keys that normalise alike", {{"OK", "OK"}, {"ok", "ok"}}, {}, false},
    {"a dropped placeholder", {{"Files", "%d files in %s"}}, {{"Files", "%d Dateien"}}, false},
    {"an added placeholder", {{"Name", "Name"}}, {{"Name", "Name %1"}}, false},
    {"a changed placeholder", {{"Of", "%1 of %2"}}, {{"Of", "%1 de %1"}}, false},
    {"placeholders in another order", {{"Of", "%1 of %2"}}, {{"Of", "%2 : %1"}}, true},
    {"a literal percent", {{"Pct", "100%% done %s"}}, {{"Pct", "%s: 100%%"}}, true},
    {"a key English does not have", {{"A", "A"}}, {{"B", "%s"}}, true},
};

TEST(TextScramble, RefusesWhatWouldBreakALanguage) {
  for (const ToolCase& c : kTool) {
    const std::string dir = mvtest::MakeTempDir("tool");
    const std::string english = langtest::WriteSource(dir, "English", c.english);
    std::string output;
    int status;
    if (c.other.empty()) {
      status = langtest::RunTool("English", english, dir + "/English.xml", std::string(), &output);
    } else {
      const std::string other = langtest::WriteSource(dir, "Other", c.other);
      status = langtest::RunTool("Other", other, dir + "/Other.xml", english, &output);
    }
    EXPECT_EQ(status == 0, c.accepted) << c.what << ": " << output;
    EXPECT_EQ(mvtest::ReadFile(dir + (c.other.empty() ? "/English.xml" : "/Other.xml")).empty(), !c.accepted)
        << c.what;
  }
}

}  // namespace
