#include "WidgetHelpers.h"

#include <QAbstractButton>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QIcon>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QScreen>
#include <QTextOption>
#include <QWidget>

void SetWidgetColor(QWidget* widget, const QColor& color) {
  if (!widget) return;
  widget->setAutoFillBackground(true);
  QPalette palette;
  palette.setColor(QPalette::Window, color);
  widget->setPalette(palette);
}

void SetWidgetColor(QWidget* widget, unsigned argb) { SetWidgetColor(widget, QColor::fromRgba(argb)); }

int SetWidgetImage(QWidget* widget, const QString& file, unsigned long mode) {
  QImage image;
  if (!widget || !image.load(file)) return 0;
  widget->setAutoFillBackground(true);
  const QSize size = widget->size();
  if (mode == 0) {
    QPalette palette;
    palette.setBrush(QPalette::Window, QBrush(image));
    widget->setPalette(palette);
  } else if (mode == 1) {
    const QImage fitted = image.scaled(size, Qt::KeepAspectRatio, Qt::FastTransformation);
    QImage canvas(size, QImage::Format_ARGB32);
    canvas.fill(Qt::transparent);
    {
      QPainter painter(&canvas);
      painter.drawImage((size.width() - fitted.width()) / 2, (size.height() - fitted.height()) / 2, fitted);
    }
    QPalette palette;
    palette.setBrush(QPalette::Window, QBrush(canvas));
    widget->setPalette(palette);
  } else if (mode == 2) {
    QPalette palette = widget->palette();
    palette.setBrush(widget->backgroundRole(),
                     QBrush(image.scaled(size, Qt::IgnoreAspectRatio, Qt::FastTransformation)));
    widget->setPalette(palette);
  }
  return 1;
}

void SetButtonImage(QAbstractButton* button, const QString& file, unsigned long mode) {
  if (!button) return;
  QIcon icon;
  icon.addFile(file, QSize(), QIcon::Normal, QIcon::On);
  button->setIcon(icon);
  if (mode == 0) button->setIconSize(button->size());
}

void SetButtonImage(QAbstractButton* button, const QImage& image, unsigned long mode) {
  if (!button) return;
  button->setIcon(QIcon(QPixmap::fromImage(image)));
  if (mode == 0)
    button->setIconSize(button->size());
  else if (mode == 2)
    button->setIconSize(image.size());
}

void CenterToWindow(QWidget* reference, QWidget* widget) {
  if (!widget) return;
  QRect area;
  if (reference) {
    area = reference->geometry();
  } else if (QScreen* screen = QGuiApplication::primaryScreen()) {
    area = screen->geometry();
  }
  widget->move(area.x() + (area.width() - widget->width()) / 2,
               area.y() + (area.height() - widget->height()) / 2);
}

QSize GetTextSize(const QString& text, const QFont& font) {
  const QRect bounds = QFontMetrics(font).boundingRect(text);
  return QSize(bounds.width() + 5, bounds.height());
}

QImage GetTextImage(const QString& text, const QFont& font, const QColor& color) {
  return GetTextImage(text, font, color, 1);
}

QImage GetTextImage(const QString& text, const QFont& font, const QColor& color, int lines) {
  QSize size = GetTextSize(text, font);
  size.setHeight(size.height() * lines);
  QImage image(size, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  if (image.isNull()) return image;
  QPainter painter(&image);
  painter.setFont(font);
  painter.setPen(color);
  painter.drawText(QRectF(0, 0, size.width(), size.height()), text, QTextOption());
  return image;
}

QImage GetTextImageScale(const QString& text, const QFont& font, const QColor& color, double sx, double sy) {
  const QSize size = GetTextSize(text, font);
  QImage image(int(size.width() * sx + 0.5), int(size.height() * sy), QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  if (image.isNull()) return image;
  QPainter painter(&image);
  painter.scale(sx, sy);
  painter.setFont(font);
  painter.setPen(color);
  painter.drawText(QRectF(0, 0, size.width(), size.height()), text, QTextOption());
  return image;
}
