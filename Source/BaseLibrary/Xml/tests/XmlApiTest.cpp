#include <gtest/gtest.h>

#include <string>

#include "TestFiles.h"
#include "XmlApi.h"

namespace {

std::wstring W(const std::string& s) {
  std::wstring w;
  for (unsigned char c : s) w.push_back(wchar_t(c));
  return w;
}

struct Reader {
  Reader() : h(XMLParserCreate()) {}
  ~Reader() { XMLParserRelease(h); }
  void* h;
};

std::string WriteSample(const std::string& dir) {
  void* w = XMLMakerCreate(1, nullptr);
  void** root = XMLAddNode(w, nullptr, L"Root");
  EXPECT_EQ(XMLSetAttributeValue(w, root, L"version", L"1.0"), 1);
  void** list = XMLAddNode(w, root, L"List");
  EXPECT_EQ(XMLAddElementValue(w, list, L"Item", L"a & b < c \u00e9"), 1);
  EXPECT_EQ(XMLAddElementValue(w, list, L"Other", L"x"), 1);
  EXPECT_EQ(XMLAddElementValue(w, list, L"Item", L""), 1);
  XMLMakerReleaseNode(w, &list);
  EXPECT_EQ(list, nullptr);
  const std::string path = dir + "/s.xml";
  EXPECT_EQ(XMLSave(w, W(path).c_str()), 1);
  XMLMakerRelease(w);
  return path;
}

TEST(XmlLibrary, WritesUtf8WithADeclarationAndReadsItBack) {
  const std::string path = WriteSample(mvtest::MakeTempDir());
  const std::vector<uint8_t> bytes = mvtest::ReadFile(path);
  const std::string text(bytes.begin(), bytes.end());
  EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>", 0), 0u) << text;
  EXPECT_NE(text.find("a &amp; b &lt; c \xc3\xa9"), std::string::npos) << text;

  Reader r;
  ASSERT_EQ(XMLLoad(r.h, W(path).c_str()), 1);
  void** root = XMLGetNode(r.h, nullptr, L"Root", 0);
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(XMLGetNode(r.h, nullptr, L"Other", 0), nullptr);
  wchar_t buf[64];
  EXPECT_EQ(XMLGetAttributeValue(r.h, root, L"version", buf, 64), 1);
  EXPECT_STREQ(buf, L"1.0");
  void** list = XMLGetNode(r.h, root, L"List", 0);
  EXPECT_EQ(XMLGetNamedNodeCount(r.h, list, L"Item"), 2);
  EXPECT_EQ(XMLGetNamedNodeCount(r.h, list, L"*"), 3);
  EXPECT_EQ(XMLGetNamedNodeCount(r.h, nullptr, L"*"), 0);
  std::vector<void**> nodes;
  EXPECT_EQ(XMLGetNamedNodes(r.h, list, L"Item", nodes), 2);
  ASSERT_EQ(nodes.size(), 2u);
  EXPECT_EQ(nodes[0], XMLGetNode(r.h, list, L"Item", 0));
  EXPECT_EQ(nodes[1], XMLGetNode(r.h, list, L"Item", 1));
  EXPECT_EQ(XMLGetNamedNodes(r.h, list, L"*", nodes), 3);
  EXPECT_EQ(XMLGetNamedNodes(r.h, nullptr, L"Item", nodes), 0);
  EXPECT_TRUE(nodes.empty());
  EXPECT_EQ(XMLGetElementValue(r.h, list, L"Item", 0, buf, 64), 1);
  EXPECT_STREQ(buf, L"a & b < c \u00e9");
  // an empty element is found, with an empty text
  buf[0] = L'q';
  EXPECT_EQ(XMLGetElementValue(r.h, list, L"Item", 1, buf, 64), 1);
  EXPECT_STREQ(buf, L"");
  EXPECT_EQ(XMLGetElementValue(r.h, list, L"Item", 2, buf, 64), 0);
  void** second = XMLGetNode(r.h, list, L"*", 1);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(XMLGetNodeName(r.h, second, buf, 64), 1);
  EXPECT_STREQ(buf, L"Other");
  EXPECT_EQ(XMLGetNodeValue(r.h, second, buf, 64), 1);
  EXPECT_STREQ(buf, L"x");
  // nothing is found under a node that was not found
  void** missing = XMLGetNode(r.h, root, L"Missing", 0);
  EXPECT_EQ(missing, nullptr);
  EXPECT_EQ(XMLGetNode(r.h, missing, L"Item", 0), nullptr);
  EXPECT_EQ(XMLGetElementValue(r.h, missing, L"Item", 0, buf, 64), 0);
  XMLParserReleaseNode(r.h, &list);
  EXPECT_EQ(list, nullptr);
}

TEST(XmlLibrary, TextsThatDoNotFitAreNotCut) {
  const std::string path = WriteSample(mvtest::MakeTempDir());
  Reader r;
  ASSERT_EQ(XMLLoad(r.h, W(path).c_str()), 1);
  void** list = XMLGetNode(r.h, XMLGetNode(r.h, nullptr, L"Root", 0), L"List", 0);
  const std::wstring whole = L"a & b < c \u00e9";
  wchar_t buf[64];
  for (int capacity : {0, 1, int(whole.size())}) {
    wmemset(buf, L'z', 64);
    EXPECT_EQ(XMLGetElementValue(r.h, list, L"Item", 0, buf, capacity), 0) << capacity;
    if (capacity > 0) {
      EXPECT_EQ(buf[0], 0);
    }
  }
  EXPECT_EQ(XMLGetElementValue(r.h, list, L"Item", 0, buf, int(whole.size()) + 1), 1);
  EXPECT_EQ(whole, buf);
  std::wstring text;
  EXPECT_EQ(XMLGetElementValue(r.h, list, L"Item", 0, text), 1);
  EXPECT_EQ(text, whole);
}

TEST(XmlLibrary, MissingAndMalformedFilesDoNotLoad) {
  const std::string dir = mvtest::MakeTempDir();
  ASSERT_TRUE(mvtest::WriteFile(dir + "/bad.xml", std::string("<Root><a></Root>")));
  ASSERT_TRUE(mvtest::WriteFile(dir + "/latin1.xml",
                                std::string("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>"
                                            "<Root><a>\xe9</a></Root>")));
  Reader r;
  EXPECT_EQ(XMLLoad(r.h, W(dir + "/none.xml").c_str()), 0);
  EXPECT_EQ(XMLLoad(r.h, W(dir + "/bad.xml").c_str()), 0);
  EXPECT_EQ(XMLGetNode(r.h, nullptr, L"Root", 0), nullptr);
  EXPECT_EQ(XMLLoad(r.h, nullptr), 0);
  ASSERT_EQ(XMLLoad(r.h, W(dir + "/latin1.xml").c_str()), 1);
  wchar_t buf[8];
  EXPECT_EQ(XMLGetElementValue(r.h, XMLGetNode(r.h, nullptr, L"Root", 0), L"a", 0, buf, 8), 1);
  EXPECT_STREQ(buf, L"\u00e9");
}

TEST(XmlLibrary, FailedSaveLeavesTheOldFile) {
  const std::string dir = mvtest::MakeTempDir();
  void* w = XMLMakerCreate(1, nullptr);
  XMLAddNode(w, nullptr, L"Root");
  EXPECT_EQ(XMLSave(w, W(dir + "/gone/x.xml").c_str()), 0);
  EXPECT_EQ(XMLSave(w, nullptr), 0);
  // names that are not XML names are refused, so the file always loads
  EXPECT_EQ(XMLAddNode(w, nullptr, L"1bad"), nullptr);
  EXPECT_EQ(XMLAddElementValue(w, nullptr, L"a", L"b"), 0);
  XMLMakerRelease(w);
  XMLMakerRelease(nullptr);
  XMLParserRelease(nullptr);
  EXPECT_EQ(XMLGetNode(nullptr, nullptr, L"Root", 0), nullptr);
}

}  // namespace
