// Framed panels, the picture tab bar, the tool bar and the capacity bar,
// by pixel probes and layout tables.
#include <gtest/gtest.h>

#include <QApplication>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalSpy>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <vector>

#include "FrameImagePanels.h"
#include "GuiTestSupport.h"
#include "ImageTabWidget.h"
#include "ImageToolButton.h"
#include "QImageButton.h"
#include "SuperProgressBar.h"
#include "TestFiles.h"
#include "ToolBarCtrl.h"

namespace {

QPixmap Solid(QSize size, QColor color) {
  QPixmap pixmap(size);
  pixmap.fill(color);
  return pixmap;
}

QImage SolidImage(QSize size, QColor color) {
  QImage image(size, QImage::Format_RGB32);
  image.fill(color);
  return image;
}

bool Near(const QImage& image, int x, int y, QColor color, int tolerance = 8) {
  return mvgui::Near(image.pixelColor(x, y), color, tolerance);
}

const QColor kTL(200, 0, 0), kTopA(0, 200, 0), kTopB(0, 100, 0), kTR(0, 0, 200), kLeftC(200, 200, 0),
    kRightC(0, 200, 200), kBL(200, 0, 200), kBottomC(120, 120, 120), kBR(250, 130, 0), kBack(255, 255, 255);

FrameImageData Pieces() {
  FrameImageData f;
  f.topLeft = Solid({4, 4}, kTL);
  QPixmap top = Solid({4, 2}, kTopA);
  {
    QPainter p(&top);
    p.fillRect(2, 0, 2, 2, kTopB);
  }
  f.top = top;
  f.topRight = Solid({4, 4}, kTR);
  f.left = Solid({3, 4}, kLeftC);
  f.right = Solid({2, 4}, kRightC);
  f.bottomLeft = Solid({4, 4}, kBL);
  f.bottom = Solid({4, 5}, kBottomC);
  f.bottomRight = Solid({4, 4}, kBR);
  return f;
}

QImage DrawFrame(QSize canvas, const QRect& rect, bool stretch) {
  QImage image(canvas, QImage::Format_RGB32);
  image.fill(kBack);
  QPainter painter(&image);
  drawFrameImages(painter, rect, Pieces(), stretch);
  return image;
}

TEST(FrameImages, CornersAndEdgesTiledOrStretched) {
  for (bool stretch : {false, true}) {
    const QImage image = DrawFrame({40, 30}, QRect(5, 3, 30, 20), stretch);  // R 35, B 23
    SCOPED_TRACE(stretch);
    EXPECT_TRUE(Near(image, 5, 3, kTL));
    EXPECT_TRUE(Near(image, 8, 6, kTL));
    EXPECT_TRUE(Near(image, 34, 3, kTR));
    EXPECT_TRUE(Near(image, 31, 6, kTR));
    EXPECT_TRUE(Near(image, 5, 22, kBL));
    EXPECT_TRUE(Near(image, 34, 22, kBR));
    EXPECT_TRUE(Near(image, 4, 3, kBack));
    EXPECT_TRUE(Near(image, 35, 22, kBack));
    // Top edge from x 9 to 30, two rows; its piece is two columns A then two B.
    EXPECT_TRUE(Near(image, 9, 3, kTopA));
    EXPECT_TRUE(Near(image, 9, 4, kTopA));
    EXPECT_TRUE(Near(image, 9, 5, kBack));
    EXPECT_TRUE(Near(image, 15, 3, stretch ? kTopA : kTopB));
    EXPECT_TRUE(Near(image, 30, 3, stretch ? kTopB : kTopA));
    EXPECT_TRUE(Near(image, 17, 3, stretch ? kTopA : kTopA));
    EXPECT_TRUE(Near(image, 25, 3, stretch ? kTopB : kTopA));
    // Left edge three columns from y 7 to 18, right edge two columns.
    EXPECT_TRUE(Near(image, 5, 10, kLeftC));
    EXPECT_TRUE(Near(image, 7, 18, kLeftC));
    EXPECT_TRUE(Near(image, 8, 10, kBack));
    EXPECT_TRUE(Near(image, 33, 10, kRightC));
    EXPECT_TRUE(Near(image, 32, 10, kBack));
    // Bottom edge five rows.
    EXPECT_TRUE(Near(image, 20, 18, kBottomC));
    EXPECT_TRUE(Near(image, 20, 22, kBottomC));
    EXPECT_TRUE(Near(image, 20, 17, kBack));
    // Nothing inside.
    EXPECT_TRUE(Near(image, 20, 12, kBack));
  }
}

TEST(FrameImages, ARectangleNarrowerThanTwoCornersKeepsTheCorners) {
  const QImage image = DrawFrame({20, 20}, QRect(2, 2, 6, 12), false);
  EXPECT_TRUE(Near(image, 2, 2, kTL));
  EXPECT_TRUE(Near(image, 7, 2, kTR));   // drawn over the first corner
  EXPECT_TRUE(Near(image, 4, 2, kTR));
  EXPECT_TRUE(Near(image, 8, 2, kBack));
  EXPECT_TRUE(Near(image, 2, 13, kBL));
  EXPECT_TRUE(Near(image, 7, 13, kBR));
  for (int x = 0; x < 20; ++x) ASSERT_FALSE(Near(image, x, 2, kTopA, 2) || Near(image, x, 2, kTopB, 2)) << x;
}

TEST(FrameImages, APanelFramesItsContentsRectangle) {
  QFrameImagePanel panel;
  panel.resize(40, 30);
  panel.setContentsMargins(2, 2, 2, 2);
  panel.setImages(Pieces(), false);
  QImage image(40, 30, QImage::Format_RGB32);
  image.fill(kBack);
  panel.render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
  EXPECT_TRUE(Near(image, 2, 2, kTL));
  EXPECT_TRUE(Near(image, 37, 27, kBR));
  EXPECT_TRUE(Near(image, 20, 15, kBack));
}

TEST(MidleBk, TenBySixHasTheBorderAndThePictureInside) {
  QMidleBk panel;
  panel.resize(10, 6);
  const QImage image = panel.grab().toImage();
  const QImage middle(QString::fromStdString(mvtest::AppDir()) + "/images/mainWindow/middle.png");
  ASSERT_FALSE(middle.isNull());
  for (int x = 0; x < 10; ++x) {
    EXPECT_TRUE(Near(image, x, 0, Qt::white)) << x;
    EXPECT_TRUE(Near(image, x, 5, Qt::white)) << x;
  }
  for (int y = 0; y < 6; ++y) {
    EXPECT_TRUE(Near(image, 0, y, Qt::white)) << y;
    EXPECT_TRUE(Near(image, 9, y, Qt::white)) << y;
  }
  // Scaled to 8 x 4 at (1, 1): the top row near the picture's top, the
  // bottom row near its bottom.
  EXPECT_TRUE(mvgui::Near(image.pixelColor(1, 1), middle.pixelColor(0, 8), 12));
  EXPECT_TRUE(mvgui::Near(image.pixelColor(8, 4), middle.pixelColor(63, 56), 12));
  EXPECT_FALSE(Near(image, 4, 2, Qt::white, 12));
}

TEST(ImageGroupBox, WithoutItsTopLeftPieceItIsAPlainGroupBox) {
  QWidget window;
  auto* layout = new QHBoxLayout(&window);
  auto* skinned = new QImageGroupBox(&window);
  auto* plain = new QGroupBox(&window);
  for (QGroupBox* box : {static_cast<QGroupBox*>(skinned), plain}) {
    box->setTitle("Output");
    box->setFixedSize(120, 80);
    layout->addWidget(box);
  }
  FrameImageData f = Pieces();
  f.topLeft = QPixmap();
  skinned->setImages(f, true);
  mvgui::Screenshot(&window, "group_boxes");
  EXPECT_EQ(skinned->grab().toImage(), plain->grab().toImage());
  skinned->setImages(Pieces(), false);
  QImage image(120, 80, QImage::Format_RGB32);
  image.fill(kBack);
  skinned->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
  EXPECT_TRUE(Near(image, 0, 0, kTL));
  EXPECT_TRUE(Near(image, 60, 40, kBack));  // the default fill is transparent
}

// ---------------------------------------------------------------------------

const QColor kNormal(200, 40, 40), kDown(40, 160, 40), kHoverC(40, 40, 200);

class TabBarTest : public testing::Test {
 protected:
  void SetUp() override {
    tabs.resize(400, 200);
    for (const char* name : {"One", "Two", "Three"}) tabs.addTab(new QLabel(name), name);
  }
  void Sets(int n, QSize size = {80, 24}) {
    for (int i = 0; i < n; ++i)
      tabs.setTabImage(i, SolidImage(size, kNormal.lighter(100 + 20 * i)), SolidImage(size, kDown),
                       SolidImage(size, kHoverC), QImage());
  }
  QImageTabBar* bar() { return tabs.getTabBar(); }
  QImageTabWidget tabs;
};

TEST_F(TabBarTest, SetTabImageRules) {
  Sets(2);
  EXPECT_EQ(bar()->imageSetCount(), 2);
  tabs.setTabImage(5, QImage(), QImage(), QImage(), QImage());
  EXPECT_EQ(bar()->imageSetCount(), 2);
  tabs.setTabImage(2, SolidImage({60, 20}, kNormal), QImage(), QImage(), QImage());
  EXPECT_EQ(bar()->imageSetCount(), 3);
  EXPECT_EQ(bar()->tabRect(2).width(), 60);  // the bar gives every tab the tallest height
  EXPECT_EQ(bar()->tabRect(0).size(), QSize(80, 24));
  tabs.setTabImage(-1, SolidImage({50, 22}, kNormal), SolidImage({50, 22}, kDown), QImage(), QImage());
  EXPECT_EQ(bar()->imageSetCount(), 1);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(bar()->tabRect(i).size(), QSize(50, 22)) << i;
  testing::internal::CaptureStdout();
  tabs.setTabImage(0, SolidImage({70, 22}, kNormal), QImage(), QImage(), QImage());
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "error to set QImageTabBar::setTabImage m_bUseSameImage is ture.\n");
  EXPECT_EQ(bar()->tabRect(0).size(), QSize(50, 22));
}

// A plain tab bar with the picture bar's tab sizes.
class SizedTabBar : public QTabBar {
 public:
  const QTabBar* model = nullptr;

 protected:
  QSize tabSizeHint(int index) const override { return model->tabRect(index).size(); }
};

class ReferenceTabs : public QTabWidget {
 public:
  explicit ReferenceTabs(QWidget* parent, QTabBar* bar) : QTabWidget(parent) { setTabBar(bar); }
};

TEST_F(TabBarTest, TwoSetsForThreeTabsPaintAsAPlainTabBar) {
  Sets(2);
  QCursor::setPos(1270, 1010);
  QWidget window;
  auto* layout = new QVBoxLayout(&window);
  tabs.setParent(&window);
  layout->addWidget(&tabs);
  auto* plain = new SizedTabBar;
  plain->model = bar();
  auto* reference = new ReferenceTabs(&window, plain);
  for (const char* name : {"One", "Two", "Three"}) reference->addTab(new QLabel(name), name);
  reference->setFixedSize(tabs.size());
  layout->addWidget(reference);
  for (QTabBar* b : {static_cast<QTabBar*>(bar()), static_cast<QTabBar*>(plain)}) b->setFocusPolicy(Qt::NoFocus);
  mvgui::Screenshot(&window, "two_sets_three_tabs");
  for (int i = 0; i < 3; ++i) EXPECT_EQ(plain->tabRect(i), bar()->tabRect(i)) << i;
  const QImage mine = bar()->grab().toImage(), theirs = plain->grab().toImage();
  tabs.setParent(nullptr);
  ASSERT_EQ(mine.size(), theirs.size());
  int differing = 0;
  for (int y = 0; y < mine.height(); ++y)
    for (int x = 0; x < mine.width(); ++x) {
      if (!mvgui::Near(mine.pixelColor(x, y), theirs.pixelColor(x, y), 8)) ++differing;
      ASSERT_FALSE(Near(mine, x, y, kDown, 2)) << x << "," << y;
    }
  EXPECT_EQ(differing, 0);
}

TEST_F(TabBarTest, TheCurrentTabIsDownEvenUnderTheMouse) {
  Sets(3);
  mvgui::Screenshot(&tabs, "picture_tabs");
  const QRect current = bar()->tabRect(0);
  QCursor::setPos(bar()->mapToGlobal(current.center()));
  QImage image = bar()->grab().toImage();
  EXPECT_TRUE(Near(image, current.left() + 2, current.top() + 2, kDown));
  const QRect other = bar()->tabRect(1);
  QCursor::setPos(bar()->mapToGlobal(other.center()));
  image = bar()->grab().toImage();
  EXPECT_TRUE(Near(image, other.left() + 2, other.top() + 2, kHoverC));
  const QRect third = bar()->tabRect(2);
  EXPECT_TRUE(Near(image, third.left() + 2, third.top() + 2, kNormal.lighter(140)));
}

TEST_F(TabBarTest, RemovingATabRemovesItsSet) {
  tabs.setTabImage(0, SolidImage({80, 24}, kNormal), QImage(), QImage(), QImage());
  tabs.setTabImage(1, SolidImage({70, 24}, kNormal), QImage(), QImage(), QImage());
  tabs.setTabImage(2, SolidImage({60, 24}, kNormal), QImage(), QImage(), QImage());
  tabs.removeTab(1);
  EXPECT_EQ(bar()->imageSetCount(), 2);
  EXPECT_EQ(bar()->tabRect(1).size(), QSize(60, 24));
}

TEST_F(TabBarTest, ButtonsWhereReplaceButtonPutsThem) {
  Sets(3);
  bar()->setAddTabButton(SolidImage({20, 16}, kNormal), QImage(), QImage(), QImage());
  bar()->setRemoveTabButton(SolidImage({12, 12}, kDown), QImage(), QImage(), QImage());
  bar()->showRemoveButton(true);
  tabs.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&tabs));
  bar()->setCurrentIndex(1);
  const QRect last = bar()->tabRect(2), current = bar()->tabRect(1);
  EXPECT_EQ(bar()->addButton()->geometry(), QRect(last.right() + 1, last.bottom() - 16, 20, 16));
  EXPECT_EQ(bar()->removeButton()->geometry(), QRect(current.right() + 1 - 4 - 12, 3, 12, 12));
  QSignalSpy added(bar(), &QImageTabBar::addTabEvent);
  QSignalSpy removed(bar(), &QImageTabBar::removeTabEvent);
  bar()->addButton()->click();
  bar()->removeButton()->click();
  EXPECT_EQ(added.count(), 1);
  EXPECT_EQ(removed.count(), 1);
}

// ---------------------------------------------------------------------------

const QColor kBody[4] = {QColor(200, 40, 40), QColor(40, 160, 40), QColor(40, 40, 200), QColor(90, 90, 90)};
const QColor kArrow[4] = {QColor(250, 200, 0), QColor(0, 200, 200), QColor(200, 0, 200), QColor(30, 30, 30)};

QString SaveSolid(const QString& dir, const QString& name, QSize size, QColor color) {
  const QString path = dir + "/" + name;
  EXPECT_TRUE(SolidImage(size, color).save(path));
  return path;
}

void SkinToolButton(QImageToolButton* button) {
  const QString dir = QString::fromStdString(mvtest::MakeTempDir("toolbtn"));
  QStringList names;
  for (int i = 0; i < 4; ++i) names << SaveSolid(dir, QString("body%1.png").arg(i), {80, 30}, kBody[i]);
  for (int i = 0; i < 4; ++i) names << SaveSolid(dir, QString("arrow%1.png").arg(i), {14, 20}, kArrow[i]);
  // The skin routine looks in the application's picture folder: hand it
  // paths relative to that folder.
  const QString base = QString::fromStdString(mvtest::AppDir()) + "/images/buttons/";
  QStringList relative;
  for (const QString& n : names) relative << QDir(base).relativeFilePath(n);
  SetToolButtonImageExQ(button, relative[0], relative[1], relative[2], relative[3], relative[4], relative[5],
                        relative[6], relative[7], true, false);
}

TEST(ImageToolButton, DisabledShowsBothDisablePicturesAndTheGreyCaption) {
  QImageToolButton button;
  button.setText("Menu");
  SkinToolButton(&button);
  EXPECT_EQ(button.size(), QSize(80, 30));
  EXPECT_EQ(button.actRect(), QRect(66, 5, 14, 20));
  QImage image = button.grab().toImage();
  EXPECT_TRUE(Near(image, 2, 2, kBody[0]));
  EXPECT_TRUE(Near(image, 72, 15, kArrow[0]));
  button.setEnabled(false);
  image = button.grab().toImage();
  EXPECT_TRUE(Near(image, 2, 2, kBody[3]));
  EXPECT_TRUE(Near(image, 72, 15, kArrow[3]));
  bool grey = false, white = false;
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 66; ++x) {
      grey = grey || Near(image, x, y, QColor(0x7F, 0x7F, 0x7F), 6);
      white = white || Near(image, x, y, Qt::white, 30);
    }
  EXPECT_TRUE(grey);
  EXPECT_FALSE(white);
}

TEST(ImageToolButton, APartialRepaintKeepsTheWholeButtonsLayout) {
  QImageToolButton button;
  SkinToolButton(&button);
  QImage image(button.size(), QImage::Format_RGB32);
  image.fill(Qt::white);
  const QRect strip(60, 0, 20, 30);
  button.render(&image, strip.topLeft(), QRegion(strip), QWidget::RenderFlags());
  EXPECT_TRUE(Near(image, 72, 15, kArrow[0]));  // not squeezed into the strip
  EXPECT_TRUE(Near(image, 62, 15, kBody[0]));
}

TEST(ImageToolButton, TheArrowStripOpensTheMenuAtTheRelease) {
  QImageToolButton button;
  SkinToolButton(&button);
  QMenu menu;
  menu.addAction("First");
  button.setMenu(&menu);
  button.setPopupMode(QToolButton::MenuButtonPopup);
  button.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&button));
  int shown = 0;
  QObject::connect(&menu, &QMenu::aboutToShow, [&] {
    ++shown;
    QTimer::singleShot(0, &menu, &QMenu::close);
  });
  QTest::mousePress(&button, Qt::LeftButton, Qt::NoModifier, QPoint(72, 15));
  EXPECT_EQ(shown, 0);
  QTest::mouseRelease(&button, Qt::LeftButton, Qt::NoModifier, QPoint(72, 15));
  EXPECT_EQ(shown, 1);
  QSignalSpy clicked(&button, &QToolButton::clicked);
  QTest::mousePress(&button, Qt::LeftButton, Qt::NoModifier, QPoint(20, 15));
  QTest::mouseRelease(&button, Qt::LeftButton, Qt::NoModifier, QPoint(20, 15));
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(clicked.count(), 1);
}

// ---------------------------------------------------------------------------

struct BarCase {
  const char* what;
  QSize bar;
  std::vector<int> widths;  // all 30 high
  std::vector<QPoint> places;  // of the shown widgets
  int hiddenFrom;           // first hidden widget, or the count
  QPoint expand;            // where ">>>" shows, (-1, -1) when hidden
};

TEST(ToolBarCtrl, LayoutsAsATable) {
  const BarCase cases[] = {
      // 1 + 40 + 1 = 42, + 40 + 9 = 91, + 40 + 1 = 132
      {"all fit", {300, 45}, {40, 40, 40}, {{1, 7}, {42, 7}, {91, 7}}, 3, {-1, -1}},
      // 132 + 60 + 31 > 200: ">>>" at 132, widgets 3 and on hidden.
      {"one row", {200, 45}, {40, 40, 40, 60, 40}, {{1, 7}, {42, 7}, {91, 7}}, 3, {132, 7}},
      // Tall enough for a new row: it starts at x 0.
      {"two rows", {120, 90}, {40, 40, 40}, {{1, 7}, {42, 7}, {0, 42}}, 3, {-1, -1}},
  };
  for (const BarCase& c : cases) {
    SCOPED_TRACE(c.what);
    QWidget window;
    auto* bar = new QToolBarCtrl(&window);
    std::vector<QWidget*> widgets;
    for (int w : c.widths) {
      auto* widget = new QWidget;
      widget->resize(w, 30);
      bar->addWidget(widget);
      widgets.push_back(widget);
    }
    bar->resize(c.bar);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    for (size_t i = 0; i < widgets.size(); ++i) {
      if (int(i) < c.hiddenFrom) {
        EXPECT_TRUE(widgets[i]->isVisible()) << i;
        EXPECT_EQ(widgets[i]->pos(), c.places[i]) << i;
      } else {
        EXPECT_FALSE(widgets[i]->isVisible()) << i;
      }
    }
    EXPECT_EQ(bar->expandButton()->isVisible(), c.expand.x() >= 0);
    if (c.expand.x() >= 0) {
      EXPECT_EQ(bar->expandButton()->pos(), c.expand);
      EXPECT_EQ(bar->expandButton()->text(), ">>>");
      EXPECT_EQ(bar->expandButton()->size(), QSize(31, 25));
    }
  }
}

TEST(ToolBarCtrl, ExpandsAndClosesUpOnAReleaseOutside) {
  QWidget window;
  window.resize(400, 300);
  auto* bar = new QToolBarCtrl(&window);
  std::vector<QWidget*> widgets;
  for (int i = 0; i < 6; ++i) {
    auto* widget = new QWidget;
    widget->resize(60, 30);
    bar->addWidget(widget);
    widgets.push_back(widget);
  }
  bar->setGeometry(0, 0, 200, 45);
  auto* outside = new QWidget(&window);
  outside->setGeometry(0, 200, 100, 50);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  ASSERT_TRUE(bar->expandButton()->isVisible());
  EXPECT_FALSE(widgets[5]->isVisible());
  bar->expandButton()->click();
  ASSERT_TRUE(bar->isExpanded());
  // Rows of 2 + 60 + 60 + 60 fit 200 three at a time: two rows.
  EXPECT_EQ(bar->height(), 7 + 30 + 5 + 30 + 5);
  for (QWidget* w : widgets) EXPECT_TRUE(w->isVisible());
  mvgui::Screenshot(&window, "tool_bar_expanded");
  // A release inside keeps it open.
  QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, QPoint(150, 60));
  QCoreApplication::processEvents();
  EXPECT_TRUE(bar->isExpanded());
  QTest::mouseClick(outside, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
  QCoreApplication::processEvents();
  EXPECT_FALSE(bar->isExpanded());
  EXPECT_EQ(bar->height(), 45);
  EXPECT_FALSE(bar->expandButton()->isChecked());
}

// ---------------------------------------------------------------------------

TEST(SuperProgressBar, UsedAndOverPartsByColumns) {
  QSuperProgressBar bar;
  EXPECT_EQ(bar.parent(), nullptr);
  bar.resize(360, 20);
  bar.m_value = 150;
  bar.m_limit = 120;
  bar.m_maximum = 180;
  bar.setFormat("min");
  const QImage image = mvgui::Screenshot(&bar, "capacity_bar");
  ASSERT_FALSE(image.isNull());
  const QImage g = bar.grab().toImage();
  // limitX 240, valueX 300.
  EXPECT_TRUE(Near(g, 0, 10, Qt::white));
  EXPECT_TRUE(Near(g, 359, 10, Qt::white));
  EXPECT_TRUE(Near(g, 5, 1, QColor(0, 169, 30)));
  EXPECT_TRUE(Near(g, 239, 18, QColor(0, 169, 30)));
  EXPECT_TRUE(Near(g, 240, 1, QColor(255, 150, 0)));
  EXPECT_TRUE(Near(g, 241, 1, QColor(255, 0, 0)));
  EXPECT_TRUE(Near(g, 298, 18, QColor(255, 0, 0)));
  EXPECT_TRUE(Near(g, 299, 1, QColor(161, 187, 215)));
  EXPECT_TRUE(Near(g, 350, 18, QColor(161, 187, 215)));
  bar.m_value = 0;
  const QImage empty = bar.grab().toImage();
  for (int x = 1; x < 359; ++x) ASSERT_FALSE(Near(empty, x, 1, QColor(0, 169, 30), 20)) << x;
}

TEST(SuperProgressBar, SetImagesStopsAtTheFirstMissingPicture) {
  const QString dir = QString::fromStdString(mvtest::MakeTempDir("bar"));
  QSuperProgressBar bar;
  bar.resize(100, 20);
  const QString back = SaveSolid(dir, "back.png", {10, 10}, QColor(10, 10, 10));
  EXPECT_FALSE(bar.setImages(back, dir + "/none.png", back, QString()));
  EXPECT_TRUE(Near(bar.grab().toImage(), 50, 10, QColor(10, 10, 10)));
  EXPECT_TRUE(bar.setImages(back, back, back, QString()));
  EXPECT_EQ(createColorPixmap(Qt::red, 5, 3).size(), QSize(5, 3));
  EXPECT_FALSE(createColorIcon(Qt::red, 8).isNull());
}

}  // namespace
