/*
 * Tests XMLParse reading and XMLMake writing, with each test using its own temporary folder. They
 * cover exact root lookup, counting with "*", missing and malformed files, attributes, and the
 * 512-character pointer buffer. They also cover a round trip through a UTF-16 file and the refusal
 * of names and texts that would not load again.
 */
#include <gtest/gtest.h>

#include <string>

#include "TestFiles.h"
#include "Xml/XMLMake.h"
#include "Xml/XMLParse.h"

namespace {

// Each byte becomes one wide character of the same value, which suits the ASCII paths used here.
std::wstring W(const std::string& s) { return std::wstring(s.begin(), s.end()); }

class XmlTest : public testing::Test {
 protected:
  void SetUp() override { dir_ = mvtest::MakeTempDir("xml"); }
  std::wstring Path(const char* name) const { return W(dir_ + "/" + name); }
  std::wstring Write(const char* name, const std::string& text) {
    mvtest::WriteFile(dir_ + "/" + name, text);
    return Path(name);
  }
  std::string dir_;
};

TEST_F(XmlTest, RootLookupIsExactAndStarSkipsTextBetweenElements) {
  const std::wstring file = Write("a.xml",
                                  "<Production v=\"1\">\n  <a/>\n  <!--note-->\n  <text>t</text>\n</Production>");
  XMLParse p;
  ASSERT_EQ(p.Load(file.c_str()), 1);
  // At the root the name must match exactly; "*" is not a wildcard there.
  EXPECT_EQ(p.GetNode(nullptr, L"Configures", 0), nullptr);
  EXPECT_EQ(p.GetNode(nullptr, L"*", 0), nullptr);
  void** root = p.GetNode(nullptr, L"Production", 0);
  ASSERT_NE(root, nullptr);
  // The three children are a, the comment and text; the blank text between them is not counted.
  EXPECT_EQ(p.GetNamedNodeCount(root, L"*"), 3);
  EXPECT_EQ(p.GetNamedNodeCount(root, nullptr), 3);
  std::wstring name;
  // Index 1 is the comment, so "*" counts comments, and their node name reads as "comment".
  ASSERT_TRUE(p.GetNodeName(p.GetNode(root, L"*", 1), name));
  EXPECT_EQ(name, L"comment");
  // an element called "text" is found, not the blanks before it
  std::wstring value;
  EXPECT_EQ(p.GetElementValue(root, L"text", 0, value), 1);
  EXPECT_EQ(value, L"t");
  EXPECT_EQ(p.GetNode(root, L"*", 3), nullptr);
}

TEST_F(XmlTest, MissingAndMalformedFilesLoadAsEmptyDocuments) {
  XMLParse p;
  // Load still returns 1 for a missing file; the document is empty, so every lookup gives null.
  EXPECT_EQ(p.Load(Path("missing.xml").c_str()), 1);
  EXPECT_EQ(p.GetNode(nullptr, L"Configures", 0), nullptr);
  EXPECT_EQ(p.Load(Write("bad.xml", "<Configures><a>").c_str()), 1);
  EXPECT_EQ(p.GetNode(nullptr, L"Configures", 0), nullptr);
  EXPECT_EQ(p.Load(nullptr), 0);
  EXPECT_EQ(p.LoadXML(L"<a/>"), 0);
  std::wstring text;
  EXPECT_EQ(p.GetNodeValue(nullptr, text), 0);
  EXPECT_EQ(p.GetAttributeCount(nullptr), 0);
}

TEST_F(XmlTest, AttributesByIndexAndName) {
  XMLParse p;
  p.Load(Write("a.xml", "<r b=\"2\" a=\"1\"><e/></r>").c_str());
  void** root = p.GetNode(nullptr, L"r", 0);
  ASSERT_EQ(p.GetAttributeCount(root), 2);
  std::wstring name, value;
  ASSERT_EQ(p.GetAttributeValue(root, 0, name, value), 1);
  // Attribute indexes follow document order, not name order: b comes before a.
  EXPECT_EQ(name + L"=" + value, L"b=2");  // document order
  EXPECT_EQ(p.GetAttributeValue(root, 2, name, value), 0);
  void** e = p.GetNode(root, L"e", 0);
  EXPECT_EQ(p.GetAttributeCount(e), 0);
  EXPECT_EQ(p.GetAttributeValue(e, 0, name, value), 0);
  value = L"x";
  // A missing attribute still gives 1, and the old value is cleared.
  EXPECT_EQ(p.GetAttributeValue(e, L"missing", value), 1);
  EXPECT_EQ(value, L"");
  // ReleaseNode nulls the caller's handle.
  p.ReleaseNode(&e);
  EXPECT_EQ(e, nullptr);
}

TEST_F(XmlTest, PointerValueIsCappedAtItsBuffer) {
  XMLParse p;
  // Content of 512 characters is exactly where the pointer form gives "(NULL)", while the string
  // form still returns it whole.
  p.Load(Write("a.xml", "<r><s>short</s><l>" + std::string(512, 'x') + "</l></r>").c_str());
  void** root = p.GetNode(nullptr, L"r", 0);
  EXPECT_STREQ(p.GetNodeValue(p.GetNode(root, L"s", 0)), L"short");
  EXPECT_STREQ(p.GetNodeValue(p.GetNode(root, L"l", 0)), L"(NULL)");
  std::wstring whole;
  ASSERT_EQ(p.GetNodeValue(p.GetNode(root, L"l", 0), whole), 1);
  EXPECT_EQ(whole.size(), 512u);
}

TEST_F(XmlTest, WrittenTextsAndAttributesReadBackExactlyInUtf16) {
  // In UTF-8 this is 1200 bytes, more than the 1023 allowed for attribute values, so element text
  // is held to no such limit.
  const std::wstring longText(600, L'\u00e9');
  // Holds characters that must be escaped, a literal "&amp;" that must come back unexpanded, a CJK
  // character, a supplementary character, a tab and CR LF; all of them must read back exactly.
  const std::wstring markup = L"a & b < c > \"d\" 'e' &amp; \u4e2d \U0001F600\ttab\r\nline";
  {
    XMLMake m(1, nullptr);
    void** root = m.AddNode(nullptr, L"r");
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(m.SetAttributeValue(root, L"k", L"first"), 1);
    EXPECT_EQ(m.SetAttributeValue(root, L"k", markup.c_str()), 1);
    // A null value is accepted, which is why the root ends with two attributes.
    EXPECT_EQ(m.SetAttributeValue(root, L"z", nullptr), 1);
    EXPECT_EQ(m.SetNodeValue(m.AddNode(root, L"long"), longText.c_str()), 1);
    EXPECT_EQ(m.SetNodeValue(m.AddNode(root, L"markup"), markup.c_str()), 1);
    EXPECT_EQ(m.AddElementValue(root, L"elem", L"x&y<z"), 1);
    ASSERT_EQ(m.Save(Path("out.xml").c_str()), 1);
  }
  const std::vector<uint8_t> bytes = mvtest::ReadFile(dir_ + "/out.xml");
  ASSERT_GE(bytes.size(), 4u);
  EXPECT_EQ(bytes[0], 0xFF);  // UTF-16LE with its byte-order mark
  EXPECT_EQ(bytes[1], 0xFE);
  XMLParse p;
  p.Load(Path("out.xml").c_str());
  void** root = p.GetNode(nullptr, L"r", 0);
  ASSERT_NE(root, nullptr);
  // Setting k twice keeps one attribute holding the second value; z is the other attribute.
  ASSERT_EQ(p.GetAttributeCount(root), 2);  // one k, with the second value
  std::wstring value;
  EXPECT_EQ(p.GetAttributeValue(root, L"k", value), 1);
  EXPECT_EQ(value, markup);
  EXPECT_EQ(p.GetElementValue(root, L"long", 0, value), 1);
  EXPECT_EQ(value, longText);
  EXPECT_EQ(p.GetElementValue(root, L"markup", 0, value), 1);
  EXPECT_EQ(value, markup);
  EXPECT_EQ(p.GetElementValue(root, L"elem", 0, value), 1);
  EXPECT_EQ(value, L"x&y<z");
}

TEST_F(XmlTest, SecondRootReplacesTheFirst) {
  XMLMake m(1, L"UTF-8");
  void** first = m.AddNode(nullptr, L"first");
  m.AddNode(first, L"child");  // a handle into the replaced root stays usable
  // Adding a second node with a null parent replaces the root, so only "second" is found after
  // loading.
  ASSERT_NE(m.AddNode(nullptr, L"second"), nullptr);
  ASSERT_EQ(m.Save(Path("r.xml").c_str()), 1);
  XMLParse p;
  p.Load(Path("r.xml").c_str());
  EXPECT_EQ(p.GetNode(nullptr, L"first", 0), nullptr);
  EXPECT_NE(p.GetNode(nullptr, L"second", 0), nullptr);
}

TEST_F(XmlTest, WhatWouldNotLoadAgainIsRefused) {
  XMLMake m(1, nullptr);
  void** root = m.AddNode(nullptr, L"r");
  EXPECT_EQ(m.AddNode(root, L"1abc"), nullptr);
  EXPECT_EQ(m.AddNode(root, L"a b"), nullptr);
  EXPECT_EQ(m.AddNode(root, L""), nullptr);
  EXPECT_EQ(m.AddNode(root, nullptr), nullptr);
  EXPECT_EQ(m.AddElementValue(root, nullptr, L"x"), 0);
  EXPECT_EQ(m.SetNodeValue(root, L"bell\x07"), 0);
  EXPECT_EQ(m.SetNodeValue(root, nullptr), 0);
  // The 1023-byte limit counts UTF-8 bytes, and ASCII takes one byte each, so 1024 characters are
  // refused and 1023 are accepted.
  EXPECT_EQ(m.SetAttributeValue(root, L"a", std::wstring(1024, L'x').c_str()), 0);  // never cut
  EXPECT_EQ(m.SetAttributeValue(root, L"a", std::wstring(1023, L'x').c_str()), 1);
  // A 128-byte name is one byte over kShortName.
  EXPECT_EQ(m.SetAttributeValue(root, std::wstring(128, L'n').c_str(), L"v"), 0);
  EXPECT_EQ(m.SetAttributeValue(nullptr, L"a", L"v"), 0);
  EXPECT_EQ(m.Save(nullptr), 0);
}

TEST_F(XmlTest, FailedSaveLeavesTheOldFile) {
  mvtest::WriteFile(dir_ + "/keep.xml", std::string("old"));
  XMLMake m(1, L"no-such-encoding");
  m.AddNode(nullptr, L"r");
  // An unknown encoding fails the save and leaves the earlier file's bytes as they were.
  EXPECT_EQ(m.Save(Path("keep.xml").c_str()), 0);
  EXPECT_EQ(mvtest::ReadFile(dir_ + "/keep.xml"), std::vector<uint8_t>({'o', 'l', 'd'}));
  XMLMake ok(1, nullptr);
  ok.AddNode(nullptr, L"r");
  // A folder that does not exist also fails the save.
  EXPECT_EQ(ok.Save(Path("no-such-folder/x.xml").c_str()), 0);
}

}  // namespace
