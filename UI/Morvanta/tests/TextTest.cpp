// Texts measured and drawn into images, and window centring (offscreen).
#include <gtest/gtest.h>

#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include "GuiTestSupport.h"
#include "WidgetHelpers.h"

namespace {

// A text with the font family and point size to measure it in; the text is turned into a QString
// with fromUtf8.
struct TextCase {
  const char* text;
  const char* family;
  int pointSize;
};

// Four cases over three families at sizes from 9 to 36 points, one of them with non-ASCII letters
// given as escapes.
const TextCase kTexts[] = {
    {"Morvanta", "DejaVu Sans", 12},
    {"Wg|", "Liberation Serif", 20},
    {"Title 1", "DejaVu Sans", 36},
    {"\u00c9t\u00e9 \u00e0 Z\u00fcrich", "Liberation Sans", 9},
};

// GetTextSize must give the font metrics' bounding rectangle widened by 5 pixels, with the height
// unchanged: a bounding width of 80 gives a width of 85.
TEST(TextImage, SizeIsTheBoundingRectanglePlusFive) {
  // Fetches the test application first, since Qt needs a GUI application before fonts can be
  // measured.
  mvgui::App();
  for (const TextCase& c : kTexts) {
    SCOPED_TRACE(c.text);
    const QFont font(c.family, c.pointSize);
    const QString text = QString::fromUtf8(c.text);
    const QRect bounds = QFontMetrics(font).boundingRect(text);
    EXPECT_EQ(GetTextSize(text, font), QSize(bounds.width() + 5, bounds.height()));
    // Rules out a font that measures nothing, which would let the size check pass with a zero
    // width.
    EXPECT_GT(bounds.width(), 0);
  }
  // Empty text has a zero-width bounding rectangle, so only the 5 extra pixels remain.
  EXPECT_EQ(GetTextSize(QString(), QFont("DejaVu Sans", 12)).width(), 5);
}

struct ScaleCase {
  double sx;
  double sy;
};

const ScaleCase kScales[] = {{1, 1}, {2, 0.5}, {1.25, 1.5}, {0.5, 3}, {0.3, 0.7}};

// GetTextImageScale must return an ARGB32 image of the unscaled text size times the factors, drawn
// in the given colour on a transparent ground.
TEST(TextImage, ScaledImageSizeAndContent) {
  mvgui::App();
  const QFont font("DejaVu Sans", 24);
  const QColor colour(200, 30, 40);
  const QString text = "Watermark";
  const QSize size = GetTextSize(text, font);
  for (const ScaleCase& c : kScales) {
    SCOPED_TRACE(testing::Message() << c.sx << " x " << c.sy);
    const QImage image = GetTextImageScale(text, font, colour, c.sx, c.sy);
    EXPECT_EQ(image.format(), QImage::Format_ARGB32);
    // Width is rounded to nearest and height truncated: a 151 x 31 size at 0.5 x 1.5 gives 75.5 +
    // 0.5 = 76 wide and 46.5 cut to 46 high.
    EXPECT_EQ(image.width(), int(size.width() * c.sx + 0.5));
    EXPECT_EQ(image.height(), int(size.height() * c.sy));
    // Transparent where no glyph is, the colour where one is.
    EXPECT_EQ(qAlpha(image.pixel(image.width() - 1, 0)), 0);
    // Counts pixels that are fully opaque and near the colour by mvgui::Near with 2 as its limit;
    // more than ten shows the glyphs were drawn in that colour.
    int opaque = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x)
        if (qAlpha(image.pixel(x, y)) == 255 && mvgui::Near(image.pixelColor(x, y), colour, 2)) ++opaque;
    EXPECT_GT(opaque, 10);
  }
  // At scale 1 x 1 the image is exactly the measured size, with no rounding involved.
  EXPECT_EQ(GetTextImageScale(text, font, colour, 1, 1).size(), size);
}

// The optional line count multiplies only the height; one line is the default.
TEST(TextImage, LinesMultiplyTheHeight) {
  mvgui::App();
  const QFont font("Liberation Sans", 14);
  const QSize size = GetTextSize("two lines", font);
  EXPECT_EQ(GetTextImage("two lines", font, Qt::black).size(), size);
  EXPECT_EQ(GetTextImage("two lines", font, Qt::black, 3).size(), QSize(size.width(), size.height() * 3));
}

struct CenterCase {
  QRect reference;
  QSize widget;
  QPoint expected;
};

// The expected top-left is the reference's top-left plus half the size difference in integer
// division: 100 + (400 - 101) / 2 = 249 and 50 + (300 - 51) / 2 = 174; a larger widget gives a
// negative half, as in 10 + (100 - 151) / 2 = 10 - 25 = -15.
const CenterCase kCenters[] = {
    {{100, 50, 400, 300}, {101, 51}, {249, 174}},
    {{0, 0, 640, 480}, {640, 480}, {0, 0}},
    {{10, 10, 100, 100}, {151, 151}, {-15, -15}},  // truncated toward zero
    {{-200, 30, 50, 50}, {20, 21}, {-185, 44}},
};

// Each reference is a plain top-level widget given a geometry; centring must move the widget
// without resizing it.
TEST(CenterToWindow, CentresInTheReferenceGeometry) {
  mvgui::App();
  for (const CenterCase& c : kCenters) {
    QWidget reference;
    reference.setGeometry(c.reference);
    QWidget widget;
    widget.resize(c.widget);
    CenterToWindow(&reference, &widget);
    EXPECT_EQ(widget.pos(), c.expected);
    EXPECT_EQ(widget.size(), c.widget);
  }
}

// With a null reference the same formula uses the primary screen's geometry.
TEST(CenterToWindow, WithoutReferenceCentresOnThePrimaryScreen) {
  mvgui::App();
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  QWidget widget;
  widget.resize(301, 201);
  CenterToWindow(nullptr, &widget);
  EXPECT_EQ(widget.pos(), QPoint(screen.x() + (screen.width() - 301) / 2, screen.y() + (screen.height() - 201) / 2));
}

}  // namespace
