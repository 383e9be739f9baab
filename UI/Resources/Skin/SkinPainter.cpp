// Draws the skin pictures of the application folder: flat colours,
// gradients and simple glyphs, no text.
//
//   skinpainter <images folder>
#include <QDir>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cstdio>

namespace {

QImage Canvas(int w, int h) {
  QImage image(w, h, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  return image;
}

// A transparent picture drawn with antialiasing by draw(painter).
template <typename Draw>
QImage Drawn(int w, int h, Draw draw) {
  QImage image = Canvas(w, h);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  draw(p);
  return image;
}

bool Save(const QImage& image, const QString& path) {
  if (image.save(path)) return true;
  fprintf(stderr, "skinpainter: cannot write %s\n", qPrintable(path));
  return false;
}

// A soft blue-grey tile with a faint diagonal weave; seamless.
QImage Background() {
  QImage image(64, 64, QImage::Format_RGB32);
  QPainter p(&image);
  p.fillRect(image.rect(), QColor(0xE2, 0xE8, 0xEF));
  p.setPen(QColor(0xCF, 0xD8, 0xE3));
  for (int i = -64; i < 64; i += 8) p.drawLine(i, 64, i + 64, 0);
  return image;
}

// A disc: silver ring, blue label, hole.
QImage Icon() {
  return Drawn(64, 64, [](QPainter& p) {
    QRadialGradient disc(32, 32, 30);
    disc.setColorAt(0, QColor(0xF4, 0xF6, 0xF8));
    disc.setColorAt(0.7, QColor(0xB8, 0xC4, 0xD2));
    disc.setColorAt(1, QColor(0x88, 0x98, 0xAC));
    p.setPen(QPen(QColor(0x50, 0x60, 0x78), 1.5));
    p.setBrush(disc);
    p.drawEllipse(QPointF(32, 32), 29, 29);
    p.setBrush(QColor(0x2A, 0x6E, 0xC8));
    p.drawEllipse(QPointF(32, 32), 12, 12);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(32, 32), 4, 4);
  });
}

// A rounded w x h button body with a two-tone vertical gradient.
QImage Button(QColor top, QColor bottom, QColor border, int sink, int w = 69, int h = 26) {
  QImage image = Canvas(w, h);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient g(0, 0, 0, h);
  g.setColorAt(0, top);
  g.setColorAt(0.5, top.darker(108));
  g.setColorAt(0.51, bottom.lighter(104));
  g.setColorAt(1, bottom);
  p.setPen(QPen(border, 1));
  p.setBrush(g);
  p.drawRoundedRect(QRectF(0.5, 0.5 + sink, w - 1, h - 1 - sink), 5, 5);
  return image;
}

// Normal, down and hover looks of a button of w x h.
bool ButtonSet(int w, int h, const QString& base, const char* const suffixes[3]) {
  bool ok = Save(Button(QColor(0x5A, 0x8C, 0xD2), QColor(0x2C, 0x5C, 0xA8), QColor(0x1C, 0x3C, 0x70), 0, w, h),
                 base + suffixes[0] + ".png");
  ok = Save(Button(QColor(0x2C, 0x5C, 0xA8), QColor(0x1E, 0x46, 0x88), QColor(0x10, 0x28, 0x50), 1, w, h),
            base + suffixes[1] + ".png") && ok;
  ok = Save(Button(QColor(0x78, 0xAA, 0xEC), QColor(0x3E, 0x74, 0xC4), QColor(0x1C, 0x3C, 0x70), 0, w, h),
            base + suffixes[2] + ".png") && ok;
  return ok;
}

// A button of 31 x 23 with a yellow folder on it.
QImage FolderButton(QImage body) {
  QPainter p(&body);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(0x8A, 0x66, 0x10), 1));
  p.setBrush(QColor(0xF2, 0xC6, 0x4A));
  p.drawRoundedRect(QRectF(8.5, 6.5, 6, 3), 1, 1);
  p.drawRoundedRect(QRectF(8.5, 8.5, 14, 9), 1.5, 1.5);
  return body;
}

// The splash: a light sky gradient with a disc at the top right; the
// window's labels carry every text.
QImage Splash() {
  QImage image(480, 300, QImage::Format_RGB32);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient sky(0, 0, 0, 300);
  sky.setColorAt(0, QColor(0x3A, 0x6E, 0xB8));
  sky.setColorAt(0.45, QColor(0xA8, 0xC8, 0xEC));
  sky.setColorAt(0.6, QColor(0xEE, 0xF3, 0xF9));
  sky.setColorAt(1, QColor(0xE0, 0xE8, 0xF2));
  p.fillRect(image.rect(), sky);
  p.drawImage(QRect(40, 30, 96, 96), Icon());
  p.setPen(QPen(QColor(0x2A, 0x6E, 0xC8), 3));
  p.drawLine(40, 176, 440, 176);
  return image;
}

// The middle panel of the main window: a soft vertical gradient.
QImage Middle() {
  QImage image(64, 64, QImage::Format_RGB32);
  QPainter p(&image);
  QLinearGradient g(0, 0, 0, 64);
  g.setColorAt(0, QColor(0xDC, 0xE6, 0xF2));
  g.setColorAt(1, QColor(0xB4, 0xC8, 0xE0));
  p.fillRect(image.rect(), g);
  return image;
}

void Circle(QPainter& p, QColor fill) {
  QRadialGradient g(14, 12, 20);
  g.setColorAt(0, fill.lighter(140));
  g.setColorAt(1, fill);
  p.setPen(QPen(fill.darker(140), 1.5));
  p.setBrush(g);
  p.drawEllipse(QPointF(16, 16), 14.5, 14.5);
}

QImage InfoIcon() {
  return Drawn(32, 32, [](QPainter& p) {
    Circle(p, QColor(0x1E, 0x64, 0xC8));
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(16, 9), 2.5, 2.5);
    p.drawRoundedRect(QRectF(13.5, 13, 5, 12), 1.5, 1.5);
  });
}

QImage HelpIcon() {
  return Drawn(32, 32, [](QPainter& p) {
    Circle(p, QColor(0x2E, 0x9A, 0x48));
    QPainterPath hook;
    hook.moveTo(10.5, 12);
    hook.arcTo(QRectF(10.5, 6, 11, 11), 180, -270);
    hook.lineTo(16, 20);
    p.setPen(QPen(Qt::white, 3.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(hook);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(16, 25), 2, 2);
  });
}

QImage WarningIcon() {
  return Drawn(32, 32, [](QPainter& p) {
    QPainterPath triangle;
    triangle.moveTo(16, 2);
    triangle.lineTo(30.5, 29);
    triangle.lineTo(1.5, 29);
    triangle.closeSubpath();
    p.setPen(QPen(QColor(0x9A, 0x72, 0x00), 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(QColor(0xF6, 0xC4, 0x1E));
    p.drawPath(triangle);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x20, 0x20, 0x20));
    p.drawRoundedRect(QRectF(14.2, 10, 3.6, 11), 1.2, 1.2);
    p.drawEllipse(QPointF(16, 25), 2, 2);
  });
}

QImage ErrorIcon() {
  return Drawn(32, 32, [](QPainter& p) {
    Circle(p, QColor(0xC8, 0x24, 0x24));
    p.setPen(QPen(Qt::white, 3.5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(10.5, 10.5), QPointF(21.5, 21.5));
    p.drawLine(QPointF(21.5, 10.5), QPointF(10.5, 21.5));
  });
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: skinpainter <images folder>\n");
    return 2;
  }
  const QString dir = QString::fromLocal8Bit(argv[1]);
  if (!QDir().mkpath(dir + "/buttons") || !QDir().mkpath(dir + "/mainWindow")) return 1;
  bool ok = Save(Background(), dir + "/bk_g.png");
  ok = Save(Icon(), dir + "/Icon.png") && ok;
  const QString b = dir + "/buttons/Child_btn_";
  ok = Save(Button(QColor(0x5A, 0x8C, 0xD2), QColor(0x2C, 0x5C, 0xA8), QColor(0x1C, 0x3C, 0x70), 0),
            b + "Normal.png") && ok;
  ok = Save(Button(QColor(0x2C, 0x5C, 0xA8), QColor(0x1E, 0x46, 0x88), QColor(0x10, 0x28, 0x50), 1),
            b + "Down.png") && ok;
  ok = Save(Button(QColor(0x78, 0xAA, 0xEC), QColor(0x3E, 0x74, 0xC4), QColor(0x1C, 0x3C, 0x70), 0),
            b + "Hover.png") && ok;
  ok = Save(Button(QColor(0xC4, 0xC8, 0xCE), QColor(0xA8, 0xAE, 0xB6), QColor(0x80, 0x86, 0x8E), 0),
            b + "Disable.png") && ok;
  ok = Save(InfoIcon(), dir + "/MsgIcon_Info.png") && ok;
  ok = Save(HelpIcon(), dir + "/MsgIcon_Help.png") && ok;
  ok = Save(WarningIcon(), dir + "/MsgIcon_Warning.png") && ok;
  ok = Save(ErrorIcon(), dir + "/MsgIcon_Error.png") && ok;
  ok = Save(Splash(), dir + "/splash.jpg") && ok;
  ok = Save(Middle(), dir + "/mainWindow/middle.png") && ok;
  static const char* const kToolBar[3] = {"normal", "down", "Hover"};
  ok = ButtonSet(31, 25, dir + "/buttons/toolBarBtn_", kToolBar) && ok;
  static const char* const kBtn[3] = {"Normal", "Down", "Hover"};
  ok = ButtonSet(73, 27, dir + "/buttons/btn_", kBtn) && ok;
  static const char* const kFolder[3] = {"normal", "down", "hover"};
  ok = ButtonSet(31, 23, dir + "/buttons/folder_", kFolder) && ok;
  for (const char* state : kFolder) {
    const QString path = dir + "/buttons/folder_" + state + ".png";
    ok = Save(FolderButton(QImage(path)), path) && ok;
  }
  return ok ? 0 : 1;
}
