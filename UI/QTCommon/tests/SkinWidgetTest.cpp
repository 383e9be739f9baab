// The skinned panel and buttons by pixel probes, and the geometry and
// gradient helpers as tables.
#include <gtest/gtest.h>

#include <QApplication>
#include <QEnterEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>

#include <functional>
#include <tuple>

#include "GuiTestSupport.h"
#include "QImageButton.h"
#include "QImagePanel.h"
#include "SkinDraw.h"
#include "TestFiles.h"

namespace {

const QColor kRed(220, 20, 20);
const QColor kBlue(20, 20, 220);
const QColor kGreen(20, 200, 20);
const QColor kMagenta(200, 0, 200);
const QColor kDarkGreen(20, 100, 20);
const QColor kNavy(20, 20, 100);
const QColor kBrown(100, 60, 20);

QImage Solid(QSize size, QColor color) {
  QImage image(size, QImage::Format_RGB32);
  image.fill(color);
  return image;
}

// The left half one colour, the right half another.
QImage Halves(QSize size, QColor left, QColor right) {
  QImage image = Solid(size, left);
  QPainter painter(&image);
  painter.fillRect(size.width() / 2, 0, size.width() - size.width() / 2, size.height(), right);
  return image;
}

QImage Render(QWidget& widget) { return widget.grab().toImage(); }

// Bounding box of the caption's light pixels, away from the edges.
QRect LightBox(const QImage& image) {
  QRect box;
  for (int y = 2; y < image.height() - 2; ++y) {
    for (int x = 2; x < image.width() - 2; ++x) {
      const QColor c = image.pixelColor(x, y);
      if (c.red() > 150 && c.green() > 150 && c.blue() > 150) box |= QRect(x, y, 1, 1);
    }
  }
  return box;
}

bool HasColor(const QImage& image, QColor color, int tolerance) {
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if (mvgui::Near(image.pixelColor(x, y), color, tolerance)) return true;
    }
  }
  return false;
}

class ImageButtonTest : public testing::Test {
 protected:
  void SetUp() override {
    button.setText("Burn");
    QFont font("DejaVu Sans", 11);
    font.setBold(true);
    button.setFont(font);
    button.setImages(Solid({80, 30}, kRed), Solid({80, 30}, kDarkGreen), Solid({80, 30}, kBlue), QImage(), true,
                     false);
    button.setTextColor(0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFF7F7F7F);
  }
  QImageButton button;
};

TEST_F(ImageButtonTest, TakesTheNormalPicturesSize) { EXPECT_EQ(button.size(), QSize(80, 30)); }

TEST_F(ImageButtonTest, ShowsTheNormalPictureWithItsCaption) {
  const QImage image = Render(button);
  EXPECT_TRUE(mvgui::Near(image.pixelColor(1, 1), kRed));
  EXPECT_TRUE(mvgui::Near(image.pixelColor(79, 29), kRed));
  const QRect caption = LightBox(image);
  ASSERT_FALSE(caption.isEmpty());
  EXPECT_NEAR(caption.center().x(), 40, 3);
  EXPECT_NEAR(caption.center().y(), 15, 3);
}

TEST_F(ImageButtonTest, HoverComesWithTheEnterEventAndGoesWithTheRelease) {
  QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
  QApplication::sendEvent(&button, &enter);
  EXPECT_TRUE(mvgui::Near(Render(button).pixelColor(10, 10), kBlue));
  QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  QApplication::sendEvent(&button, &release);
  EXPECT_TRUE(mvgui::Near(Render(button).pixelColor(10, 10), kRed));
}

TEST_F(ImageButtonTest, DownSinksPictureAndCaptionByOnePixel) {
  const QRect normal = LightBox(Render(button));
  button.setDown(true);
  const QImage down = Render(button);
  EXPECT_FALSE(mvgui::Near(down.pixelColor(0, 0), kDarkGreen));
  EXPECT_TRUE(mvgui::Near(down.pixelColor(1, 1), kDarkGreen));
  EXPECT_TRUE(mvgui::Near(down.pixelColor(79, 29), kDarkGreen));
  EXPECT_EQ(LightBox(down), normal.translated(1, 1));
}

TEST_F(ImageButtonTest, DisabledWithoutItsPictureUsesTheNormalOneAndTheGreyCaption) {
  button.setEnabled(false);
  const QImage image = Render(button);
  EXPECT_TRUE(mvgui::Near(image.pixelColor(1, 1), kRed));
  EXPECT_TRUE(HasColor(image, QColor(0x7F, 0x7F, 0x7F), 6));
  EXPECT_TRUE(LightBox(image).isEmpty());
}

TEST_F(ImageButtonTest, APartialRepaintLeavesThePictureUnscaled) {
  button.setImages(Halves({80, 30}, kRed, kBlue), QImage(), QImage(), QImage(), true, false);
  button.setText(QString());
  QImage image(button.size(), QImage::Format_RGB32);
  image.fill(kGreen);
  const QRect strip(50, 10, 5, 5);
  // The region is drawn with its top-left at the offset.
  button.render(&image, strip.topLeft(), QRegion(strip), QWidget::RenderFlags());
  for (int y = 0; y < 30; ++y) {
    for (int x = 0; x < 80; ++x) {
      const QColor expected = strip.contains(x, y) ? kBlue : kGreen;
      ASSERT_TRUE(mvgui::Near(image.pixelColor(x, y), expected)) << x << "," << y << " " << image.pixelColor(x, y).name().toStdString();
    }
  }
}

TEST(ImageButton, WithoutANormalPictureItIsAPlainPushButton) {
  QWidget window;
  auto* layout = new QHBoxLayout(&window);
  auto* skinned = new QImageButton(&window);
  auto* plain = new QPushButton(&window);
  for (QPushButton* b : {static_cast<QPushButton*>(skinned), plain}) {
    b->setText("Plain");
    b->setFixedSize(90, 30);
    layout->addWidget(b);
  }
  skinned->setImages(QString("/no/such/normal.png"), QString(), QString(), QString(), true, false);
  mvgui::Screenshot(&window, "plain_buttons");
  EXPECT_EQ(skinned->size(), QSize(90, 30));
  EXPECT_EQ(skinned->grab().toImage(), plain->grab().toImage());
}

TEST(ImageButton, TheSkinPicturesGiveFourLooks) {
  const QString buttons = QString::fromStdString(mvtest::AppDir()) + "/images/buttons/Child_btn_";
  QWidget window;
  auto* layout = new QHBoxLayout(&window);
  std::vector<QImageButton*> states;
  for (const char* caption : {"Normal", "Down", "Hover", "Off"}) {
    auto* b = new QImageButton(&window);
    b->setText(caption);
    EXPECT_TRUE(b->setImages(buttons + "Normal.png", buttons + "Down.png", buttons + "Hover.png",
                             buttons + "Disable.png", true, false));
    b->setTextColor(0xFFE0E0E0, 0x0FFFFFFF, 0xFFFFFFFF, 0xFF7F7F7F);
    EXPECT_EQ(b->size(), QSize(69, 26));
    b->setFixedSize(b->size());
    layout->addWidget(b);
    states.push_back(b);
  }
  states[1]->setDown(true);
  QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
  QApplication::sendEvent(states[2], &enter);
  states[3]->setEnabled(false);
  mvgui::Screenshot(&window, "skin_buttons");
  std::vector<QRgb> looks;
  for (QImageButton* b : states) looks.push_back(Render(*b).pixel(6, 20));
  for (size_t i = 0; i < looks.size(); ++i)
    for (size_t j = i + 1; j < looks.size(); ++j) EXPECT_NE(looks[i], looks[j]) << i << " " << j;
}

TEST(ImageButton, EmitsItsUserDataOnEveryClick) {
  QImageButton button;
  button.m_uUserData = 0xC0FFEE;
  std::vector<uint> seen;
  QObject::connect(&button, &QImageButton::dataclicked, [&](uint data) { seen.push_back(data); });
  button.click();
  button.click();
  EXPECT_EQ(seen, (std::vector<uint>{0xC0FFEE, 0xC0FFEE}));
}

TEST(ImageButton, NamedPicturesLeaveAStateUnchangedWhenItsNameIsEmpty) {
  const QString dir = QString::fromStdString(mvtest::MakeTempDir("pics"));
  ASSERT_TRUE(Solid({40, 20}, kRed).save(dir + "/n.png"));
  ASSERT_TRUE(Solid({40, 20}, kBlue).save(dir + "/h.png"));
  ASSERT_TRUE(Solid({40, 20}, kNavy).save(dir + "/h2.png"));
  QImageButton button;
  button.setImages(dir + "/n.png", QString(), dir + "/h.png", QString(), true, false);
  button.setImages(dir + "/n.png", QString(), QString(), QString(), true, false);
  QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
  QApplication::sendEvent(&button, &enter);
  EXPECT_TRUE(mvgui::Near(Render(button).pixelColor(10, 10), kBlue));
  EXPECT_FALSE(button.setImages(static_cast<const wchar_t*>(nullptr), nullptr, nullptr, nullptr, true, false));
  EXPECT_TRUE(button.setImages((dir + "/n.png").toStdWString().c_str(), L"", (dir + "/h2.png").toStdWString().c_str(),
                               nullptr, true, false));
  EXPECT_TRUE(mvgui::Near(Render(button).pixelColor(10, 10), kNavy));
}

struct Probe {
  int x;
  int y;
  QColor expected;
};

struct FillCase {
  IMAGE_FILL_METHOD method;
  std::vector<Probe> probes;
};

// A 20 x 10 picture, red and blue halves, in a 100 x 40 panel on green.
const FillCase kFills[] = {
    {IMAGE_FILL_NONE, {{5, 5, kRed}, {15, 5, kBlue}, {25, 5, kGreen}, {5, 15, kGreen}, {95, 35, kGreen}}},
    {IMAGE_FILL_CENTER, {{45, 20, kRed}, {55, 20, kBlue}, {35, 20, kGreen}, {65, 20, kGreen}, {50, 12, kGreen},
                         {50, 27, kGreen}}},
    {IMAGE_FILL_TILE, {{5, 5, kRed}, {15, 5, kBlue}, {25, 15, kRed}, {95, 35, kBlue}}},
    {IMAGE_FILL_STRETCH, {{5, 2, kRed}, {45, 38, kRed}, {55, 2, kBlue}, {97, 38, kBlue}}},
};

TEST(ImagePanel, FillMethodsByProbes) {
  for (const FillCase& c : kFills) {
    QImagePanel panel;
    panel.resize(100, 40);
    panel.setBkColor(kGreen);
    EXPECT_TRUE(panel.setImage(Halves({20, 10}, kRed, kBlue), c.method));
    // Methods 2 and 3 fill no background: what shows is the picture.
    const QImage image = Render(panel);
    for (const Probe& p : c.probes)
      EXPECT_TRUE(mvgui::Near(image.pixelColor(p.x, p.y), p.expected))
          << "method " << c.method << " at " << p.x << "," << p.y;
  }
}

TEST(ImagePanel, AFailedLoadKeepsTheOldPicture) {
  QImagePanel panel;
  panel.resize(40, 20);
  panel.setImage(Solid({40, 20}, kRed), IMAGE_FILL_STRETCH);
  EXPECT_FALSE(panel.setImage(QString("/no/such.png"), IMAGE_FILL_STRETCH));
  EXPECT_TRUE(mvgui::Near(Render(panel).pixelColor(20, 10), kRed));
}

TEST(ImagePanel, OneBorderWidthGivesAllFourSides) {
  QImagePanel panel;
  panel.resize(100, 40);
  panel.setBkColor(kGreen);
  panel.setBorder(kMagenta, 3, -1, -1, -1);
  const QImage image = Render(panel);
  const Probe probes[] = {{0, 20, kMagenta},  {2, 20, kMagenta},  {3, 20, kGreen},  {97, 20, kMagenta},
                          {96, 20, kGreen},   {50, 2, kMagenta},  {50, 3, kGreen},  {50, 37, kMagenta},
                          {50, 36, kGreen},   {99, 39, kMagenta}};
  for (const Probe& p : probes)
    EXPECT_TRUE(mvgui::Near(image.pixelColor(p.x, p.y), p.expected)) << p.x << "," << p.y;
}

TEST(ImagePanel, TheInnerAreaClipsThePicture) {
  QImagePanel panel;
  panel.resize(40, 20);
  panel.setBorder(kMagenta, 2, 4, -1, -1);
  panel.setImage(Solid({40, 20}, kBrown), IMAGE_FILL_NONE);
  const QImage image = Render(panel);
  EXPECT_TRUE(mvgui::Near(image.pixelColor(1, 10), kMagenta));
  EXPECT_TRUE(mvgui::Near(image.pixelColor(20, 3), kMagenta));
  EXPECT_TRUE(mvgui::Near(image.pixelColor(20, 16), kMagenta));
  EXPECT_TRUE(mvgui::Near(image.pixelColor(20, 10), kBrown));
}

struct CenterCase {
  tagRECT rect;
  tagSIZE size;
  tagRECT expected;
};

const CenterCase kCenter[] = {
    {{0, 0, 100, 50}, {40, 40}, {30, 5, 70, 45}},
    {{0, 0, 100, 50}, {400, 400}, {25, 0, 75, 50}},
    {{0, 0, 100, 50}, {200, 100}, {0, 0, 100, 50}},
    {{0, 0, 100, 50}, {20, 10}, {0, 0, 100, 50}},  // same aspect: unchanged, even when smaller
    {{0, 0, 50, 100}, {40, 40}, {5, 30, 45, 70}},
    {{0, 0, 50, 100}, {400, 400}, {0, 25, 50, 75}},
    {{10, 20, 111, 70}, {40, 40}, {40, 25, 81, 65}},  // odd slack: halves shifted down
    {{0, 0, 100, 50}, {0, 40}, {0, 0, 100, 50}},
    {{0, 0, 100, 50}, {40, 0}, {0, 0, 100, 50}},
};

TEST(CenterRect, FitsCentredKeepingTheAspectNeverEnlarging) {
  for (const CenterCase& c : kCenter) {
    tagRECT rect = c.rect;
    CenterRect(rect, c.size);
    EXPECT_EQ(std::tie(rect.left, rect.top, rect.right, rect.bottom),
              std::tie(c.expected.left, c.expected.top, c.expected.right, c.expected.bottom))
        << c.size.cx << "x" << c.size.cy << " in " << c.rect.right - c.rect.left << "x"
        << c.rect.bottom - c.rect.top;
  }
}

struct GradientCase {
  int lines;
  uint32_t from;
  uint32_t to;
  std::vector<uint32_t> rows;  // the colour of each line; no more lines
};

const GradientCase kGradients[] = {
    {3, 0xFF000000, 0xFF0000FF, {0xFF000000, 0xFF00007F, 0xFF0000FF}},
    {3, 0xFFFF0000, 0xFF000000, {0xFFFF0000, 0xFF800000, 0xFF000000}},
    {2, 0xFF102030, 0xFF405060, {0xFF102030, 0xFF405060}},
    {5, 0xFF000000, 0xFF0A0A0A, {0xFF000000, 0xFF020202, 0xFF050505, 0xFF070707, 0xFF0A0A0A}},
    {1, 0xFFAA0000, 0xFF00AA00, {0xFFAA0000}},
    {0, 0xFFAA0000, 0xFF00AA00, {}},
    {-2, 0xFFAA0000, 0xFF00AA00, {}},
};

TEST(DrawHorzGradientLine, ComponentsStepInTruncatedIntegers) {
  const uint32_t background = 0xFF336699;
  for (const GradientCase& c : kGradients) {
    QImage image(12, 8, QImage::Format_ARGB32);
    image.fill(QColor::fromRgba(background));
    {
      QPainter painter(&image);
      DrawHorzGradientLine(&painter, 1, 2, 10, c.lines, c.from, c.to);
    }
    for (int y = 0; y < 8; ++y) {
      const int line = y - 2;
      const bool drawn = line >= 0 && size_t(line) < c.rows.size();
      for (int x = 0; x < 12; ++x) {
        const uint32_t expected = drawn && x >= 1 && x <= 10 ? c.rows[size_t(line)] : background;
        ASSERT_EQ(image.pixel(x, y), expected) << c.lines << " lines, pixel " << x << "," << y;
      }
    }
  }
  DrawHorzGradientLine(nullptr, 0, 0, 10, 3, 0, 0);
}

TEST(VistaButton, DrawsItsBodyInTheStatesColours) {
  QVistaButton button;
  button.resize(60, 24);
  button.setText("Vista");
  QImage image = Render(button);
  EXPECT_EQ(image.pixel(5, 0), g_VistaBtnColor[0].border);
  EXPECT_EQ(image.pixel(1, 0), g_VistaBtnColor[0].cornerOuter);
  EXPECT_EQ(image.pixel(1, 1), g_VistaBtnColor[0].innerCorner);
  button.setEnabled(false);
  image = Render(button);
  EXPECT_EQ(image.pixel(5, 0), g_VistaBtnColor[3].border);
}

}  // namespace
