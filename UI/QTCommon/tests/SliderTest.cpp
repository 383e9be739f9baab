// The skinned sliders and the trim timeline: looks by pixel probes, the
// setters as tables, and drags and clicks with real waits.
#include <gtest/gtest.h>

#include <QApplication>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "GuiTestSupport.h"
#include "ImageSlider.h"
#include "TestFiles.h"
#include "TrimSlider.h"

namespace {

const QColor kGroove(20, 20, 220);
const QColor kFilled(20, 200, 20);
const QColor kLeft(20, 20, 100);
const QColor kRight(100, 60, 20);
const QColor kFilledLeft(20, 100, 20);
const QColor kThumb(220, 20, 20);
const QColor kHover(200, 0, 200);

QString SavedSolid(const QString& dir, const char* name, QSize size, QColor color) {
  QImage image(size, QImage::Format_RGB32);
  image.fill(color);
  const QString path = dir + "/" + name + ".png";
  EXPECT_TRUE(image.save(path));
  return path;
}

void Send(QWidget* w, QEvent::Type type, QPoint p, Qt::MouseButtons buttons = Qt::LeftButton) {
  const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
  QMouseEvent event(type, QPointF(p), w->mapToGlobal(QPointF(p)), button, buttons, Qt::NoModifier);
  QApplication::sendEvent(w, &event);
}

class ImageSliderTest : public testing::Test {
 protected:
  void SetUp() override {
    const QString dir = QString::fromStdString(mvtest::MakeTempDir("slider"));
    slider.setOrientation(Qt::Horizontal);
    slider.setRange(0, 10);
    slider.setFixedSize(200, 10);
    slider.setImages(SavedSolid(dir, "groove", {4, 10}, kGroove), SavedSolid(dir, "filled", {4, 10}, kFilled),
                     SavedSolid(dir, "left", {3, 10}, kLeft), SavedSolid(dir, "right", {3, 10}, kRight),
                     SavedSolid(dir, "filledleft", {3, 10}, kFilledLeft), SavedSolid(dir, "thumb", {4, 10}, kThumb),
                     SavedSolid(dir, "hover", {4, 10}, kHover));
  }
  QImage Render() { return slider.grab().toImage(); }
  QImageSlider slider;
};

TEST_F(ImageSliderTest, AtTheMinimumNothingIsFilled) {
  slider.setValue(0);
  const QImage image = Render();
  EXPECT_TRUE(mvgui::Near(image.pixelColor(1, 5), kThumb));
  EXPECT_TRUE(mvgui::Near(image.pixelColor(4, 5), kGroove));
  EXPECT_TRUE(mvgui::Near(image.pixelColor(100, 5), kGroove));
  EXPECT_TRUE(mvgui::Near(image.pixelColor(198, 5), kRight));
  for (int x = 0; x < 200; ++x) ASSERT_FALSE(mvgui::Near(image.pixelColor(x, 5), kFilled)) << x;
}

TEST_F(ImageSliderTest, OneStepAboveTheFillRunsToTheThumbsCentre) {
  slider.setValue(1);
  // Thumb at trunc(0.1 * 196 + 0.5) = 20 .. 23, centre 22.
  EXPECT_EQ(slider.thumbnailRect(), QRect(20, 0, 4, 10));
  const QImage image = Render();
  EXPECT_TRUE(mvgui::Near(image.pixelColor(0, 5), kFilledLeft));
  EXPECT_TRUE(mvgui::Near(image.pixelColor(2, 5), kFilledLeft));
  EXPECT_TRUE(mvgui::Near(image.pixelColor(3, 5), kFilled));
  EXPECT_TRUE(mvgui::Near(image.pixelColor(19, 5), kFilled));
  EXPECT_TRUE(mvgui::Near(image.pixelColor(21, 5), kThumb));
  EXPECT_TRUE(mvgui::Near(image.pixelColor(24, 5), kGroove));
  EXPECT_TRUE(mvgui::Near(image.pixelColor(150, 5), kGroove));
}

TEST_F(ImageSliderTest, AClickOnTheThumbKeepsTheValueOnTheGrooveItJumps) {
  slider.setValue(5);
  QSignalSpy moved(&slider, &QSlider::sliderMoved);
  QSignalSpy pressed(&slider, &QSlider::sliderPressed);
  QSignalSpy released(&slider, &QSlider::sliderReleased);
  const QPoint thumb = slider.thumbnailRect().center();
  Send(&slider, QEvent::MouseButtonPress, thumb);
  EXPECT_TRUE(mvgui::Near(Render().pixelColor(thumb), kHover));
  Send(&slider, QEvent::MouseButtonRelease, thumb, Qt::NoButton);
  EXPECT_EQ(slider.value(), 5);
  EXPECT_EQ(moved.count(), 0);
  // (161 - 2) / 196 * 10 + 0.5 -> 8.
  Send(&slider, QEvent::MouseButtonPress, QPoint(161, 5));
  Send(&slider, QEvent::MouseButtonRelease, QPoint(161, 5), Qt::NoButton);
  EXPECT_EQ(slider.value(), 8);
  ASSERT_EQ(moved.count(), 1);
  EXPECT_EQ(moved[0][0].toInt(), 8);
  EXPECT_EQ(pressed.count(), 2);
  EXPECT_EQ(released.count(), 2);
}

TEST_F(ImageSliderTest, PositionsPastBothEndsGiveTheLimits) {
  EXPECT_EQ(slider.posToValue(QPoint(-50, 0)), 0);
  EXPECT_EQ(slider.posToValue(QPoint(0, 0)), 0);
  EXPECT_EQ(slider.posToValue(QPoint(199, 0)), 10);
  EXPECT_EQ(slider.posToValue(QPoint(900, 0)), 10);
  EXPECT_EQ(slider.valueToPos(0), QPoint(2, 0));
  EXPECT_EQ(slider.valueToPos(10), QPoint(198, 0));
}

TEST(ImageSlider, WithoutAThumbPictureItIsAPlainSlider) {
  const QString dir = QString::fromStdString(mvtest::MakeTempDir("plainslider"));
  QWidget window;
  auto* layout = new QHBoxLayout(&window);
  auto* skinned = new QImageSlider(&window);
  auto* plain = new QSlider(&window);
  for (QSlider* s : {static_cast<QSlider*>(skinned), plain}) {
    s->setOrientation(Qt::Horizontal);
    s->setRange(0, 100);
    s->setValue(30);
    s->setFixedSize(160, 24);
    layout->addWidget(s);
  }
  const QString groove = SavedSolid(dir, "groove", {4, 10}, kGroove);
  skinned->setImages(groove, groove, groove, groove, groove, dir + "/missing.png", groove);
  const QImage shot = mvgui::Screenshot(&window, "plain_sliders");
  EXPECT_FALSE(shot.isNull());
  EXPECT_EQ(skinned->grab().toImage(), plain->grab().toImage());
  QSignalSpy released(skinned, &QSlider::sliderReleased);
  const QPoint handle(skinned->width() * 30 / 100, 12);
  QTest::mousePress(skinned, Qt::LeftButton, Qt::NoModifier, handle);
  QTest::mouseRelease(skinned, Qt::LeftButton, Qt::NoModifier, handle);
  EXPECT_EQ(released.count(), 1);
}

TEST(ImageSlider, TheSkinGivesTheFilledPartAndTheThumb) {
  const QString dir = QString::fromStdString(mvtest::MakeTempDir("skinslider"));
  QImageSlider slider;
  slider.setOrientation(Qt::Horizontal);
  slider.setRange(0, 10);
  slider.setValue(4);
  slider.setFixedSize(240, 10);
  slider.setImages(SavedSolid(dir, "groove", {4, 10}, kGroove), SavedSolid(dir, "filled", {4, 10}, kFilled),
                   SavedSolid(dir, "left", {3, 10}, kLeft), SavedSolid(dir, "right", {3, 10}, kRight),
                   SavedSolid(dir, "filledleft", {3, 10}, kFilledLeft), SavedSolid(dir, "thumb", {8, 10}, kThumb),
                   SavedSolid(dir, "hover", {8, 10}, kHover));
  const QImage shot = mvgui::Screenshot(&slider, "image_slider");
  ASSERT_FALSE(shot.isNull());
  EXPECT_TRUE(mvgui::Near(shot.pixelColor(40, 5), kFilled, 12));
  EXPECT_TRUE(mvgui::Near(shot.pixelColor(200, 5), kGroove, 12));
}

// ---------------------------------------------------------------------------

struct ValueCase {
  double start, set, expected;
  bool emits;
};

TEST(Slider, SetValueClampsAndIgnoresTinyChanges) {
  const ValueCase cases[] = {
      {0.0, 1.5, 1.0, true},  {0.5, -2.0, 0.0, true},        {0.5, 0.5 + 5e-8, 0.5, false},
      {0.5, 0.5 - 5e-8, 0.5, false}, {0.5, 0.5 + 2e-7, 0.5 + 2e-7, true}, {0.0, 0.25, 0.25, true},
  };
  for (const ValueCase& c : cases) {
    Slider slider;
    slider.resize(200, 20);
    slider.SetValueForce(c.start);
    QSignalSpy spy(&slider, &Slider::ValueChanged);
    slider.SetValue(c.set);
    EXPECT_DOUBLE_EQ(slider.GetValue(), c.expected) << c.set;
    ASSERT_EQ(spy.count(), c.emits ? 1 : 0) << c.set;
    if (c.emits) {
      EXPECT_FALSE(spy[0][1].toBool());
    }
  }
}

TEST(Slider, PageStepsAreDrags) {
  Slider slider;
  slider.resize(200, 20);
  slider.SetValue(0.95);
  QSignalSpy spy(&slider, &Slider::ValueChanged);
  slider.IncreasePageStep();
  ASSERT_EQ(spy.count(), 1);
  EXPECT_DOUBLE_EQ(spy[0][0].toDouble(), 1.0);
  EXPECT_TRUE(spy[0][1].toBool());
  slider.DecreasePageStep();
  EXPECT_NEAR(slider.GetValue(), 0.9, 1e-12);
}

TEST(Slider, CompareDoubleValueHasATolerance) {
  const struct {
    double a, b;
    int expected;
  } cases[] = {{1.0, 0.0, 1},        {0.0, 1.0, -1},         {0.5, 0.5 + 5e-8, 0}, {0.5 + 2e-7, 0.5, 1},
               {0.5, 0.5 + 2e-7, -1}, {std::nan(""), 0.0, -1}};
  for (const auto& c : cases) EXPECT_EQ(CompareDoubleValue(c.a, c.b), c.expected) << c.a << " " << c.b;
}

TEST(Slider, WhileTheTickIsHeldSetValueIsIgnoredAndDragsAreThrottled) {
  Slider slider;
  int64_t now = 5000;
  slider.SetClock([&now] { return now; });
  slider.resize(212, 20);  // travel 212 - 12 - 2 = 198
  slider.show();
  QSignalSpy spy(&slider, &Slider::ValueChanged);
  QSignalSpy pressed(&slider, &Slider::sliderPressed);
  Send(&slider, QEvent::MouseButtonPress, QPoint(5, 8));  // on the tick at (1, 1, 12, 16)
  slider.SetValue(0.3);
  EXPECT_DOUBLE_EQ(slider.GetValue(), 0.0);
  Send(&slider, QEvent::MouseMove, QPoint(5 + 99, 8));
  now += 20;
  Send(&slider, QEvent::MouseMove, QPoint(5 + 198, 8));
  ASSERT_EQ(spy.count(), 1);
  EXPECT_DOUBLE_EQ(spy[0][0].toDouble(), 0.5);
  EXPECT_TRUE(spy[0][1].toBool());
  EXPECT_DOUBLE_EQ(slider.GetValue(), 1.0);
  Send(&slider, QEvent::MouseButtonRelease, QPoint(5 + 198, 8), Qt::NoButton);
  EXPECT_EQ(spy.count(), 1);  // within 100 ms of the last one
  slider.SetValue(0.3);
  EXPECT_DOUBLE_EQ(slider.GetValue(), 0.3);
  EXPECT_EQ(pressed.count(), 1);
}

TEST(Slider, TheReleaseAfterTheIntervalEmitsTheValue) {
  Slider slider;
  int64_t now = 5000;
  slider.SetClock([&now] { return now; });
  slider.resize(212, 20);
  QSignalSpy spy(&slider, &Slider::ValueChanged);
  Send(&slider, QEvent::MouseButtonPress, QPoint(5, 8));
  Send(&slider, QEvent::MouseMove, QPoint(5 + 99, 8));
  now += 130;
  Send(&slider, QEvent::MouseButtonRelease, QPoint(5 + 99, 8), Qt::NoButton);
  ASSERT_EQ(spy.count(), 2);
  EXPECT_DOUBLE_EQ(spy[1][0].toDouble(), 0.5);
}

TEST(Slider, PressesOnTheBarJumpBelowItOnlyReport) {
  Slider slider;
  slider.resize(202, 30);
  slider.SetValue(0.9);
  QSignalSpy spy(&slider, &Slider::ValueChanged);
  QSignalSpy pressed(&slider, &Slider::sliderPressed);
  Send(&slider, QEvent::MouseButtonPress, QPoint(101, 5));
  ASSERT_EQ(spy.count(), 1);
  EXPECT_DOUBLE_EQ(spy[0][0].toDouble(), 0.5);
  EXPECT_TRUE(spy[0][1].toBool());
  Send(&slider, QEvent::MouseButtonRelease, QPoint(101, 5), Qt::NoButton);
  Send(&slider, QEvent::MouseButtonPress, QPoint(150, 20));
  EXPECT_EQ(spy.count(), 1);
  EXPECT_EQ(pressed.count(), 2);
}

// ---------------------------------------------------------------------------

struct TrimCase {
  const char* what;
  double begin, end;  // set first
  bool setBegin;
  double x;
  bool accepted;
};

TEST(TrimSlider, TrimSettersAsATable) {
  const TrimCase cases[] = {
      {"begin past end", 0.0, 0.5, true, 0.6, false},   {"begin at end", 0.0, 0.5, true, 0.5, true},
      {"begin below 0", 0.2, 1.0, true, -0.1, false},   {"begin tiny", 0.2, 1.0, true, 0.2 + 5e-8, false},
      {"end above 1", 0.0, 1.0, false, 1.2, false},     {"end below 0", 0.0, 1.0, false, -0.1, false},
      {"end below begin", 0.4, 1.0, false, 0.3, false}, {"end fine", 0.4, 1.0, false, 0.7, true},
  };
  for (const TrimCase& c : cases) {
    TrimSlider slider;
    slider.resize(224, 30);
    slider.show();
    slider.SetTrimEnd(c.end);
    slider.SetTrimBegin(c.begin);
    QSignalSpy begins(&slider, &TrimSlider::TrimBeginValueChanged);
    QSignalSpy ends(&slider, &TrimSlider::TrimEndValueChanged);
    if (c.setBegin)
      slider.SetTrimBegin(c.x);
    else
      slider.SetTrimEnd(c.x);
    const double now = c.setBegin ? slider.GetTrimBegin() : slider.GetTrimEnd();
    EXPECT_DOUBLE_EQ(now, c.accepted ? c.x : (c.setBegin ? c.begin : c.end)) << c.what;
    QSignalSpy& spy = c.setBegin ? begins : ends;
    ASSERT_EQ(spy.count(), c.accepted ? 1 : 0) << c.what;
    if (c.accepted) {
      EXPECT_FALSE(spy[0][1].toBool()) << c.what;
    }
  }
}

TEST(TrimSlider, ValueSettersClampAndWaitForTheHeldTick) {
  TrimSlider slider;
  slider.resize(224, 30);
  slider.show();
  QSignalSpy spy(&slider, &TrimSlider::ValueChanged);
  slider.SetValue(1.7);
  EXPECT_DOUBLE_EQ(slider.GetValue(), 1.0);
  slider.SetValue(1.0 - 5e-8);
  EXPECT_EQ(spy.count(), 1);
  slider.SetValue(0.0);
  // The tick at margin 1 + 11 - 6 = 6 .. 17, y 13 .. 24.
  Send(&slider, QEvent::MouseButtonPress, QPoint(10, 18));
  slider.SetValue(0.3);
  EXPECT_DOUBLE_EQ(slider.GetValue(), 0.0);
  Send(&slider, QEvent::MouseButtonRelease, QPoint(10, 18), Qt::NoButton);
  slider.SetValue(0.3);
  EXPECT_DOUBLE_EQ(slider.GetValue(), 0.3);
  EXPECT_EQ(slider.GetSliderSize(), QSize(200, 4));
}

TEST(TrimSlider, TwoPressesOnTheEndClipperAreADoubleClick) {
  TrimSlider slider;
  slider.resize(224, 30);
  slider.show();
  slider.show();
  int64_t now = 5000;
  slider.SetClock([&now] { return now; });
  now += 250;  // the clock starts with the slider
  QSignalSpy doubles(&slider, &TrimSlider::TrimEndDoubleClicked);
  QSignalSpy beginDoubles(&slider, &TrimSlider::TrimBeginDoubleClicked);
  const QPoint end(212, 10);  // the end clipper at 201 .. 222
  QTest::mousePress(&slider, Qt::LeftButton, Qt::NoModifier, end);
  QTest::mouseRelease(&slider, Qt::LeftButton, Qt::NoModifier, end);
  EXPECT_EQ(doubles.count(), 0);
  now += 150;
  QTest::mousePress(&slider, Qt::LeftButton, Qt::NoModifier, end);
  QTest::mouseRelease(&slider, Qt::LeftButton, Qt::NoModifier, end);
  EXPECT_EQ(doubles.count(), 1);
  EXPECT_EQ(beginDoubles.count(), 0);
}

TEST(TrimSlider, AClickAtTheBarsMiddleMovesTheTickAtOnce) {
  TrimSlider slider;
  slider.resize(224, 30);
  slider.show();
  QSignalSpy spy(&slider, &TrimSlider::ValueChanged);
  Send(&slider, QEvent::MouseButtonPress, QPoint(112, 21));
  ASSERT_EQ(spy.count(), 1);
  EXPECT_DOUBLE_EQ(spy[0][0].toDouble(), 0.5);
  EXPECT_TRUE(spy[0][1].toBool());
  Send(&slider, QEvent::MouseButtonRelease, QPoint(112, 21), Qt::NoButton);
  QSignalSpy all(&slider, &TrimSlider::ValueChanged);
  Send(&slider, QEvent::MouseButtonPress, QPoint(112, 28));  // below the bar, off every part
  EXPECT_EQ(all.count(), 0);
  EXPECT_DOUBLE_EQ(slider.GetValue(), 0.5);
}

TEST(TrimSlider, ATickReleaseAfterTheIntervalReportsTheEndThenTheTick) {
  TrimSlider slider;
  slider.resize(224, 30);
  slider.show();
  std::vector<std::string> seen;
  QObject::connect(&slider, &TrimSlider::TrimEndValueChanged, [&](double v, bool drag) {
    seen.push_back("end " + std::to_string(v) + (drag ? " drag" : ""));
  });
  QObject::connect(&slider, &TrimSlider::TrimReleaseTick, [&] { seen.push_back("tick"); });
  QObject::connect(&slider, &TrimSlider::TrimPressTick, [&] { seen.push_back("press"); });
  int64_t now = 5000;
  slider.SetClock([&now] { return now; });
  now += 110;
  Send(&slider, QEvent::MouseButtonPress, QPoint(10, 18));
  now += 110;
  Send(&slider, QEvent::MouseButtonRelease, QPoint(10, 18), Qt::NoButton);
  EXPECT_EQ(seen, (std::vector<std::string>{"press", "end 1.000000 drag", "tick"}));
}

TEST(TrimSlider, ClippersFollowTheMouseAndMayCross) {
  TrimSlider slider;
  slider.resize(224, 30);
  slider.show();
  slider.SetTrimEnd(0.5);
  Send(&slider, QEvent::MouseButtonPress, QPoint(5, 10));  // begin clipper at 1 .. 22
  Send(&slider, QEvent::MouseMove, QPoint(12 + 150, 10));
  Send(&slider, QEvent::MouseButtonRelease, QPoint(12 + 150, 10), Qt::NoButton);
  EXPECT_DOUBLE_EQ(slider.GetTrimBegin(), 0.75);
  EXPECT_GT(slider.GetTrimBegin(), slider.GetTrimEnd());
}

TEST(TrimSlider, PaintsTheTrimmedRangeOnTheBar) {
  TrimSlider slider;
  slider.resize(224, 30);
  slider.show();
  slider.SetTrimBegin(0.25);
  slider.SetTrimEnd(0.75);
  slider.SetValueForce(1.0);
  const QImage shot = mvgui::Screenshot(&slider, "trim_slider");
  ASSERT_FALSE(shot.isNull());
  const QImage image = slider.grab().toImage();
  // Bar at 12 .. 211, y 20 .. 23; blue from 12 + 50 to 12 + 150.
  EXPECT_TRUE(mvgui::Near(image.pixelColor(40, 21), QColor(255, 255, 255)));
  EXPECT_TRUE(mvgui::Near(image.pixelColor(100, 21), QColor(0, 0, 255)));
  EXPECT_TRUE(mvgui::Near(image.pixelColor(180, 21), QColor(255, 255, 255)));
  EXPECT_TRUE(mvgui::Near(image.pixelColor(60, 5), QColor(0, 0, 0)));   // begin clipper 51 .. 72
  EXPECT_TRUE(mvgui::Near(image.pixelColor(160, 5), QColor(0, 0, 0)));  // end clipper 151 .. 172
}

}  // namespace
