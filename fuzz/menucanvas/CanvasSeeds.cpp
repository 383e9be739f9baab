// Writes the seeds of the canvas target into a folder: small canvases saved
// by the canvas itself, and a copy damaged by hand. The files are kept in
// fuzz/menucanvas/seeds; run this again when the canvas's file form changes:
//   fuzz_canvasseeds fuzz/menucanvas/seeds
#include <QApplication>
#include <QColor>
#include <QFile>
#include <QPainter>
#include <QPixmap>
#include <QRect>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "CanvasFile.h"
#include "DiagramScene.h"
#include "PicItem.h"
#include "TextItem.h"

namespace {

QPixmap Picture(int w, int h, QColor color) {
  QPixmap picture(w, h);
  picture.fill(color);
  QPainter painter(&picture);
  painter.fillRect(0, 0, w / 2, h / 2, Qt::white);
  return picture;
}

MENUFRAME_DATA* Record(int index, int kind) {
  auto* data = new MENUFRAME_DATA;
  data->nPage = 1;
  data->nIndex = index;
  data->nKind = kind;
  data->bFlag = 1;
  data->nItem = index;
  return data;
}

void StartPage(CDiagramScene& scene) {
  QPixmap background = Picture(72, 58, QColor(20, 40, 90));
  scene.SetBkImage(background);
  scene.setSceneRect(0, 0, 72, 58);
}

// One of every kind of item, with the frame records the frames, captions
// and buttons keep.
void FillPage(CDiagramScene& scene) {
  scene.AddTextItem(QStringLiteral("Menu"), QPoint(4, 2), nullptr, DVD_ITEM_PAGE_TITLE, 12);
  scene.AddTextItem(QStringLiteral("Note"), QPoint(40, 2), nullptr, DVD_ITEM_USER_TEXT, 8);
  CPicItem* frame = scene.AddImageItem(Picture(16, 12, Qt::red), QRect(4, 16, 16, 12), Record(0, 0), true,
                                       DVD_ITEM_TITLE_FRAME);
  frame->setData(ITEM_DATA_FRAME_PIXMAP, Picture(4, 4, Qt::yellow));
  scene.AddTextItem(QStringLiteral("Title 1"), QPoint(4, 30), Record(0, 1), DVD_ITEM_TITLE_CAPTION, 8);
  scene.AddImageItem(Picture(8, 8, Qt::green), QRect(30, 46, 8, 8), Record(0, 2), false, DVD_ITEM_PLAY_BUTTON);
  scene.AddImageItem(Picture(8, 8, Qt::blue), QRect(50, 20, 0, 0), nullptr, false, DVD_ITEM_USER_PICTURE);
}

bool Write(CDiagramScene& scene, const std::string& folder, const char* name) {
  const std::string path = folder + "/" + name;
  if (canvastest::SaveCanvas(scene, path)) return true;
  fprintf(stderr, "canvasseeds: cannot write %s\n", path.c_str());
  return false;
}

// The page with the blob of one item cut short, one record a byte short,
// and an item of a kind the canvas does not know.
bool WriteDamaged(const std::string& folder, const char* from, const char* name) {
  QFile in(QString::fromStdString(folder + "/" + from));
  if (!in.open(QIODevice::ReadOnly)) return false;
  QByteArray text = in.readAll();
  int at = text.indexOf("<data>", text.indexOf("TextItemData"));
  const int end = text.indexOf("</data>", at);
  if (at < 0 || end < 0) return false;
  at += 6;
  text.remove(at + (end - at) / 8 * 4, end - at - (end - at) / 8 * 4);
  at = text.indexOf("<UserData>");
  const int record = text.indexOf("<data>", at) + 6;
  if (at < 0 || record < 6) return false;
  text.replace(record, 28, "AQAAAAAAAAAAAAAAAQAAAAAAAA==");  // 19 bytes
  const int type = text.lastIndexOf("<type>");
  if (type < 0) return false;
  text.replace(type, 7, "<type>42");
  QFile out(QString::fromStdString(folder + "/" + name));
  return out.open(QIODevice::WriteOnly) && out.write(text) == text.size();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: %s <folder>\n", argv[0]);
    return 2;
  }
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  const std::string folder = argv[1];
  bool ok = true;
  {
    CDiagramScene scene;
    StartPage(scene);
    ok = Write(scene, folder, "empty.xml") && ok;
    FillPage(scene);
    ok = Write(scene, folder, "page.xml") && ok;
  }
  {
    CDiagramScene scene;
    StartPage(scene);
    scene.AddTextItem(QStringLiteral("Only"), QPoint(-1, -1), nullptr, DVD_ITEM_USER_TEXT, 10);
    ok = Write(scene, folder, "text.xml") && ok;
  }
  ok = ok && WriteDamaged(folder, "page.xml", "damaged.xml");
  return ok ? 0 : 1;
}
