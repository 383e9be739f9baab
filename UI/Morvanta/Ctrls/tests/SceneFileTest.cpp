// The canvas's sub-tree of the project file: a page written and read back
// whole, checked with xmllint and base64, and damaged files that lose only
// their damaged items.
#include <gtest/gtest.h>

#include <QDataStream>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QLinearGradient>
#include <QRegularExpression>
#include <QtEndian>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "CanvasFile.h"
#include "GuiTestSupport.h"
#include "ItemBlob.h"
#include "PicItem.h"
#include "TestFiles.h"
#include "TestLog.h"
#include "TextItem.h"

namespace {

using canvastest::LoadCanvas;
using canvastest::SaveCanvas;

const QColor kLeft(200, 30, 30), kRight(30, 30, 200);

// The round-trip test compares these pictures mostly by size, with one colour sample at pixel (5,
// 5), so one flat colour is enough.
QPixmap Filled(int w, int h, QColor color) {
  QPixmap picture(w, h);
  picture.fill(color);
  return picture;
}

// Left half red, right half blue.
QPixmap Halves(int w, int h) {
  // For an odd width the right half gets the extra column: w = 721 paints columns 0–359 in kLeft
  // and 360–720 in kRight.
  QPixmap picture(w, h);
  QPainter painter(&picture);
  painter.fillRect(0, 0, w / 2, h, kLeft);
  painter.fillRect(w / 2, 0, w - w / 2, h, kRight);
  return picture;
}

// The canvas's own items, topmost first.
QList<QGraphicsItem*> Items(CDiagramScene& scene) {
  QList<QGraphicsItem*> items = scene.items();
  // Dropping the background and the selection rectangle leaves only the items a page adds or a
  // file brings back, so counts and index-by-index comparisons ignore the canvas's fixed items.
  items.removeAll(scene.backgroundItem());
  items.removeAll(reinterpret_cast<QGraphicsItem*>(scene.rubberItem()));
  return items;
}

// Each padding byte gets a different non-zero value, so the round trip can tell kept padding from
// zeroed padding at bytes 13–15 of the written record. nItem is 10 + index, so every frame's
// record differs; frame 2, for example, carries 12.
MENUFRAME_DATA* Record(int index) {
  auto* data = new MENUFRAME_DATA;
  data->nPage = 1;
  data->nIndex = index;
  data->nKind = 0;
  data->bFlag = 1;
  data->padding[0] = 0xA5;
  data->padding[1] = 0x5A;
  data->padding[2] = 0x01;
  data->nItem = 10 + index;
  return data;
}

// An item without frame data gives an empty vector, so two items that both lack a record compare
// equal. Otherwise the result is the kMenuFrameDataBytes-long form written by PutMenuFrameData,
// the same form the file stores.
std::vector<uint8_t> RecordBytes(const QGraphicsItem* item) {
  std::vector<uint8_t> bytes(kMenuFrameDataBytes);
  const MENUFRAME_DATA* data = GetItemFrameData(item);
  if (!data) return {};
  PutMenuFrameData(bytes.data(), *data);
  return bytes;
}

QImage Render(CDiagramScene& scene) {
  // The white fill gives parts the scene leaves unpainted a known colour. Source and target
  // rectangles match, so each scene unit is one pixel.
  QImage image(720, 576, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  scene.render(&painter, QRectF(0, 0, 720, 576), QRectF(0, 0, 720, 576));
  return image;
}

// EXPECT rather than ASSERT records a failing exit status but still returns the output. Trailing
// newlines are stripped, so an xmllint count printed as "8\n" compares equal to "8".
std::string Tool(const std::vector<std::string>& argv) {
  int status = -1;
  std::string out = mvtest::RunAndCapture(argv, &status);
  EXPECT_EQ(status, 0) << argv[0];
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

// The page holds eight items: a bold title, two user texts, four frames with records and one user
// picture. That is the count the XPath check expects.
void MakePage(CDiagramScene& scene) {
  scene.setSceneRect(0, 0, 720, 576);
  QPixmap ground = Halves(720, 576);
  scene.SetBkImage(ground);
  CTextItem* title = scene.AddTextItem("Big title", QPoint(200, 30), nullptr, DVD_ITEM_PAGE_TITLE, 24);
  QFont bold = title->font();
  bold.setBold(true);
  title->setFont(bold);
  title->setDefaultTextColor(QColor(10, 120, 200));
  scene.AddTextItem("One", QPoint(100, 480), nullptr, DVD_ITEM_USER_TEXT, 14);
  // "Two" is added after "One" at the same stacking value, and the round trip checks that it stays
  // on top.
  scene.AddTextItem("Two", QPoint(110, 485), nullptr, DVD_ITEM_USER_TEXT, 14);  // over "One", same z
  for (int i = 0; i < 4; ++i) {
    // pictures of half size, scaled to their frames
    CPicItem* frame = scene.AddImageItem(Filled(60, 45, QColor(20, 60 * i, 90)), QRect(40 + 170 * i, 200, 120, 90),
                                         Record(i), i == 0, DVD_ITEM_TITLE_FRAME);
    // Frame 1 alone carries extra pixmaps of sizes 12, 13 and 14. Because the sizes differ, a
    // pixmap that comes back under the wrong key changes a compared size.
    if (i == 1) {
      frame->setData(ITEM_DATA_HOVER_PIXMAP, Filled(12, 12, Qt::yellow));
      frame->setData(ITEM_DATA_MASK_PIXMAP, Filled(13, 13, Qt::white));
      frame->setData(ITEM_DATA_FRAME_PIXMAP, Filled(14, 14, Qt::black));
    }
  }
  // A zero size lets the item take its picture's size; the damage test sees the same thing as a
  // 80×60 rectangle from an 80×60 picture.
  scene.AddImageItem(Filled(50, 40, Qt::green), QRect(QPoint(600, 450), QSize(0, 0)), nullptr, false,
                     DVD_ITEM_USER_PICTURE);
}

TEST(CanvasFile, RoundTripKeepsEveryItem) {
  mvgui::App();
  const std::string file = mvtest::MakeTempDir("page") + "/page.xml";
  CDiagramScene saved;
  MakePage(saved);
  ASSERT_TRUE(SaveCanvas(saved, file));

  // One theItem element is expected for each of the eight items on the page.
  EXPECT_EQ(Tool({"xmllint", "--xpath", "count(//theItem)", file}), "8");
  EXPECT_EQ(Tool({"xmllint", "--xpath", "count(//theItem[type=1]/PicItemData/Paramters)", file}), "1");
  // Four type-5 items carry UserData, as many as the frames MakePage gave a record.
  EXPECT_EQ(Tool({"xmllint", "--xpath", "count(//theItem[type=5]/PicItemData/UserData)", file}), "4");

  // the canvas blob: the rectangle as big-endian doubles, then the empty
  // brush, then the background as int32 1 and a PNG
  const std::string base64 = Tool({"xmllint", "--xpath", "string(/Root/DiagramSceneData/Paramters/data)", file});
  // The extracted base64 text goes to its own file because base64 -d reads it from there.
  const std::string b64file = file + ".b64";
  ASSERT_TRUE(mvtest::WriteFile(b64file, base64));
  const std::string blob = Tool({"base64", "-d", b64file});
  // The canvas's count must equal the decoded byte size, not the base64 text length.
  EXPECT_EQ(Tool({"xmllint", "--xpath", "string(/Root/DiagramSceneData/Paramters/count)", file}),
            std::to_string(blob.size()));
  // The blob must reach past offset 124 so both eight-byte slices below read real bytes.
  ASSERT_GT(blob.size(), 124u);
  EXPECT_EQ(blob.substr(16, 8), std::string("\x40\x86\x80\x00\x00\x00\x00\x00", 8));  // 720
  // The checked bytes are the int32 written just before the background followed by the start of
  // the PNG, so the int32 sits at offset 116 and the PNG at 120.
  EXPECT_EQ(blob.substr(116, 8), std::string("\x00\x00\x00\x01\x89\x50\x4E\x47", 8));

  CDiagramScene loaded;
  // Starting from a 100×100 rectangle proves that 720×576 below came from the file and not from a
  // default.
  loaded.setSceneRect(0, 0, 100, 100);
  ASSERT_TRUE(LoadCanvas(loaded, file));
  EXPECT_EQ(loaded.sceneRect(), QRectF(0, 0, 720, 576));
  // Comparing by index assumes loading restores the same stacking order as the saved page.
  const QList<QGraphicsItem*> before = Items(saved), after = Items(loaded);
  ASSERT_EQ(after.size(), before.size());
  for (int i = 0; i < before.size(); ++i) {
    SCOPED_TRACE("item " + std::to_string(i));
    const QGraphicsItem* a = before[i];
    const QGraphicsItem* b = after[i];
    EXPECT_EQ(GetDvdItemType(b), GetDvdItemType(a));
    EXPECT_EQ(b->sceneBoundingRect(), a->sceneBoundingRect());
    EXPECT_EQ(b->zValue(), a->zValue());
    EXPECT_EQ(RecordBytes(b), RecordBytes(a));
    if (auto* ta = dynamic_cast<const CTextItem*>(a)) {
      auto* tb = dynamic_cast<const CTextItem*>(b);
      ASSERT_NE(tb, nullptr);
      EXPECT_EQ(tb->toPlainText(), ta->toPlainText());
      EXPECT_EQ(tb->font().family(), ta->font().family());
      EXPECT_EQ(tb->font().pointSize(), ta->font().pointSize());
      EXPECT_EQ(tb->font().bold(), ta->font().bold());
      EXPECT_EQ(tb->defaultTextColor(), ta->defaultTextColor());
    } else {
      auto* pa = dynamic_cast<const CPicItem*>(a);
      auto* pb = dynamic_cast<const CPicItem*>(b);
      ASSERT_TRUE(pa && pb);
      EXPECT_EQ(pb->pixmap().size(), pa->pixmap().size());
      EXPECT_EQ(pb->pixmap().toImage().pixelColor(5, 5), pa->pixmap().toImage().pixelColor(5, 5));
      // A key left unset gives an empty pixmap on both sides, so in practice only frame 1's extra
      // pixmaps and any stored source picture are compared.
      for (int key : {int(ITEM_DATA_SOURCE_PICTURE), int(ITEM_DATA_HOVER_PIXMAP), int(ITEM_DATA_MASK_PIXMAP),
                      int(ITEM_DATA_FRAME_PIXMAP)})
        EXPECT_EQ(pb->data(key).value<QPixmap>().size(), pa->data(key).value<QPixmap>().size()) << key;
    }
  }
  // the records' padding bytes survive
  const std::vector<uint8_t> record = RecordBytes(after[3]);
  ASSERT_EQ(record.size(), 20u);
  EXPECT_EQ(record[13], 0xA5);
  EXPECT_EQ(record[14], 0x5A);
  EXPECT_EQ(record[15], 0x01);
  // at one stacking value the later added stays on top: "Two", "One",
  // then the title at the bottom of the list
  auto* top = dynamic_cast<CTextItem*>(after[after.size() - 3]);
  auto* below = dynamic_cast<CTextItem*>(after[after.size() - 2]);
  ASSERT_TRUE(top && below);
  EXPECT_EQ(top->toPlainText(), "Two");
  EXPECT_EQ(below->toPlainText(), "One");
  // The point (115, 495) lies inside both boxes, since "One" starts at (100, 480) and "Two" at
  // (110, 485). itemAt returning "Two" proves it was restored above "One".
  const QPointF overlap(115, 495);
  ASSERT_TRUE(top->sceneBoundingRect().contains(overlap) && below->sceneBoundingRect().contains(overlap));
  EXPECT_EQ(loaded.itemAt(overlap, QTransform()), top);
  // the background, probed
  const QImage imageBefore = Render(saved), imageAfter = Render(loaded);
  // Four probes sit in the corners, two per colour half. The probe at (355, 150) is just left of
  // the middle at 360 and clear of every item.
  for (QPoint p : {QPoint(20, 20), QPoint(700, 20), QPoint(20, 560), QPoint(700, 560), QPoint(355, 150)}) {
    EXPECT_TRUE(mvgui::Near(imageAfter.pixelColor(p), imageBefore.pixelColor(p), 2)) << p.x() << "," << p.y();
  }
  // Comparing both renders alone would pass if both lost the background; these absolute checks tie
  // the result to the halves picture.
  EXPECT_TRUE(mvgui::Near(imageAfter.pixelColor(20, 20), kLeft, 2));
  EXPECT_TRUE(mvgui::Near(imageAfter.pixelColor(700, 560), kRight, 2));
}

// The blob of the first `section` element in xml.
QByteArray FirstBlob(const QString& xml, const QString& section) {
  // The count and data must follow the section's opening tag directly. On no match the capture is
  // empty, so the result is empty and callers' isEmpty assertions stop the test.
  const QRegularExpression re("<" + section + ">\\s*<Paramters>\\s*<count>\\d+</count>\\s*<data>([^<]*)</data>");
  const QRegularExpressionMatch m = re.match(xml);
  EXPECT_TRUE(m.hasMatch()) << section.toStdString();
  return QByteArray::fromBase64(m.captured(1).toLatin1());
}

// The count is written apart from the blob, so a case can claim more bytes than it holds. A
// negative count leaves out Paramters, an empty section gives an item with only a type, and a
// record adds a UserData element.
QString ItemXml(int type, const QString& section, const QByteArray& blob, qint64 count,
                const QByteArray* record = nullptr) {
  QString xml = QString("<theItem><type>%1</type>").arg(type);
  if (section.isEmpty()) return xml + "</theItem>";
  xml += "<" + section + ">";
  if (count >= 0)
    xml += QString("<Paramters><count>%1</count><data>%2</data></Paramters>")
               .arg(count)
               .arg(QString::fromLatin1(blob.toBase64()));
  if (record) xml += "<UserData><data>" + QString::fromLatin1(record->toBase64()) + "</data></UserData>";
  return xml + "</" + section + "></theItem>";
}

QString ReadText(const std::string& path) {
  QFile f(QString::fromStdString(path));
  EXPECT_TRUE(f.open(QIODevice::ReadOnly));
  return QString::fromUtf8(f.readAll());
}

void WriteText(const std::string& path, const QString& text) {
  QFile f(QString::fromStdString(path));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(text.toUtf8());
}

// The make function returns the text of one theItem. canvasDamaged also makes the test rewrite the
// canvas's own count.
struct DamageCase {
  const char* name;
  // the bad theItem, from a good text blob, a good frame blob and its record
  QString (*make)(const QByteArray& text, const QByteArray& frame, const QByteArray& record);
  bool canvasDamaged = false;
};

// The blob is taken by value, so the caller's frame blob stays good. The NaN's bits are written
// most significant byte first: i = 0 takes bits 56–63 into byte 4, and i = 7 takes bits 0–7 into
// byte 11.
QByteArray WithNanRect(QByteArray blob) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  uint64_t bits;
  memcpy(&bits, &nan, 8);
  for (int i = 0; i < 8; ++i) blob[4 + i] = char(bits >> (56 - 8 * i));  // the rectangle's x
  return blob;
}

const DamageCase kDamage[] = {
    {"count 4294967295, short data",
     [](const QByteArray& text, const QByteArray&, const QByteArray&) {
       // The count is 2^32 − 1 while only 10 bytes follow, so any length taken from the count
       // overruns the data.
       return ItemXml(2, "TextItemData", text.left(10), 4294967295LL);
     }},
    {"truncated blob",
     [](const QByteArray& text, const QByteArray&, const QByteArray&) {
       // Here the count is honest about the data, but the blob stops halfway through what a text
       // needs.
       return ItemXml(2, "TextItemData", text.left(text.size() / 2), text.size() / 2);
     }},
    {"19-byte UserData",
     [](const QByteArray&, const QByteArray& frame, const QByteArray& record) {
       // The record is one byte short of the 20 a frame record takes.
       const QByteArray shorter = record.left(19);
       return ItemXml(5, "PicItemData", frame, frame.size(), &shorter);
     }},
    {"frame without its record",
     [](const QByteArray&, const QByteArray& frame, const QByteArray&) {
       // A frame needs a record, and this item has none.
       return ItemXml(5, "PicItemData", frame, frame.size());
     }},
    {"NaN rectangle",
     [](const QByteArray&, const QByteArray& frame, const QByteArray& record) {
       return ItemXml(5, "PicItemData", WithNanRect(frame), frame.size(), &record);
     }},
    {"type 5 holding a text blob",
     [](const QByteArray& text, const QByteArray&, const QByteArray&) {
       // The type and section disagree, so the blob must be rejected even though it is itself
       // sound.
       return ItemXml(5, "TextItemData", text, text.size());
     }},
    {"type 3 holding a user text",
     [](const QByteArray& text, const QByteArray&, const QByteArray&) {
       return ItemXml(3, "TextItemData", text, text.size());
     }},
    {"type 0",
     [](const QByteArray&, const QByteArray&, const QByteArray&) { return ItemXml(0, QString(), {}, -1); }},
    {"no Paramters",
     [](const QByteArray&, const QByteArray&, const QByteArray&) { return ItemXml(2, "TextItemData", {}, -1); }},
    {"canvas blob short",
     [](const QByteArray&, const QByteArray&, const QByteArray&) { return ItemXml(0, QString(), {}, -1); },
     true},
};

TEST(CanvasFile, DamagedItemsAreLeftOut) {
  mvgui::App();
  ASSERT_TRUE(mvtest::OpenTestLog(mvtest::AppDir()));
  const std::string dir = mvtest::MakeTempDir("damaged");
  const std::string good = dir + "/good.xml";
  {
    CDiagramScene page;
    page.setSceneRect(0, 0, 720, 576);
    QPixmap ground = Halves(720, 576);
    page.SetBkImage(ground);
    // The good page has exactly one text and one frame, and every case must load back exactly
    // these two.
    page.AddTextItem("Keep", QPoint(100, 100), nullptr, DVD_ITEM_USER_TEXT, 14);
    page.AddImageItem(Filled(80, 60, Qt::darkGreen), QRect(QPoint(300, 300), QSize(0, 0)), Record(0), false,
                      DVD_ITEM_TITLE_FRAME);
    ASSERT_TRUE(SaveCanvas(page, good));
  }
  const QString xml = ReadText(good);
  const QByteArray text = FirstBlob(xml, "TextItemData"), frame = FirstBlob(xml, "PicItemData");
  // The record uses the same 20-byte form the file stores. The unique_ptr frees Record's
  // allocation because only its bytes are needed here.
  QByteArray record(kMenuFrameDataBytes, '\0');
  {
    const std::unique_ptr<MENUFRAME_DATA> data(Record(2));
    PutMenuFrameData(reinterpret_cast<uint8_t*>(record.data()), *data);
  }
  ASSERT_FALSE(text.isEmpty());
  ASSERT_FALSE(frame.isEmpty());

  for (const DamageCase& c : kDamage) {
    SCOPED_TRACE(c.name);
    QString damaged = xml;
    // the bad item goes first, so the good ones are read after it
    const int at = damaged.indexOf("<theItem>");
    ASSERT_GE(at, 0);
    damaged.insert(at, c.make(text, frame, record));
    if (c.canvasDamaged) {
      // the canvas's count claims more than its data holds
      const int count = damaged.indexOf("<count>", damaged.indexOf("<DiagramSceneData>")) + 7;
      damaged.replace(count, damaged.indexOf("</count>", count) - count, "999999");
    }
    const std::string path = dir + "/case.xml";
    WriteText(path, damaged);
    const size_t logBefore = mvtest::TestLogText().size();

    CDiagramScene loaded;
    // 720×480 differs from the saved 720×576, so a canvas that was rejected shows by leaving this
    // rectangle as it was.
    loaded.setSceneRect(0, 0, 720, 480);
    ASSERT_TRUE(LoadCanvas(loaded, path));
    const QList<QGraphicsItem*> items = Items(loaded);
    ASSERT_EQ(items.size(), 2);
    unsigned kinds = 0;
    // The bit mask collapses duplicates, so it only proves which kinds are present. The size check
    // above is what rules out two items of one kind.
    for (QGraphicsItem* item : items) kinds |= 1u << GetDvdItemType(item);
    EXPECT_EQ(kinds, (1u << DVD_ITEM_USER_TEXT) | (1u << DVD_ITEM_TITLE_FRAME));
    for (QGraphicsItem* item : items) {
      if (auto* t = dynamic_cast<CTextItem*>(item)) {
        EXPECT_EQ(t->toPlainText(), "Keep");
        EXPECT_EQ(t->scenePos(), QPointF(100, 100));
      } else {
        // The frame was added with a zero size, so its rectangle is the 80×60 picture placed at
        // (300, 300).
        EXPECT_EQ(item->sceneBoundingRect(), QRectF(300, 300, 80, 60));
        EXPECT_EQ(RecordBytes(item).size(), 20u);
      }
    }
    if (c.canvasDamaged) {
      EXPECT_EQ(loaded.sceneRect(), QRectF(0, 0, 720, 480));
      EXPECT_TRUE(loaded.backgroundItem()->pixmap().isNull());
    } else {
      EXPECT_EQ(loaded.sceneRect(), QRectF(0, 0, 720, 576));
      EXPECT_FALSE(loaded.backgroundItem()->pixmap().isNull());
    }
    // Every case must write something to the log, so no damaged item is dropped without a record.
    EXPECT_GT(mvtest::TestLogText().size(), logBefore) << "nothing logged";
  }
}

// A gradient background brush keeps its stops in the canvas blob; a stop
// count the blob cannot hold makes the canvas data damaged, not a huge
// allocation.
TEST(CanvasFile, GradientStopCountIsBoundedByTheBlob) {
  mvgui::App();
  ASSERT_TRUE(mvtest::OpenTestLog(mvtest::AppDir()));
  const std::string dir = mvtest::MakeTempDir("gradient");
  const std::string good = dir + "/good.xml";
  {
    CDiagramScene page;
    page.setSceneRect(0, 0, 720, 576);
    QPixmap ground = Halves(720, 576);
    page.SetBkImage(ground);
    QLinearGradient gradient(0, 0, 720, 0);
    gradient.setColorAt(0, kLeft);
    gradient.setColorAt(1, kRight);
    page.setBackgroundBrush(gradient);
    page.AddTextItem("Keep", QPoint(100, 100), nullptr, DVD_ITEM_USER_TEXT, 14);
    ASSERT_TRUE(SaveCanvas(page, good));
  }
  const QString xml = ReadText(good);
  const QByteArray blob = FirstBlob(xml, "DiagramSceneData");
  // rectangle, style, colour, four modes, then the stop count
  constexpr int kStopCount = 32 + 1 + 11 + 16;
  ASSERT_GT(blob.size(), kStopCount + 4);
  // Byte 32 holds the brush style, which must be the linear gradient for the stop count at offset
  // 61 to exist.
  ASSERT_EQ(uint8_t(blob[32]), uint8_t(Qt::LinearGradientPattern));
  ASSERT_EQ(qFromBigEndian<quint32>(blob.constData() + kStopCount), 2u);

  // a stop is a double and a colour
  const quint32 pastTheEnd = quint32(blob.size() - kStopCount - 4) / (8 + 11) + 1;
  const struct {
    const char* name;
    quint32 stops;
    bool damaged;
  } cases[] = {{"its own two stops", 2, false},
               {"one stop more than the blob holds", pastTheEnd, true},
               {"0x7ffffff0 stops", 0x7ffffff0u, true},
               {"0xffffffff stops", 0xffffffffu, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QByteArray changed = blob;
    qToBigEndian<quint32>(c.stops, changed.data() + kStopCount);
    QString text = xml;
    // This swap relies on the canvas blob's base64 text appearing only once in the file.
    text.replace(QString::fromLatin1(blob.toBase64()), QString::fromLatin1(changed.toBase64()));
    const std::string path = dir + "/case.xml";
    WriteText(path, text);
    const size_t logBefore = mvtest::TestLogText().size();

    CDiagramScene loaded;
    loaded.setSceneRect(0, 0, 720, 480);
    ASSERT_TRUE(LoadCanvas(loaded, path));
    // Only the "Keep" text is an item, so each case must keep it whether or not the canvas is
    // damaged.
    EXPECT_EQ(Items(loaded).size(), 1);
    if (c.damaged) {
      EXPECT_EQ(loaded.sceneRect(), QRectF(0, 0, 720, 480));
      EXPECT_TRUE(loaded.backgroundItem()->pixmap().isNull());
      EXPECT_GT(mvtest::TestLogText().size(), logBefore) << "nothing logged";
    } else {
      EXPECT_EQ(loaded.sceneRect(), QRectF(0, 0, 720, 576));
      EXPECT_FALSE(loaded.backgroundItem()->pixmap().isNull());
    }
  }
}

}  // namespace
