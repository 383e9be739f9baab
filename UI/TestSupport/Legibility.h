#pragma once
// How legible a text is against what it is drawn on: the WCAG contrast
// ratio, measured on pictures of a widget with and without its text.
#include <QColor>
#include <QImage>

namespace mvgui {

// (L1 + 0.05) / (L2 + 0.05) of the relative luminances, lighter first:
// 1 for equal colours, 21 for black on white.
double ContrastRatio(QColor a, QColor b);

// The contrast of a text: withText and withoutText are the same area with
// and without the text. The text's colour is the drawn pixel that stands
// out most from what is behind it; the ratio is taken against the worst
// background under any drawn pixel. 0 when nothing was drawn.
double TextContrast(const QImage& withText, const QImage& withoutText);

}  // namespace mvgui
