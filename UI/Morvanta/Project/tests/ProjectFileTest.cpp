/*
 * Saves a fully filled project with SaveToFile, loads it into a fresh CDvdData and compares the
 * two field by field. It then reads the saved XML with the outside tools xmllint and base64 to
 * check element paths and the byte layout of encoded records. Further tests edit the saved text to
 * show that broken blobs, impossible durations, a short rectangle list and bad canvas sizes load
 * with defaults. They also show that a malformed or missing file, or a failed save, leaves the
 * document and the old file as they were. Loading also sets the global g_UserParam, and the
 * fixture gives each test its own temporary directory.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "DvdData.h"
#include "PortUtils.h"
#include "TestFiles.h"
#include "XmlValues.h"

namespace {

// Goes through QString so that UTF-8 paths and XPath results become wide strings with their
// non-ASCII characters intact.
std::wstring W(const std::string& s) { return QString::fromStdString(s).toStdWString(); }

std::string ReadText(const std::string& path) {
  const std::vector<uint8_t> bytes = mvtest::ReadFile(path);
  return std::string(bytes.begin(), bytes.end());
}

// Replaces the text between the first `open` from `from` on and the `close`
// after it.
bool ReplaceBetween(std::string& text, const std::string& open, const std::string& close,
                    const std::string& with, size_t from = 0) {
  const size_t at = text.find(open, from);
  // Leaves the text unchanged and returns false when either marker is missing. The from argument
  // lets a caller skip ahead to a later element, such as the second TitleFile.
  if (at == std::string::npos) return false;
  const size_t start = at + open.size();
  const size_t end = text.find(close, start);
  if (end == std::string::npos) return false;
  text.replace(start, end - start, with);
  return true;
}

std::string Between(const std::string& text, const std::string& open, const std::string& close) {
  const size_t at = text.find(open);
  if (at == std::string::npos) return "";
  const size_t start = at + open.size();
  // With no closing marker, find gives npos and substr then keeps the rest of the text.
  return text.substr(start, text.find(close, start) - start);
}

std::string Base64Of(const std::vector<uint8_t>& bytes) {
  // Reserves four characters per full group of three bytes, plus 8 for the padded last group; for
  // 4 bytes that is 12, enough for the 8 characters needed. The buffer is then cut to the length
  // Base64Encode returns.
  std::string out(bytes.size() / 3 * 4 + 8, '\0');
  out.resize(size_t(Base64Encode(&out[0], bytes.data(), int(bytes.size()))));
  return out;
}

std::string XPath(const std::string& file, const std::string& expr) {
  int status = -1;
  // A nonzero xmllint status fails the test for that expression, and trailing line ends are
  // stripped so the result compares as a plain value.
  std::string out = mvtest::RunAndCapture({"xmllint", "--xpath", expr, file}, &status);
  EXPECT_EQ(status, 0) << expr;
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

// The bytes `base64 -d` makes of a text.
std::vector<uint8_t> Base64Decoded(const std::string& dir, const std::string& text) {
  // The text goes to a file with a newline, is decoded into another file and is read back as
  // bytes.
  const std::string in = dir + "/b64.txt", out = dir + "/b64.bin";
  EXPECT_TRUE(mvtest::WriteFile(in, text + "\n"));
  EXPECT_EQ(mvtest::RunProgram({"base64", "-d", in}, out), 0);
  return mvtest::ReadFile(out);
}

// The prefix and the extension take 11 characters, so the whole path is 600 characters long.
const std::wstring kLongPath = L"/media/" + std::wstring(600 - 11, L'p') + L".vob";
// The paths hold an ampersand, a less-than sign, non-ASCII letters and great length, all of which
// must survive the XML.
const std::wstring kPaths[3] = {L"/media/a & b.vob", L"/media/x<y \u00e9t\u00e9.mpg", kLongPath};
// This name is 70 characters, more than the 63 a title set name keeps after loading.
const QString kLongName = QString(70, QChar('N'));

QImage Watermark() {
  // Builds an 8 by 8 picture whose pixels each get a different red and green from their position,
  // with alpha 200, so any reordering or loss shows in the comparison.
  QImage image(8, 8, QImage::Format_ARGB32);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) image.setPixel(x, y, qRgba(x * 30, y * 30, 100, 200));
  return image;
}

// The project of the round trip.
void Fill(CDvdData& doc) {
  doc.SetVideoParam(1, 3);
  // The bitrates set here come back through g_UserParam after loading.
  CDvdData::SetEncodeParam(6000000, 224000);
  doc.SetStartMovie(L"/media/start.vob");
  doc.SetDefautGroundAudio(L"/media/music.mp3");
  // Titles 0 and 1 go into title set 0 and title 2 into set 1, giving the two title sets checked
  // after loading; their durations are 12.5, 13.5 and 14.5.
  for (int i = 0; i < 3; ++i) {
    TitleDescriptor d;
    d.ConvInfo.nProgram = i;
    d.ConvInfo.dDuration = 12.5 + i;
    d.ConvInfo.nStreamId = 1;
    d.ConvInfo.nSubpicId = 2;
    d.ConvInfo.nRefWidth = 720;
    d.ConvInfo.nRefHeight = 576;
    doc.AddTitleToTitleset(i == 2 ? 1 : 0, doc.AddTitle(kPaths[i].c_str(), &d));
  }
  // Title 0 carries an image watermark and every edit field, while title 1 below carries a text
  // watermark with a font and colour.
  VideoProcessInfo& e = doc.GetTitle(0)->EditInfo;
  e.nBrightness = -20;
  e.nSaturation = 30;
  e.nConstract = -100;
  e.nFilter = 32;
  e.nDeinterlacing = 3;
  e.nZoom = 5;
  e.nVolume = 150;
  e.bEfffectApplyAll = true;
  e.rtCrop = tagRECT{8, 16, 704, 560};
  e.dTrimBegin = 1.5;
  e.dTrimEnd = 3.25;
  e.bWatermark = true;
  e.imgWatermark = Watermark();
  e.strImagePath = QStringLiteral("/media/logo \u00e9.png");
  e.nOpacity = 60;
  e.nVerPos = 10;
  e.nHorPos = 20;
  e.nImgWidth = 8;
  e.nImgHeight = 8;
  e.rcActiveRel = QRectF(0.25, 0.5, 0.125, 0.0625);
  VideoProcessInfo& t = doc.GetTitle(1)->EditInfo;
  t.bWatermark = true;
  t.bImageWatermark = false;
  t.bWatermarkApplyAll = true;
  t.strWaterText = QStringLiteral("Caf\u00e9 & <friends>");
  t.fontWaterText = QFont(QStringLiteral("DejaVu Sans"), 24);
  t.fontWaterText.setItalic(true);
  t.clrWaterText = QColor(10, 20, 30, 40);

  doc.GetTitleset(0)->Name = kLongName;
  doc.GetTitleset(0)->TitlesetID = 7;
  doc.GetTitleset(1)->Name = QStringLiteral("Second \u00e9");
  doc.GetTitleset(1)->TitlesetID = 9;
  doc.GetTitleset(0)->AutoValidateAllPrograms();

  doc.EnableMainMenu(1);
  CMainMenuItem* menu = doc.GetMainMenu();
  menu->SetTitlesAsChildren(1);
  menu->SetProgramCountPerPage(2);
  // With titles as children and two entries per page, page 0 holds two of the three titles, so
  // vecRects[1] exists.
  menu->ResetMenuPage(720, 576);
  MENUPAGE_ITEM* page = menu->GetPage(0);
  page->argbStill = 0xFF000000;
  page->strGroundImg = L"/tmp/page0.png";
  page->strMenuFile = L"/out/menu0.mpg";
  page->nIndex = 3;
  page->bExist = 1;
  // Negative values such as this -2 and the rectangle's -5 must come back unchanged.
  page->nCorresItem = -2;
  page->vecRects[1] = tagRECT{-5, 6, 700, 500};
  page->vecImage[0] = Watermark();
  menu->nId = 4;
  menu->bInUse = 1;
  doc.m_nMaxFramePerPage = 6;
}

// Compares the raw bytes of the two rectangles.
bool SameRect(const tagRECT& a, const tagRECT& b) { return !memcmp(&a, &b, sizeof a); }

void ExpectSameEdit(const VideoProcessInfo& a, const VideoProcessInfo& b) {
  EXPECT_TRUE(SameRect(a.rtCrop, b.rtCrop));
  EXPECT_EQ(a.nZoom, b.nZoom);
  EXPECT_EQ(a.nVolume, b.nVolume);
  EXPECT_EQ(a.nBrightness, b.nBrightness);
  EXPECT_EQ(a.nSaturation, b.nSaturation);
  EXPECT_EQ(a.nConstract, b.nConstract);
  EXPECT_EQ(a.nFilter, b.nFilter);
  EXPECT_EQ(a.nDeinterlacing, b.nDeinterlacing);
  EXPECT_EQ(a.bEfffectApplyAll, b.bEfffectApplyAll);
  EXPECT_EQ(a.dTrimBegin, b.dTrimBegin);
  EXPECT_EQ(a.dTrimEnd, b.dTrimEnd);
  EXPECT_EQ(a.bWatermark, b.bWatermark);
  EXPECT_EQ(a.imgWatermark.isNull(), b.imgWatermark.isNull());
  if (!a.imgWatermark.isNull()) {
    // The loaded picture may come back in another pixel format, so it is converted to the saved
    // picture's format before comparing.
    EXPECT_EQ(a.imgWatermark, b.imgWatermark.convertToFormat(a.imgWatermark.format()));
  }
  EXPECT_EQ(a.bImageWatermark, b.bImageWatermark);
  EXPECT_EQ(a.strImagePath, b.strImagePath);
  EXPECT_EQ(a.nOpacity, b.nOpacity);
  EXPECT_EQ(a.nVerPos, b.nVerPos);
  EXPECT_EQ(a.nHorPos, b.nHorPos);
  EXPECT_EQ(a.nImgWidth, b.nImgWidth);
  EXPECT_EQ(a.nImgHeight, b.nImgHeight);
  EXPECT_EQ(a.rcActiveRel, b.rcActiveRel);
  EXPECT_EQ(a.bWatermarkApplyAll, b.bWatermarkApplyAll);
  EXPECT_EQ(a.strWaterText, b.strWaterText);
  // Fonts are compared only by family, point size, bold and italic.
  EXPECT_EQ(a.fontWaterText.family(), b.fontWaterText.family());
  EXPECT_EQ(a.fontWaterText.pointSize(), b.fontWaterText.pointSize());
  EXPECT_EQ(a.fontWaterText.bold(), b.fontWaterText.bold());
  EXPECT_EQ(a.fontWaterText.italic(), b.fontWaterText.italic());
  EXPECT_EQ(a.clrWaterText, b.clrWaterText);
}

// Here a is the saved menu and b the loaded one, and argbNormal of a loaded page must be 0
// whatever was saved.
void ExpectSameMenu(const CMenuItem& a, const CMenuItem& b) {
  EXPECT_EQ(a.bInUse, b.bInUse);
  EXPECT_EQ(a.nId, b.nId);
  EXPECT_EQ(a.m_nProgramCountPerPage, b.m_nProgramCountPerPage);
  EXPECT_EQ(a.m_nWidth, b.m_nWidth);
  EXPECT_EQ(a.m_nHeight, b.m_nHeight);
  ASSERT_EQ(a.m_vecPages.size(), b.m_vecPages.size());
  for (size_t p = 0; p < a.m_vecPages.size(); ++p) {
    SCOPED_TRACE("page " + std::to_string(p));
    const MENUPAGE_ITEM& x = a.m_vecPages[p];
    const MENUPAGE_ITEM& y = b.m_vecPages[p];
    EXPECT_EQ(x.strGroundImg, y.strGroundImg);
    EXPECT_EQ(x.strGroundAudio, y.strGroundAudio);
    EXPECT_EQ(x.strMenuFile, y.strMenuFile);
    EXPECT_EQ(x.nIndex, y.nIndex);
    EXPECT_EQ(x.bExist, y.bExist);
    EXPECT_EQ(x.nCorresItem, y.nCorresItem);
    EXPECT_EQ(x.argbStill, y.argbStill);
    EXPECT_EQ(x.argbSelect, y.argbSelect);
    EXPECT_EQ(x.argbHighlight, y.argbHighlight);
    EXPECT_EQ(y.argbNormal, 0u);
    EXPECT_EQ(x.vecSlides, y.vecSlides);
    ASSERT_EQ(x.vecRects.size(), y.vecRects.size());
    for (size_t i = 0; i < x.vecRects.size(); ++i) EXPECT_TRUE(SameRect(x.vecRects[i], y.vecRects[i]));
    ASSERT_EQ(x.vecBtns.size(), y.vecBtns.size());
    for (size_t i = 0; i < x.vecBtns.size(); ++i) {
      EXPECT_EQ(x.vecBtns[i].type, y.vecBtns[i].type);
      EXPECT_TRUE(SameRect(x.vecBtns[i].rc, y.vecBtns[i].rc));
    }
    // pictures are not restored, but there is one slot per entry
    ASSERT_EQ(y.vecImage.size(), y.vecSlides.size());
    for (const QImage& image : y.vecImage) EXPECT_TRUE(image.isNull());
    EXPECT_EQ(y.vecFrameImages.size(), y.vecSlides.size());
  }
}

class ProjectFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fresh directory per test keeps the saved files of one test out of the next.
    dir_ = mvtest::MakeTempDir();
    path_ = dir_ + "/project.mvproj";
  }
  std::wstring WPath() const { return W(path_); }
  // Saves the round-trip project and returns its text.
  std::string SaveSample() {
    CDvdData doc;
    Fill(doc);
    EXPECT_EQ(doc.SaveToFile(WPath().c_str()), 1);
    return ReadText(path_);
  }
  void LoadText(const std::string& text, CDvdData& doc) {
    ASSERT_TRUE(mvtest::WriteFile(path_, text));
    ASSERT_EQ(doc.LoadFromFile(WPath().c_str()), 1);
  }
  std::string dir_, path_;
};

TEST_F(ProjectFile, RoundTrip) {
  CDvdData saved;
  Fill(saved);
  // The globals are copied after Fill and before saving, so loading must bring back the same
  // default audio and start movie.
  const GLOBALUSER_PARAMETER savedGlobals = g_UserParam;
  ASSERT_EQ(saved.SaveToFile(WPath().c_str()), 1);

  CDvdData loaded;
  ASSERT_EQ(loaded.LoadFromFile(WPath().c_str()), 1);
  EXPECT_EQ(g_UserParam.strDefautGroundAudio, savedGlobals.strDefautGroundAudio);
  EXPECT_EQ(g_UserParam.strStartMovie, savedGlobals.strStartMovie);
  // The video parameters 1 and 3 set in Fill come back as a 720 by 576 canvas with norm 1 and
  // aspect 3.
  EXPECT_EQ(g_UserParam.nWidth, 720);
  EXPECT_EQ(g_UserParam.nHeight, 576);
  EXPECT_EQ(g_UserParam.nNorm, 1);
  EXPECT_EQ(g_UserParam.nAspect, 3);
  EXPECT_EQ(g_UserParam.nVideonBitrate, 6000000);
  EXPECT_EQ(g_UserParam.nAudioBitrate, 224000);
  EXPECT_EQ(loaded.m_bEnableMain, 1u);
  EXPECT_EQ(loaded.m_strStartMovie, L"/media/start.vob");
  EXPECT_EQ(loaded.m_nWidth, 720);
  EXPECT_EQ(loaded.m_nHeight, 576);
  EXPECT_EQ(loaded.m_nNorm, 1);
  EXPECT_EQ(loaded.m_nAspect, 3);
  EXPECT_EQ(loaded.m_nMaxFramePerPage, 6);

  ASSERT_EQ(loaded.m_vecTitles.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE("title " + std::to_string(i));
    const TITLE_ITEM& a = saved.m_vecTitles[i];
    const TITLE_ITEM& b = loaded.m_vecTitles[i];
    EXPECT_EQ(b.strFileName, kPaths[i]);
    EXPECT_EQ(b.nIndex, int(i));
    EXPECT_EQ(b.bInUse, 1);
    EXPECT_EQ(0, memcmp(&a.ConvInfo.nProgram, &b.ConvInfo.nProgram, 4));
    EXPECT_EQ(a.ConvInfo.dDuration, b.ConvInfo.dDuration);
    EXPECT_EQ(a.ConvInfo.nStreamId, b.ConvInfo.nStreamId);
    EXPECT_EQ(a.ConvInfo.nSubpicId, b.ConvInfo.nSubpicId);
    EXPECT_EQ(a.ConvInfo.nRefWidth, b.ConvInfo.nRefWidth);
    EXPECT_EQ(a.ConvInfo.nRefHeight, b.ConvInfo.nRefHeight);
    ExpectSameEdit(a.EditInfo, b.EditInfo);
  }
  ASSERT_EQ(loaded.m_vecTitlesets.size(), 2u);
  // The 70-character name is cut to its first 63 characters.
  EXPECT_EQ(loaded.GetTitleset(0)->Name, kLongName.left(63));
  EXPECT_EQ(loaded.GetTitleset(1)->Name, QStringLiteral("Second \u00e9"));
  for (int s = 0; s < 2; ++s) {
    SCOPED_TRACE("title set " + std::to_string(s));
    EXPECT_EQ(loaded.GetTitleset(s)->TitlesetID, saved.GetTitleset(s)->TitlesetID);
    EXPECT_EQ(loaded.GetTitleset(s)->m_bEnableMainMenu, 1);
    // Each loaded title set points at the loaded document's own title list.
    EXPECT_EQ(loaded.GetTitleset(s)->m_pTitles, &loaded.m_vecTitles);
    ExpectSameMenu(*saved.GetTitleset(s), *loaded.GetTitleset(s));
  }
  ASSERT_NE(loaded.GetMainMenu(), nullptr);
  EXPECT_EQ(loaded.GetMainMenu()->m_bTitlesAsChildren, 1);
  ExpectSameMenu(*saved.GetMainMenu(), *loaded.GetMainMenu());
  EXPECT_EQ(loaded.GetMainMenu()->GetPage(0)->argbStill, 0xFF000000u);
  EXPECT_EQ(loaded.GetMainMenu()->GetPage(0)->argbSelect, 0x7D0A9143u);
}

TEST_F(ProjectFile, ReadByOutsideTools) {
  ASSERT_TRUE(mvtest::HaveProgram("xmllint")) << "libxml2-utils is a test package";
  SaveSample();
  // The saved file must be well-formed XML, and each title path is then read back through XPath
  // with its escaped characters.
  EXPECT_EQ(mvtest::RunProgram({"xmllint", "--noout", path_}), 0);
  for (int i = 0; i < 3; ++i) {
    const std::string expr = "string(/DvdData_entries/m_vecTitles/TitleFile[" + std::to_string(i + 1) +
                             "]/strFileName)";
    EXPECT_EQ(W(XPath(path_, expr)), kPaths[i]);
  }
  const std::string page = "/DvdData_entries/MainMenu/PageList/Page[1]/Paramters/";
  // argbStill is written as a signed 32-bit decimal, so the 0xFF000000 set in Fill reads as
  // -16777216.
  EXPECT_EQ(XPath(path_, "string(" + page + "argbStill)"), "-16777216");
  EXPECT_EQ(XPath(path_, "string(" + page + "argbSelect)"), "2097844547");
  EXPECT_EQ(XPath(path_, "string(" + page + "nCorresItem)"), "-2");
  EXPECT_EQ(XPath(path_, "string(//TitleFile[1]/VideoProcessInfo/Paramters/nBrightness)"), "-20");

  const std::vector<uint8_t> conv =
      Base64Decoded(dir_, XPath(path_, "string(//TitleFile[1]/DVDMEDIAFILE_CONV_INFO)"));
  // The record is 36 little-endian bytes, with the duration as a double at offset 12 and the
  // reference width at offset 28.
  ASSERT_EQ(conv.size(), 36u);
  EXPECT_EQ(GetLEDouble(conv.data() + 12), 12.5);
  EXPECT_EQ(GetLE32(conv.data() + 28), 720u);
  const std::vector<uint8_t> button = Base64Decoded(
      dir_, XPath(path_, "string(/DvdData_entries/MainMenu/PageList/Page[1]/vecBtns/Button[1]/BUTTON_ITEM)"));
  // The button record is 20 bytes long and begins with the button type.
  ASSERT_EQ(button.size(), 20u);
  EXPECT_EQ(GetLE32(button.data()), unsigned(BTN_PLAY));
  const std::vector<uint8_t> crop =
      Base64Decoded(dir_, XPath(path_, "string(//TitleFile[1]/VideoProcessInfo/Paramters/rtCrop)"));
  ASSERT_EQ(crop.size(), 16u);
  // The crop rectangle is 16 bytes, and offset 8 holds its right edge, 704.
  EXPECT_EQ(GetLE32(crop.data() + 8), 704u);
  const std::vector<uint8_t> blob =
      Base64Decoded(dir_, XPath(path_, "string(//TitleFile[1]/VideoProcessInfo/Paramters/data)"));
  ASSERT_GE(blob.size(), 16u);
  // The count element gives the byte length of the decoded data blob.
  EXPECT_EQ(std::to_string(blob.size()),
            XPath(path_, "string(//TitleFile[1]/VideoProcessInfo/Paramters/count)"));
  const uint8_t trims[16] = {0x3F, 0xF8, 0, 0, 0, 0, 0, 0, 0x40, 0x0A, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(0, memcmp(blob.data(), trims, 16));
}

TEST_F(ProjectFile, DamagedFilesLoadWithDefaults) {
  // Each case below edits only the first count and data elements, which belong to title 0.
  const std::string good = SaveSample();
  const VideoProcessInfo defaults;
  const std::string shortData = Base64Of({1, 2, 3});
  const std::string realBlob = Between(good, "<data>", "</data>");
  // Takes half the blob, rounded down to whole four-character groups so the text is still valid
  // base64; 100 characters would give 48.
  const std::string truncatedBlob = realBlob.substr(0, realBlob.size() / 2 / 4 * 4);

  struct BlobCase {
    const char* what;
    std::string count;  // empty: the element removed
    std::string data;
  };
  const BlobCase blobs[] = {{"huge count, short data", "4294967295", shortData},
                            {"truncated blob", Between(good, "<count>", "</count>"), truncatedBlob},
                            {"no count", "", realBlob},
                            {"no data", "500", ""}};
  for (const BlobCase& c : blobs) {
    SCOPED_TRACE(c.what);
    std::string text = good;
    if (c.count.empty()) {
      const size_t at = text.find("<count>");
      // Eight is the length of the closing count tag.
      text.erase(at, text.find("</count>") + 8 - at);
    } else {
      ASSERT_TRUE(ReplaceBetween(text, "<count>", "</count>", c.count));
    }
    ASSERT_TRUE(ReplaceBetween(text, "<data>", "</data>", c.data));
    CDvdData doc;
    LoadText(text, doc);
    ASSERT_EQ(doc.m_vecTitles.size(), 3u);
    const VideoProcessInfo& e = doc.GetTitle(0)->EditInfo;
    EXPECT_EQ(e.nBrightness, -20);  // the integers are read all the same
    // The blob fields fall back to defaults, while title 1's text watermark, in its own blob, is
    // untouched.
    EXPECT_EQ(e.dTrimBegin, 0);
    EXPECT_EQ(e.dTrimEnd, 0);
    EXPECT_FALSE(e.bWatermark);
    EXPECT_TRUE(e.imgWatermark.isNull());
    EXPECT_TRUE(e.bImageWatermark);
    EXPECT_EQ(e.fontWaterText.family(), defaults.fontWaterText.family());
    EXPECT_EQ(e.clrWaterText, defaults.clrWaterText);
    EXPECT_EQ(e.rcActiveRel, QRectF());
    EXPECT_EQ(doc.GetTitle(1)->EditInfo.strWaterText, QStringLiteral("Caf\u00e9 & <friends>"));
  }

  // Each impossible duration in title 0's record is read as 0 while its width of 640 is kept.
  // Title 1's record is replaced with AAAA, and title 2 keeps 14.5.
  for (double bad : {std::numeric_limits<double>::quiet_NaN(), -std::numeric_limits<double>::infinity(),
                     -1.0, std::numeric_limits<double>::infinity()}) {
    SCOPED_TRACE(bad);
    std::vector<uint8_t> conv(36, 0);
    PutLEDouble(conv.data() + 12, bad);
    PutLE32(conv.data() + 28, 640);
    std::string text = good;
    ASSERT_TRUE(ReplaceBetween(text, "<DVDMEDIAFILE_CONV_INFO>", "</DVDMEDIAFILE_CONV_INFO>", Base64Of(conv)));
    // The from argument points at the second TitleFile, so the second conversion record is the one
    // replaced.
    ASSERT_TRUE(ReplaceBetween(text, "<DVDMEDIAFILE_CONV_INFO>", "</DVDMEDIAFILE_CONV_INFO>", "AAAA",
                               text.find("<TitleFile>", text.find("<TitleFile>") + 1)));
    CDvdData doc;
    LoadText(text, doc);
    EXPECT_EQ(doc.GetTitle(0)->ConvInfo.dDuration, 0);
    EXPECT_EQ(doc.GetTitle(0)->ConvInfo.nRefWidth, 640);
    EXPECT_EQ(doc.GetTitle(1)->ConvInfo.dDuration, 0);  // three bytes of a record
    EXPECT_EQ(doc.GetTitle(2)->ConvInfo.dDuration, 14.5);
    // The target size stays non-negative with such durations.
    EXPECT_GE(doc.CalculateTargetSize(), 0);
  }

  {
    SCOPED_TRACE("a page of two entries and one rectangle");
    std::string text = good;
    const size_t rects = text.find("<vecRects>", text.find("<MainMenu>"));
    // The second FrameRect after the main menu's vecRects is removed, leaving two entries with one
    // rectangle.
    const size_t second = text.find("<FrameRect>", text.find("<FrameRect>", rects) + 1);
    // Twelve is the length of the closing FrameRect tag.
    text.erase(second, text.find("</FrameRect>", second) + 12 - second);
    CDvdData doc;
    LoadText(text, doc);
    const MENUPAGE_ITEM& page = *doc.GetMainMenu()->GetPage(0);
    ASSERT_EQ(page.vecSlides.size(), 2u);
    ASSERT_EQ(page.vecRects.size(), 2u);
    // The missing rectangle is padded as all zero, and an unforced layout then fills it in.
    EXPECT_TRUE(SameRect(page.vecRects[1], tagRECT{0, 0, 0, 0}));
    EXPECT_EQ(page.vecImage.size(), 2u);
    EXPECT_EQ(page.vecFrameImages.size(), 2u);
    EXPECT_EQ(doc.GetMainMenu()->AutoLayoutPage(0, 0), 1);
    EXPECT_FALSE(SameRect(doc.GetMainMenu()->GetPage(0)->vecRects[1], tagRECT{0, 0, 0, 0}));
  }

  {
    SCOPED_TRACE("a canvas of another size");
    std::string text = good;
    // A width of 100000, a global height of -1 and a main menu height of 0 all fall back to a 720
    // by 576 canvas.
    ASSERT_TRUE(ReplaceBetween(text, "<m_nWidth>", "</m_nWidth>", "100000"));
    ASSERT_TRUE(ReplaceBetween(text, "<gParm_nHeight>", "</gParm_nHeight>", "-1"));
    ASSERT_TRUE(ReplaceBetween(text, "<m_nHeight>", "</m_nHeight>", "0", text.find("<MainMenu>")));
    CDvdData doc;
    LoadText(text, doc);
    EXPECT_EQ(doc.m_nWidth, 720);
    EXPECT_EQ(doc.m_nHeight, 576);  // the norm is PAL
    EXPECT_EQ(g_UserParam.nWidth, 720);
    EXPECT_EQ(g_UserParam.nHeight, 576);
    EXPECT_EQ(doc.GetMainMenu()->m_nWidth, 720);
    EXPECT_EQ(doc.GetMainMenu()->m_nHeight, 576);
  }
}

TEST_F(ProjectFile, MalformedAndMissingFilesChangeNothing) {
  std::string text = SaveSample();
  // Half a file is not well-formed, so the load must fail.
  text.resize(text.size() / 2);
  ASSERT_TRUE(mvtest::WriteFile(path_, text));
  CDvdData doc;
  doc.AddTitle(L"/kept.vob", nullptr);
  doc.SetVideoParam(1, 2);
  // Both the malformed and the missing file return 0 and leave the title and the 576 height from
  // SetVideoParam in place.
  EXPECT_EQ(doc.LoadFromFile(WPath().c_str()), 0);
  EXPECT_EQ(doc.LoadFromFile(W(dir_ + "/none.mvproj").c_str()), 0);
  ASSERT_EQ(doc.m_vecTitles.size(), 1u);
  EXPECT_EQ(doc.GetTitle(0)->strFileName, L"/kept.vob");
  EXPECT_EQ(doc.m_nHeight, 576);
}

TEST_F(ProjectFile, FailedSavesKeepTheOldFile) {
  const std::string old = SaveSample();
  CDvdData doc;
  Fill(doc);
  doc.GetTitle(0)->strFileName = L"/changed.vob";
  // A folder that does not exist makes the save fail.
  EXPECT_EQ(doc.SaveToFile(W(dir_ + "/gone/p.mvproj").c_str()), 0);

  // a file size limit makes writes fail as a full disk would, also for root
  signal(SIGXFSZ, SIG_IGN);
  // SIGXFSZ is ignored so that going over the limit gives a write error instead of ending the
  // process.
  rlimit saved;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  rlimit small = saved;
  small.rlim_cur = 256;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const int result = doc.SaveToFile(WPath().c_str());
  // The limit is restored before any check so that a failed expectation cannot leave it in force.
  setrlimit(RLIMIT_FSIZE, &saved);
  EXPECT_EQ(result, 0);
  // The old file's text must survive byte for byte.
  EXPECT_EQ(ReadText(path_), old);
}

}  // namespace
