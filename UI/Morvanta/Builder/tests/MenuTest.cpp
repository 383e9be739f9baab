// Menu pages made into DVD menu clips: the sub-picture layers and their
// description, the finished clip by ffprobe and ffmpeg, music, background,
// thumbnails in motion, and the menu step of a build with its failures.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QSet>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>

#include "BuildTestSupport.h"
#include "DvdBuilder.h"
#include "DvdMenu.h"
#include "EngineTestSupport.h"
#include "GuiTestSupport.h"
#include "Xml/XMLParse.h"

using namespace convtest;

namespace {

using buildtest::Event;

tagRECT Rect(int l, int t, int r, int b) { return tagRECT{l, t, r, b}; }

// A page as the designer leaves it: entries with rectangles, Play and Next.
MENUDATA_PARAM Page(int entries, const std::wstring& picture = L"") {
  MENUDATA_PARAM page;
  page.strGroundImg = picture;
  const tagRECT rects[] = {Rect(60, 80, 260, 230), Rect(300, 81, 500, 231), Rect(60, 260, 260, 411)};
  for (int i = 0; i < entries; ++i) {
    page.vecSlides.push_back(i);
    page.vecRects.push_back(rects[i % 3]);
    page.vecImage.emplace_back();
    page.vecFrameImages.emplace_back();
  }
  page.vecBtns.push_back(BUTTON_ITEM{BTN_PLAY, Rect(300, 420, 400, 461)});
  page.vecBtns.push_back(BUTTON_ITEM{BTN_NEXT, Rect(560, 420, 660, 460)});
  return page;
}

struct Rendered {
  int result = -1;
  std::string dir;  // the build folder, ending with "/"
  MENUDATA_PARAM page;
  std::string out, src;
};

double Rate(bool pal) { return pal ? 25.0 : 30000.0 / 1001.0; }

// ffmpeg's decode of the picture at t seconds as RGB rows.
QImage FrameAt(const std::string& path, double t) {
  const std::string png = path + "." + std::to_string(int(t * 1000)) + ".png";
  mvtest::RunProgram({"ffmpeg", "-v", "error", "-y", "-ss", std::to_string(t), "-i", path, "-frames:v", "1",
                      "-pix_fmt", "rgb24", png});
  return QImage(QString::fromStdString(png)).convertToFormat(QImage::Format_RGB32);
}

bool NearRgb(QRgb c, int r, int g, int b, int tol = 8) {
  return std::abs(qRed(c) - r) <= tol && std::abs(qGreen(c) - g) <= tol && std::abs(qBlue(c) - b) <= tol;
}

class Menu : public EngineFixture {
 protected:
  void SetUp() override {
    mvgui::App();
    EngineFixture::SetUp();
  }

  // Renders the page in a build folder of its own.
  Rendered Render(const MENUDATA_PARAM& page, bool pal = true) {
    Rendered r;
    r.dir = mvtest::MakeTempDir("menu") + "/";
    r.page = page;
    CDvdData doc;  // sets the norm of the encode settings
    doc.SetVideoParam(pal ? 1 : 2, 2);
    doc.SetEncodeParam(4000000, 192000);
    CDvdMenu::m_bAbort = false;
    CDvdMenu menu;
    menu.Init(720, pal ? 576 : 480);
    menu.SetTempDir(mvtest::WidePath(r.dir).c_str());
    r.result = menu.MakeMenu(&r.page);
    r.out = QString::fromStdWString(menu.OutMpg()).toStdString();
    r.src = QString::fromStdWString(menu.SrcMpg()).toStdString();
    return r;
  }
};


// A solid picture made by ffmpeg.
std::string SolidPng(const std::string& dir, const char* colour) {
  const std::string path = dir + "/ground.png";
  mvtest::RunProgram({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", std::string("color=c=") + colour + ":s=320x240",
                      "-frames:v", "1", path});
  return path;
}

// Mean absolute difference of the two pictures over the rectangle.
double MeanDiff(const QImage& a, const QImage& b, const tagRECT& r) {
  double sum = 0;
  int n = 0;
  for (int y = r.top + 4; y < r.bottom - 4; y += 2)
    for (int x = r.left + 4; x < r.right - 4; x += 2) {
      const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
      sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
      ++n;
    }
  return n ? sum / n : 0;
}

bool Inside(const std::vector<tagRECT>& rects, int x, int y) {
  for (const tagRECT& r : rects)
    if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return true;
  return false;
}

std::vector<tagRECT> AllRects(const MENUDATA_PARAM& page) {
  std::vector<tagRECT> rects = page.vecRects;
  for (const BUTTON_ITEM& b : page.vecBtns) rects.push_back(b.rc);
  return rects;
}

// spumux run again by hand over the page's clip and description: what it
// printed on standard error.
std::string SpumuxMessages(const Rendered& r) {
  QProcess p;
  p.setStandardInputFile(QString::fromStdString(r.src));
  p.setStandardOutputFile(QString::fromStdString(r.dir + "again.mpg"));
  p.start("spumux", {QString::fromStdString(r.dir + "menupara.xml")});
  p.waitForFinished(60000);
  return p.readAllStandardError().toStdString();
}

// The frequency of a tone from the zero crossings of a stretch of the clip.
double ToneAt(const std::string& path, double from, double seconds) {
  const std::string raw = mvtest::RunAndCapture({"ffmpeg", "-v", "error", "-ss", std::to_string(from), "-t",
                                                 std::to_string(seconds), "-i", path, "-map", "0:a:0", "-ac", "1",
                                                 "-ar", "48000", "-f", "s16le", "-"});
  const auto* s = reinterpret_cast<const int16_t*>(raw.data());
  const size_t n = raw.size() / 2;
  int crossings = 0;
  for (size_t i = 1; i < n; ++i)
    if ((s[i - 1] < 0) != (s[i] < 0)) ++crossings;
  return n ? crossings / 2.0 / (double(n) / 48000.0) : 0;
}

// The three layers: a few colours, all inside the buttons; white text on
// the plain dark blue background, the page's colours on a picture.
void ExpectLayers(const Rendered& r, bool picture, int height) {
  const std::vector<tagRECT> rects = AllRects(r.page);
  for (const char* name : {"still.png", "select.png", "high.png"}) {
    SCOPED_TRACE(name);
    const QImage layer = QImage(QString::fromStdString(r.dir + name)).convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(layer.size(), QSize(720, height));
    QSet<QRgb> colours;
    int outside = 0, opaque = 0;
    for (int y = 0; y < layer.height(); ++y)
      for (int x = 0; x < layer.width(); ++x) {
        const QRgb p = layer.pixel(x, y);
        colours.insert(p);
        if (qAlpha(p) != 0) {
          ++opaque;
          if (!Inside(rects, x, y)) ++outside;
        }
      }
    EXPECT_LE(colours.size(), 4);
    EXPECT_GE(colours.size(), 2);
    EXPECT_GT(opaque, 0);
    EXPECT_EQ(outside, 0);
  }
  const QImage still = QImage(QString::fromStdString(r.dir + "still.png")).convertToFormat(QImage::Format_ARGB32);
  const tagRECT play = r.page.vecBtns[0].rc;
  bool white = false, coloured = false;
  for (int y = play.top; y < play.bottom; ++y)
    for (int x = play.left; x < play.right; ++x) {
      white = white || still.pixel(x, y) == 0xFFFFFFFFu;
      coloured = coloured || still.pixel(x, y) == r.page.argbStill;
    }
  EXPECT_EQ(white, !picture);
  EXPECT_EQ(coloured, picture);
  EXPECT_EQ(still.pixel(100, 100), r.page.argbStill);
}

// menupara.xml: valid, one named button per rectangle with even rows, the
// same list as the page keeps; spumux takes it without a complaint.
void ExpectDescription(const Rendered& r) {
  const std::string xml = r.dir + "menupara.xml";
  int status = -1;
  mvtest::RunAndCaptureAll({"xmllint", "--noout", xml}, &status);
  EXPECT_EQ(status, 0);
  XMLParse parse;
  parse.Load(mvtest::WidePath(xml).c_str());
  void** spu = parse.GetNode(parse.GetNode(parse.GetNode(nullptr, L"subpictures", 0), L"stream", 0), L"spu", 0);
  ASSERT_NE(spu, nullptr);
  std::vector<std::wstring> names;
  for (int i = 0; i < parse.GetAttributeCount(spu); ++i) {
    std::wstring n, v;
    parse.GetAttributeValue(spu, i, n, v);
    names.push_back(n);
  }
  EXPECT_EQ(names, (std::vector<std::wstring>{L"start", L"image", L"highlight", L"select", L"force"}));
  std::vector<void**> buttons;
  parse.GetNamedNodes(spu, L"button", buttons);
  // Three entries with rectangles, Play and Next.
  ASSERT_EQ(buttons.size(), 5u);
  ASSERT_EQ(r.page.vecSpuButtons.size(), buttons.size());
  for (size_t i = 0; i < buttons.size(); ++i) {
    SCOPED_TRACE(i);
    const SPU_BUTTON& b = r.page.vecSpuButtons[i];
    std::wstring name, x0, y0, x1, y1;
    parse.GetAttributeValue(buttons[i], L"name", name);
    parse.GetAttributeValue(buttons[i], L"x0", x0);
    parse.GetAttributeValue(buttons[i], L"y0", y0);
    parse.GetAttributeValue(buttons[i], L"x1", x1);
    parse.GetAttributeValue(buttons[i], L"y1", y1);
    EXPECT_EQ(name, L"b" + std::to_wstring(i + 1));
    EXPECT_EQ(b.strName, name);
    EXPECT_EQ(std::stoi(y0) % 2, 0);
    EXPECT_EQ(std::stoi(y1) % 2, 0);
    EXPECT_EQ(std::stoi(x0), b.rc.left);
    EXPECT_EQ(std::stoi(y0), b.rc.top);
    EXPECT_EQ(std::stoi(x1), b.rc.right);
    EXPECT_EQ(std::stoi(y1), b.rc.bottom);
    const tagRECT from = i < 3 ? r.page.vecRects[i] : r.page.vecBtns[i - 3].rc;
    EXPECT_EQ(b.nEntry, i < 3 ? int(i) : -1);
    EXPECT_EQ(b.nBtnType, i < 3 ? 0 : r.page.vecBtns[i - 3].type);
    EXPECT_EQ(b.rc.left, from.left);
    EXPECT_EQ(b.rc.right, from.right);
    EXPECT_LE(b.rc.top, from.top);
    EXPECT_GE(b.rc.bottom, from.bottom);
    EXPECT_LE(b.rc.bottom - from.bottom, 1);
  }
  const std::string messages = SpumuxMessages(r);
  EXPECT_EQ(messages.find("ERR"), std::string::npos) << messages;
  EXPECT_EQ(messages.find("WARN"), std::string::npos) << messages;
}

// The middle of the page: the plain dark blue or the picture's colour.
void ExpectBackground(const Rendered& r, bool picture) {
  const QImage f = FrameAt(r.out, 1.0);
  ASSERT_FALSE(f.isNull());
  const QRgb middle = f.pixel(f.width() / 2, f.height() / 2 - 20);
  if (picture)
    EXPECT_TRUE(NearRgb(middle, 0xC0, 0x20, 0x10)) << std::hex << middle;
  else
    EXPECT_TRUE(NearRgb(middle, 0, 0, 125)) << std::hex << middle;
}

// The finished clip: DVD video of the norm, AC-3 at 48 kHz, the buttons'
// sub-picture, 20 s without music.
void ExpectClip(const Rendered& r, bool pal) {
  EXPECT_EQ(r.page.strMenuFile, mvtest::WidePath(r.out));
  const StreamFacts v = Facts(r.out, "v:0", true);
  EXPECT_EQ(v.codec, "mpeg2video");
  EXPECT_EQ(v.width, 720);
  EXPECT_EQ(v.height, pal ? 576 : 480);
  EXPECT_EQ(v.rate, pal ? "25/1" : "30000/1001");
  EXPECT_EQ(v.aspect, "4:3");
  EXPECT_NEAR(v.frames, std::floor(20 * Rate(pal)) + 1, 1);
  const StreamFacts a = Facts(r.out, "a:0");
  EXPECT_EQ(a.codec, "ac3");
  EXPECT_EQ(a.sampleRate, 48000);
  EXPECT_EQ(a.channels, 2);
  EXPECT_NEAR(a.duration, 20.0, 0.2);  // the silence runs to just past the end
  EXPECT_EQ(Facts(r.out, "s:0").codec, "dvd_subtitle");
}

struct PageCase {
  const char* name;
  bool pal;
  bool picture;
};

void PrintTo(const PageCase& c, std::ostream* os) { *os << c.name; }

class Pages : public Menu, public testing::WithParamInterface<PageCase> {};

TEST_P(Pages, LayersDescriptionBackgroundAndClip) {
  const PageCase& c = GetParam();
  MENUDATA_PARAM page = Page(3);
  if (c.picture) {
    page.strGroundImg = mvtest::WidePath(SolidPng(mvtest::MakeTempDir("png"), "0xC02010"));
    // An entry without a rectangle and a button without a text: no
    // buttons of the sub-picture.
    page.vecSlides.push_back(3);
    page.vecRects.push_back(Rect(0, 0, 0, 0));
    page.vecBtns.push_back(BUTTON_ITEM{9, Rect(20, 470, 60, 500)});
  }
  page.dMusicLength = 7;  // without music the clip lasts 20 s whatever this says
  const Rendered r = Render(page, c.pal);
  ASSERT_EQ(r.result, 0);
  {
    SCOPED_TRACE("layers");
    ExpectLayers(r, c.picture, c.pal ? 576 : 480);
  }
  {
    SCOPED_TRACE("description");
    ExpectDescription(r);
  }
  {
    SCOPED_TRACE("background");
    ExpectBackground(r, c.picture);
  }
  {
    SCOPED_TRACE("clip");
    ExpectClip(r, c.pal);
  }
}

INSTANTIATE_TEST_SUITE_P(Menu, Pages,
                         testing::Values(PageCase{"Plain", true, false}, PageCase{"Picture", true, true},
                                         PageCase{"Ntsc", false, false}),
                         [](const testing::TestParamInfo<PageCase>& i) { return std::string(i.param.name); });

TEST_F(Menu, MusicStretch) {
  const std::string music = dir + "/music.wav";
  ASSERT_EQ(mvtest::RunProgram({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                                "aevalsrc='0.5*sin(2*PI*(300+10*floor(t))*t)':s=44100:d=10", music}),
            0);
  MENUDATA_PARAM page = Page(1);
  page.strGroundAudio = mvtest::WidePath(music);
  page.dMusicBegin = 2;
  page.dMusicLength = 5;
  const Rendered r = Render(page);
  ASSERT_EQ(r.result, 0);
  const StreamFacts v = Facts(r.out, "v:0", true);
  EXPECT_NEAR(v.frames, 5 * 25 + 1, 2);
  const StreamFacts a = Facts(r.out, "a:0");
  EXPECT_EQ(a.sampleRate, 48000);
  EXPECT_NEAR(a.duration, 5.0, 0.1);
  EXPECT_NEAR(ToneAt(r.out, 0.1, 0.8), 320, 5);
  EXPECT_NEAR(ToneAt(r.out, 4.1, 0.8), 360, 5);
}

TEST_F(Menu, ThumbnailsMove) {
  std::vector<std::wstring> sources;
  for (int i = 0; i < 2; ++i)
    sources.push_back(mvtest::WidePath(
        MakeSource("thumb" + std::to_string(i) + ".mpg",
                   Plus(Lavfi("testsrc2=s=352x288:r=25:d=3", ""), {"-an", "-c:v", "mpeg2video", "-q:v", "4", "-f",
                                                                  "mpeg"}))));
  MENUDATA_PARAM two = Page(2);
  two.vecMotionSources = sources;
  // A frame picture carries a mask: the thumbnail shows through it.
  two.vecFrameImages[1].imgMask = QImage(16, 16, QImage::Format_ARGB32);
  two.vecFrameImages[1].imgMask.fill(0xFFFFFFFFu);
  two.vecFrameImages.pop_back();  // and a missing one counts as none
  MENUDATA_PARAM three = Page(3);
  three.vecMotionSources = sources;  // not one per rectangle: a still page
  const Rendered moving = Render(two);
  const Rendered still = Render(three);
  ASSERT_EQ(moving.result, 0);
  ASSERT_EQ(still.result, 0);
  const QImage a = FrameAt(moving.out, 0.5), b = FrameAt(moving.out, 1.5);
  ASSERT_FALSE(a.isNull());
  ASSERT_FALSE(b.isNull());
  for (const tagRECT& rect : two.vecRects) EXPECT_GT(MeanDiff(a, b, rect), 10.0);
  for (const QPoint p : {QPoint(30, 30), QPoint(280, 150), QPoint(600, 300)}) {
    EXPECT_TRUE(NearRgb(a.pixel(p), 0, 0, 125)) << p.x() << "," << p.y();
    EXPECT_TRUE(NearRgb(b.pixel(p), 0, 0, 125)) << p.x() << "," << p.y();
  }
  const QImage c = FrameAt(still.out, 0.5), d = FrameAt(still.out, 1.5);
  for (const tagRECT& rect : three.vecRects) {
    EXPECT_LT(MeanDiff(c, d, rect), 2.0);
    EXPECT_TRUE(NearRgb(c.pixel((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2), 0, 0, 125));
  }
}

TEST_F(Menu, SpuButtonsLeaveOutEmptyOnes) {
  MENUDATA_PARAM page = Page(2);
  page.vecRects[1] = Rect(100, 100, 100, 200);          // no width
  page.vecRects.push_back(Rect(700, 101, 900, 301));    // cut at the page's edge
  page.vecBtns.push_back(BUTTON_ITEM{0, Rect(10, 10, 50, 50)});
  page.vecBtns.push_back(BUTTON_ITEM{BTN_PREV, Rect(10, 421, 90, 461)});
  const std::vector<SPU_BUTTON> b = CDvdMenu::MakeSpuButtons(page, 720, 480);
  ASSERT_EQ(b.size(), 5u);
  const std::vector<int> entries = {0, 2, -1, -1, -1};
  const std::vector<int> types = {0, 0, BTN_PLAY, BTN_NEXT, BTN_PREV};
  for (size_t i = 0; i < b.size(); ++i) {
    EXPECT_EQ(b[i].strName, L"b" + std::to_wstring(i + 1));
    EXPECT_EQ(b[i].nEntry, entries[i]);
    EXPECT_EQ(b[i].nBtnType, types[i]);
  }
  EXPECT_EQ(b[1].rc.left, 700);
  EXPECT_EQ(b[1].rc.top, 100);
  EXPECT_EQ(b[1].rc.right, 720);
  EXPECT_EQ(b[1].rc.bottom, 302);
  EXPECT_EQ(b[2].rc.bottom, 462);
  EXPECT_EQ(b[3].rc.bottom, 460);  // Next at 560..660 x 420..460: already even
}

// Builds of a document with the main menu, with the receiver as the window.
class MenuBuild : public buildtest::BuildFixture {
 protected:
  void SetUp() override {
    BuildFixture::SetUp();
    if (HasFatalFailure() || IsSkipped()) return;
    app = getenv("MORVANTA_APP_DIR") ? getenv("MORVANTA_APP_DIR") : "";
  }
  void TearDown() override {
    setenv("MORVANTA_APP_DIR", app.c_str(), 1);
    BuildFixture::TearDown();
  }

  // A spumux of the test's own, first on PATH.
  void SpumuxStandIn(const std::string& body) { StandIn("spumux", body); }

  // Titles of 1 s each, the main menu listing them, `perPage` to a page.
  void MakeDoc(CDvdData& doc, int titles, int perPage) {
    doc.SetVideoParam(2, 2);
    doc.SetEncodeParam(4000000, 192000);
    const std::string source = MakeSource(
        "title.mpg", Plus(Lavfi("testsrc2=s=720x480:r=30000/1001:d=1", ""), {"-an", "-c:v", "mpeg2video", "-q:v",
                                                                            "6", "-f", "mpeg"}));
    for (int i = 0; i < titles; ++i) {
      TitleDescriptor d;
      d.ConvInfo.dDuration = 1.001;
      doc.AddTitle(mvtest::WidePath(source).c_str(), &d);
    }
    doc.EnableMainMenu(1);
    CMainMenuItem* menu = doc.GetMainMenu();
    menu->SetTitlesAsChildren(1);
    menu->SetProgramCountPerPage(perPage);
    menu->m_nWidth = doc.m_nWidth;
    menu->m_nHeight = doc.m_nHeight;
    menu->AutoAddHidePrograms();
    // The project file keeps the clip of an earlier build.
    for (int p = 0; p < menu->GetPageCount(); ++p) menu->GetPage(p)->strMenuFile = L"/nowhere/outmenu_0.mpg";
  }

  // Runs the build until code 27 arrived.
  int Build(CDvdData& doc, CDvdBuilder& b, const std::function<void()>& onEvent = nullptr) {
    return buildtest::RunBuild(doc, b, *receiver, temp, onEvent, 9);
  }

  // An application folder of links to everything of the real one but `name`.
  std::string AppWithout(const std::string& name) {
    const std::string folder = mvtest::MakeTempDir("app");
    for (const QFileInfo& entry : QDir(QString::fromStdString(app)).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot))
      if (entry.fileName().toStdString() != name) {
        EXPECT_TRUE(QFile::link(entry.absoluteFilePath(), QString::fromStdString(folder) + "/" + entry.fileName()));
      }
    return folder;
  }

  std::string app;  // MORVANTA_APP_DIR as the test found it
};

struct MenuFailCase {
  const char* name;
  const char* standIn;  // null: no spuforge in the application folder
  bool layerBlocked;  // a folder where the still layer goes
  const char* shown;  // the menu text the failure ends with, or null
};

void PrintTo(const MenuFailCase& c, std::ostream* os) { *os << c.name; }

class MenuFailures : public MenuBuild, public testing::WithParamInterface<MenuFailCase> {};

TEST_P(MenuFailures, EndTheBuild) {
  const MenuFailCase& c = GetParam();
  CDvdData doc;
  MakeDoc(doc, 1, 9);
  if (c.layerBlocked)
    ASSERT_TRUE(QDir().mkpath(temp + "/still.png"));
  else if (c.standIn)
    SpumuxStandIn(c.standIn);
  else
    setenv("MORVANTA_APP_DIR", AppWithout("spuforge").c_str(), 1);
  CDvdBuilder b;
  EXPECT_NE(Build(doc, b), 0);
  const std::vector<unsigned> codes = receiver->Codes();
  ASSERT_GE(codes.size(), 3u);
  EXPECT_EQ(codes[codes.size() - 2], 15u);
  EXPECT_EQ(receiver->events[codes.size() - 2].value, uintptr_t(intptr_t(-1)));
  EXPECT_EQ(codes.back(), 27u);
  EXPECT_NE(receiver->events.back().value, 0u);
  EXPECT_FALSE(receiver->Saw(BUILD_EV_MENU_OK));
  EXPECT_FALSE(receiver->Saw(BUILD_EV_AUTHOR_BEGIN));
  EXPECT_TRUE(doc.GetMainMenu()->GetPage(0)->strMenuFile.empty());
  // Texts share one status string: only the last one is sure to be seen.
  if (c.shown) {
    EXPECT_EQ(receiver->Texts(BUILD_EV_MENU_TEXT).back().toStdString(), c.shown);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Menu, MenuFailures,
    testing::Values(MenuFailCase{"ErrorLine", "cat; echo 'STAT: 0:00:00.000 ERR: Cannot pick button masks' >&2; exit 0",
                                 false, "Menu maker failed."},
                    MenuFailCase{"ExitOne", "cat; exit 1", false, "Menu maker failed."},
                    MenuFailCase{"EmptyClip", "cat >/dev/null; exit 0", false, "Menu maker failed."},
                    MenuFailCase{"NoSpuforge", nullptr, false, "Start menu maker failed."},
                    MenuFailCase{"LayerNotSaved", nullptr, true, nullptr}),
    [](const testing::TestParamInfo<MenuFailCase>& i) { return std::string(i.param.name); });

TEST_F(MenuBuild, AbortKillsTheMenuMaker) {
  CDvdData doc;
  MakeDoc(doc, 1, 9);
  SpumuxStandIn("exec sleep 30");
  CDvdBuilder b;
  std::chrono::steady_clock::time_point asked{};
  bool aborted = false;
  EXPECT_EQ(Build(doc, b, [&] {
              const Event& e = receiver->events.back();
              if (!aborted && e.code == BUILD_EV_MENU_TEXT && e.text == "Startting menu maker....") {
                aborted = true;
                asked = std::chrono::steady_clock::now();
                b.Abort();
              }
            }),
            0);
  ASSERT_TRUE(aborted);
  EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(1));
  EXPECT_EQ(receiver->events.back().code, 27u);
  EXPECT_EQ(receiver->events.back().value, 0u);
  EXPECT_FALSE(receiver->Saw(BUILD_EV_MENU_OK));
  EXPECT_FALSE(receiver->Saw(BUILD_EV_AUTHOR_BEGIN));
}

TEST_F(MenuBuild, ThreePagesFromAProjectFile) {
  CDvdData made;
  MakeDoc(made, 3, 1);
  ASSERT_EQ(made.GetMainMenu()->GetPageCount(), 3);
  const std::string file = dir + "/project.xml";
  ASSERT_EQ(made.SaveToFile(mvtest::WidePath(file).c_str()), 1);
  CDvdData doc;
  ASSERT_EQ(doc.LoadFromFile(mvtest::WidePath(file).c_str()), 1);
  CMainMenuItem* menu = doc.GetMainMenu();
  ASSERT_NE(menu, nullptr);
  ASSERT_EQ(menu->GetPageCount(), 3);
  for (int p = 0; p < 3; ++p) {
    // A loaded page has no pictures of its entries.
    menu->GetPage(p)->vecImage.clear();
    menu->GetPage(p)->vecFrameImages.clear();
  }
  CDvdBuilder b;
  Build(doc, b);
  const std::vector<uintptr_t> progress = receiver->Values(BUILD_EV_MENU_PROGRESS);
  ASSERT_GE(progress.size(), 4u);
  EXPECT_EQ(progress.front(), 1u);
  EXPECT_EQ(progress.back(), 10000u);
  for (size_t i = 1; i < progress.size(); ++i) EXPECT_GE(progress[i], progress[i - 1]) << i;
  // Every page reports inside its own share of 3333.
  for (uintptr_t page = 0; page < 3; ++page)
    EXPECT_TRUE(std::any_of(progress.begin(), progress.end(),
                            [&](uintptr_t v) { return v > page * 3333 && v <= (page + 1) * 3333; }))
        << page;
  EXPECT_TRUE(receiver->Saw(BUILD_EV_MENU_OK));
  const std::vector<size_t> buttons = {3, 4, 3};  // the entry, Play and Prev or Next
  for (int p = 0; p < 3; ++p) {
    SCOPED_TRACE(p);
    const MENUPAGE_ITEM* page = menu->GetPage(p);
    const QString clip = QString::fromStdWString(page->strMenuFile);
    EXPECT_TRUE(clip.startsWith(temp + "/outmenu_")) << clip.toStdString();
    EXPECT_GT(QFileInfo(clip).size(), 0);
    EXPECT_EQ(page->vecSpuButtons.size(), buttons[size_t(p)]);
    EXPECT_EQ(Facts(clip.toStdString(), "s:0").codec, "dvd_subtitle");
  }
}

// Every pixel of the layer's button area that is not transparent: its
// bounding box and its one colour.
struct Ink {
  QRect box;
  QSet<QRgb> colours;
};

Ink InkOf(const QImage& layer, const tagRECT& r) {
  Ink ink;
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) {
      const QRgb p = layer.pixel(x, y);
      if (qAlpha(p) == 0) continue;
      ink.box |= QRect(x, y, 1, 1);
      ink.colours.insert(p);
    }
  return ink;
}

int ColourDistance(QRgb a, QRgb b) {
  return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
}

// The layer laid over the page, as a viewer sees it.
QImage Over(const QImage& background, const QImage& layer) {
  QImage out = background.convertToFormat(QImage::Format_ARGB32);
  QPainter p(&out);
  p.drawImage(0, 0, layer);
  return out;
}

TEST_F(MenuBuild, TextButtonsFitAndShowTheirSelection) {
  CDvdData doc;
  MakeDoc(doc, 2, 1);  // two pages from the defaults
  ASSERT_EQ(doc.GetMainMenu()->GetPageCount(), 2);
  CDvdBuilder b;
  Build(doc, b);
  ASSERT_TRUE(receiver->Saw(BUILD_EV_MENU_OK));
  // The layers of the last page stay in the build folder.
  const MENUPAGE_ITEM& page = *doc.GetMainMenu()->GetPage(1);
  const QString folder = temp + "/";
  const QImage still = QImage(folder + "still.png").convertToFormat(QImage::Format_ARGB32);
  const QImage select = QImage(folder + "select.png").convertToFormat(QImage::Format_ARGB32);
  const QImage high = QImage(folder + "high.png").convertToFormat(QImage::Format_ARGB32);
  ASSERT_FALSE(still.isNull() || select.isNull() || high.isNull());
  const QRgb background = 0xFF00007D;
  int texts = 0;
  for (const BUTTON_ITEM& button : page.vecBtns) {
    if (!*CDvdMenu::ButtonText(button.type)) continue;
    SCOPED_TRACE(button.type);
    ++texts;
    const tagRECT& r = button.rc;
    const Ink normal = InkOf(still, r), selected = InkOf(select, r), action = InkOf(high, r);
    ASSERT_FALSE(normal.box.isEmpty());
    // The whole label lies inside its button: clipped text would touch an edge.
    EXPECT_GT(normal.box.left(), r.left);
    EXPECT_GT(normal.box.top(), r.top);
    EXPECT_LT(normal.box.right(), r.right - 1);
    EXPECT_LT(normal.box.bottom(), r.bottom - 1);
    ASSERT_EQ(normal.colours.size(), 1);
    ASSERT_EQ(selected.colours.size(), 1);
    ASSERT_EQ(action.colours.size(), 1);
    const QRgb n = *normal.colours.begin(), s = *selected.colours.begin(), a = *action.colours.begin();
    EXPECT_GE(std::abs(qGray(n) - qGray(background)), 100) << std::hex << n;
    EXPECT_GE(ColourDistance(n, s), 120) << std::hex << n << " " << s;
    EXPECT_GE(ColourDistance(n, a), 120) << std::hex << n << " " << a;
    EXPECT_GE(ColourDistance(s, a), 120) << std::hex << s << " " << a;
  }
  EXPECT_GE(texts, 2);
  QImage ground(still.size(), QImage::Format_ARGB32);
  ground.fill(background);
  const QString shots = QString::fromLocal8Bit(qgetenv("MV_TEST_ARTIFACT_DIR"));
  QDir().mkpath(shots);
  Over(ground, still).save(shots + "/menu_page_normal.png");
  Over(ground, select).save(shots + "/menu_page_select.png");
  Over(ground, high).save(shots + "/menu_page_action.png");
}

}  // namespace
