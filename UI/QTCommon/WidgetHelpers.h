#pragma once
// Widget backgrounds and icons, window centring, and texts drawn into
// images. GUI thread only.
#include <QColor>
#include <QFont>
#include <QImage>
#include <QSize>
#include <QString>

class QWidget;
class QAbstractButton;

void SetWidgetColor(QWidget* widget, const QColor& color);
void SetWidgetColor(QWidget* widget, unsigned argb);
// Mode 0 tiles the image, 1 fits it centred keeping its aspect, 2 stretches
// it over the widget. 0 when the file does not load, else 1.
int SetWidgetImage(QWidget* widget, const QString& file, unsigned long mode);
void SetButtonImage(QAbstractButton* button, const QString& file, unsigned long mode);
void SetButtonImage(QAbstractButton* button, const QImage& image, unsigned long mode);
// Centres widget (size kept) in reference's geometry, or in the primary
// screen's when reference is null.
void CenterToWindow(QWidget* reference, QWidget* widget);

// The text's bounding width + 5 and its bounding height.
QSize GetTextSize(const QString& text, const QFont& font);
QImage GetTextImage(const QString& text, const QFont& font, const QColor& color);
QImage GetTextImage(const QString& text, const QFont& font, const QColor& color, int lines);
QImage GetTextImageScale(const QString& text, const QFont& font, const QColor& color, double sx, double sy);
