#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "TestFiles.h"
#include "XmlValues.h"

namespace {

class XmlValues : public ::testing::Test {
 protected:
  // Writes one element per value, then reads them back.
  void SetUp() override {
    path_ = mvtest::MakeTempDir() + "/v.xml";
    reader_ = XMLParserCreate();
  }
  void TearDown() override { XMLParserRelease(reader_); }
  void** Load(void* writer) {
    const std::wstring w(path_.begin(), path_.end());
    EXPECT_EQ(XMLSave(writer, w.c_str()), 1);
    XMLMakerRelease(writer);
    EXPECT_EQ(XMLLoad(reader_, w.c_str()), 1);
    return XMLGetNode(reader_, nullptr, L"V", 0);
  }
  std::string path_;
  void* reader_ = nullptr;
};

TEST_F(XmlValues, NumbersAsTheFileCarriesThem) {
  void* w = XMLMakerCreate(1, nullptr);
  void** root = XMLAddNode(w, nullptr, L"V");
  const char* previous = setlocale(LC_ALL, nullptr);
  const std::string saved = previous ? previous : "C";
  setlocale(LC_ALL, "de_DE.UTF-8");  // a decimal comma where the machine has it
  XMLAddElementValue(w, root, L"d", 1.5);
  XMLAddElementValue(w, root, L"neg", -20);
  XMLAddElementValue(w, root, L"colour", 0xFF000000u);
  XMLAddElementValue(w, root, L"junk", L"abc");
  XMLAddElementValue(w, root, L"big", L"4294967295");
  XMLAddElementValue(w, root, L"long", L"123456789012345678901234567890");
  XMLAddElementValue(w, root, L"nan", L"nan");
  void** v = Load(w);
  double d = 0;
  EXPECT_EQ(XMLGetElementValue(reader_, v, L"d", &d), 1);
  setlocale(LC_ALL, saved.c_str());
  EXPECT_EQ(d, 1.5);
  std::wstring text;
  XMLGetElementText(reader_, v, L"d", text);
  EXPECT_EQ(text, L"1.500000");
  XMLGetElementText(reader_, v, L"colour", text);
  EXPECT_EQ(text, L"-16777216");

  struct Case {
    const wchar_t* name;
    int found;
    unsigned expected;
  };
  for (const Case& c : {Case{L"neg", 1, 4294967276u}, Case{L"colour", 1, 0xFF000000u},
                        Case{L"junk", 1, 77u}, Case{L"big", 1, 4294967295u},
                        Case{L"long", 1, 77u}, Case{L"missing", 0, 77u}}) {
    unsigned u = 77;
    EXPECT_EQ(XMLGetElementValue(reader_, v, c.name, &u), c.found);
    EXPECT_EQ(u, c.expected) << QString::fromWCharArray(c.name).toStdString();
  }
  d = 7;
  EXPECT_EQ(XMLGetElementValue(reader_, v, L"junk", &d), 1);
  EXPECT_EQ(d, 7);
  EXPECT_EQ(XMLGetElementValue(reader_, v, L"nan", &d), 1);
  EXPECT_TRUE(d != d);
}

TEST_F(XmlValues, Base64Records) {
  void* w = XMLMakerCreate(1, nullptr);
  void** root = XMLAddNode(w, nullptr, L"V");
  const uint8_t bytes[5] = {1, 2, 3, 4, 5};
  XMLAddElementValue(w, root, L"b", bytes, 5);
  XMLAddElementValue(w, root, L"bad", L"#!*");
  void** v = Load(w);
  std::wstring text;
  XMLGetElementText(reader_, v, L"b", text);
  EXPECT_EQ(text, L"AQIDBAU=");
  uint8_t out[8] = {9, 9, 9, 9, 9, 9, 9, 9};
  EXPECT_EQ(XMLGetElementValueHex(reader_, v, L"b", out, 3), 1);  // at most n bytes
  EXPECT_EQ(out[2], 3);
  EXPECT_EQ(out[3], 9);
  EXPECT_EQ(XMLGetElementValueHex(reader_, v, L"b", out, 8), 1);  // what the text holds
  EXPECT_EQ(out[4], 5);
  EXPECT_EQ(out[5], 9);
  EXPECT_EQ(XMLGetElementValueHex(reader_, v, L"bad", out, 8), 1);
  EXPECT_EQ(XMLGetElementValueHex(reader_, v, L"missing", out, 8), 0);
  std::vector<uint8_t> all;
  EXPECT_EQ(XMLGetElementBytes(reader_, v, L"b", 1000, all), 1);
  EXPECT_EQ(all.size(), 5u);
}

}  // namespace
