/*
 * Keeps one menu page canvas: a disabled background picture stacked lowest, a dashed rubber-band
 * rectangle, and picture and text items added by callers, by tool box drops or by loading. A left
 * press on empty canvas or on the background starts a rubber band that selects by area. Delete,
 * Backspace and the context menus remove only user pictures, user texts and page titles. Texts
 * report lostFocus to editorLostFocus, which removes those left empty. SaveData writes the canvas
 * blob and then each item topmost first, and LoadData clears the canvas, reads that blob in the
 * same field order and re-adds the items bottom first.
 */
#include "DiagramScene.h"

#include <QDataStream>
#include <QFileDialog>
#include <QGraphicsRectItem>
#include <QGraphicsSceneDragDropEvent>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsView>
#include <QImageReader>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPainterPath>
#include <QPen>
#include <QTextCursor>
#include <string>

#include "Config/ConfigApi.h"
#include "ItemBlob.h"
#include "LogClient.h"
#include "PicItem.h"
#include "TextItem.h"
#include "UserFolders.h"
#include "XmlValues.h"

namespace {

// Must match the type CDragLabel::MakeDragData writes, or drops are ignored.
const QString kToolType = QStringLiteral("application/toolbox");
// Fixed stacking values: pictures at 2 always sit over texts at 1, whether added or loaded.
constexpr double kTextZ = 1;
constexpr double kPictureZ = 2;
// Tool kinds of the tool box labels.
constexpr qint32 kToolText = 0;
constexpr qint32 kToolPicture = 1;

// Deletes what the canvas holds but its own two items, parents only (their
// children go with them).
template <class Keep>
void DeleteItems(QGraphicsScene* scene, Keep keep) {
  const QList<QGraphicsItem*> all = scene->items();
  for (QGraphicsItem* item : all) {
    if (item->parentItem() || keep(item)) continue;
    scene->removeItem(item);
    delete item;
  }
}

}  // namespace

// Walks items() in its default descending stacking order and lowers z each time an item sits at or
// below it, so the result ends 0.1 under the lowest. Example: items at 2, -1 and -3 give -1.1,
// then -3.1. The item itself counts too, so one that is already lowest still moves 0.1 lower.
void sendToBack(QGraphicsScene* scene, QGraphicsItem* item) {
  if (!scene || !item) return;
  qreal z = 0;
  const QList<QGraphicsItem*> all = scene->items();
  for (const QGraphicsItem* other : all) {
    if (other->zValue() <= z) z = other->zValue() - 0.1;
  }
  item->setZValue(z);
}

CDiagramScene::CDiagramScene(QObject* parent) : QGraphicsScene(parent) {
  // Taking no buttons and no hover, the band lets presses pass to the items beneath it.
  m_pRubberRect = new QGraphicsRectItem;
  m_pRubberRect->setAcceptHoverEvents(false);
  m_pRubberRect->setAcceptedMouseButtons(Qt::NoButton);
  m_pRubberRect->setPen(QPen(Qt::DashLine));
  addItem(m_pRubberRect);

  m_pPicMenu = std::make_unique<QMenu>();
  connect(m_pPicMenu->addAction(QStringLiteral("Delete")), &QAction::triggered, this,
          &CDiagramScene::OnUserDeleteItem);
  connect(m_pPicMenu->addAction(QStringLiteral("Change Image...")), &QAction::triggered, this,
          &CDiagramScene::OnUserChangeImage);
  m_pTextMenu = std::make_unique<QMenu>();
  connect(m_pTextMenu->addAction(QStringLiteral("Delete")), &QAction::triggered, this,
          &CDiagramScene::OnUserDeleteItem);

  MakeBackground();
}

CDiagramScene::~CDiagramScene() {
  // Texts losing focus while the scene goes must not reach this half-gone
  // canvas.
  const QList<QGraphicsItem*> all = items();
  for (QGraphicsItem* item : all) {
    if (auto* text = dynamic_cast<CTextItem*>(item)) disconnect(text, nullptr, this, nullptr);
  }
  // Deletes every item, background and rubber band included, while the menus still exist.
  clear();
}

void CDiagramScene::MakeBackground() {
  // A black placeholder gives the background a size before any image is set.
  QPixmap blank(720, 576);
  blank.fill(Qt::black);
  m_pBkItem = new CPicItem;
  m_pBkItem->setPixmap(blank);
  addItem(m_pBkItem);
  m_pBkItem->setPos(0, 0);
  // Disabled, it takes no mouse events and cannot be selected, but items() still finds it under
  // the cursor, which mousePressEvent relies on.
  m_pBkItem->setEnabled(false);
  sendToBack(this, m_pBkItem);
}

void CDiagramScene::FitBackground(const QRectF& rect) {
  // Does nothing until the background holds a picture. Only the rect's width and height count: the
  // background always starts at the scene origin.
  if (!m_pBkItem || m_pBkItem->pixmap().isNull()) return;
  m_pBkItem->SetBoundingRect(QRectF(0, 0, rect.width(), rect.height()));
}

CPicItem* CDiagramScene::AddImageItem(QPixmap picture, QRect rect, MENUFRAME_DATA* data, bool keepSource,
                                      DVD_ITEM_TYPE type) {
  auto* item = new CPicItem;
  addItem(item);
  item->SetType(type);
  item->setZValue(kPictureZ);
  if (keepSource) item->setData(ITEM_DATA_SOURCE_PICTURE, picture);
  item->setPixmap(picture);
  item->setPos(rect.left(), rect.top());
  item->SetUserData(data);
  // A drop passes a zero-size rect, so its picture keeps the pixmap's own size.
  if (rect.width() > 0) item->SetRect(QRectF(rect.left(), rect.top(), rect.width(), rect.height()));
  return item;
}

CTextItem* CDiagramScene::AddTextItem(QString text, QPoint pos, MENUFRAME_DATA* data, DVD_ITEM_TYPE type,
                                      int pointSize) {
  // (-1, -1) takes the next cascade point. Each call steps 20 right and 28 down, and each axis
  // wraps to 20 on its own once it passes 499 or 399. Example: from (480, 384) the text goes
  // there, and the next point is (20, 20).
  if (pos == QPoint(-1, -1)) {
    pos = m_ptNextText;
    m_ptNextText.rx() += 20;
    if (m_ptNextText.x() > 499) m_ptNextText.setX(20);
    m_ptNextText.ry() += 28;
    if (m_ptNextText.y() > 399) m_ptNextText.setY(20);
  }
  auto* item = new CTextItem;
  item->setPlainText(text);
  addItem(item);
  item->setPos(pos);
  item->SetUserData(data);
  QFont font = item->font();
  font.setPointSize(pointSize);
  font.setFamily(QStringLiteral("Arial"));
  item->setFont(font);
  item->setZValue(kTextZ);
  item->SetType(type);
  // Only page titles get the delete menu here; DropToolData gives dropped user texts theirs.
  if (type == DVD_ITEM_PAGE_TITLE) item->setMenu(m_pTextMenu.get());
  // Lets editorLostFocus remove the text if the user leaves it empty.
  connect(item, &CTextItem::lostFocus, this, &CDiagramScene::editorLostFocus);
  return item;
}

bool CDiagramScene::ChangeItemImage(CPicItem* item, QPixmap picture, bool keepSource) {
  // Without keepSource, the item's earlier source picture stays in its data.
  if (keepSource) item->setData(ITEM_DATA_SOURCE_PICTURE, picture);
  item->setPixmap(picture);
  const unsigned kind = item->GetType();
  // Buttons take the new picture's own size; frames keep their scale.
  if (kind >= DVD_ITEM_PREV_BUTTON && kind <= 9) {
    // The new size is anchored at the item's current top-left in scene coordinates.
    const QPointF topLeft = item->sceneBoundingRect().topLeft();
    item->SetBoundingRect(QRectF(topLeft, QSizeF(picture.size())));
  }
  return true;
}

void CDiagramScene::SetBkImage(QPixmap& picture) {
  // Recreated when missing, then reset to the origin and fitted to the current scene rect; a null
  // picture skips the fit.
  if (!m_pBkItem) MakeBackground();
  m_pBkItem->setPixmap(picture);
  m_pBkItem->setPos(0, 0);
  FitBackground(sceneRect());
}

void CDiagramScene::SetBkImage(QString path) {
  QImageReader reader(path);
  // The format is taken from the bytes, so a file with a misleading extension still reads.
  reader.setDecideFormatFromContent(true);
  QPixmap picture = QPixmap::fromImage(reader.read());  // null when it does not read
  SetBkImage(picture);
}

void CDiagramScene::setSceneRect(const QRectF& rect) {
  // These hide the base class's non-virtual setSceneRect, so the background follows the rect only
  // through a CDiagramScene pointer.
  FitBackground(rect);
  QGraphicsScene::setSceneRect(rect);
}

void CDiagramScene::setSceneRect(qreal x, qreal y, qreal w, qreal h) { setSceneRect(QRectF(x, y, w, h)); }

void CDiagramScene::ClearAll() {
  DeleteItems(this, [this](QGraphicsItem* item) { return item == m_pBkItem || item == m_pRubberRect; });
}

void CDiagramScene::OnUserDeleteItem() {
  const QList<QGraphicsItem*> selected = selectedItems();
  for (QGraphicsItem* item : selected) {
    // Frames, buttons and other kinds stay even when selected.
    const unsigned kind = GetDvdItemType(item);
    if (kind != DVD_ITEM_USER_PICTURE && kind != DVD_ITEM_USER_TEXT && kind != DVD_ITEM_PAGE_TITLE) continue;
    if (item == m_pBkItem) continue;
    removeItem(item);
    delete item;
  }
}

void CDiagramScene::editorLostFocus(CTextItem* item) {
  if (!item) return;
  // Clearing the selection leaves no highlighted text once editing ends.
  QTextCursor cursor = item->textCursor();
  cursor.clearSelection();
  item->setTextCursor(cursor);
  // Only an empty text still on this canvas is removed; a repeat signal for one already removed
  // finds scene() changed and stops.
  if (!item->toPlainText().isEmpty() || item->scene() != this) return;
  removeItem(item);
  item->ReleaseUserData();
  // it is still in its own focus-out handler
  item->deleteLater();
}

void CDiagramScene::OnUserChangeImage() {
  const QList<QGraphicsItem*> selected = selectedItems();
  if (selected.size() != 1 || GetDvdItemType(selected.first()) != DVD_ITEM_USER_PICTURE) return;
  auto* item = dynamic_cast<CPicItem*>(selected.first());
  if (!item) return;
  QWidget* parent = views().isEmpty() ? nullptr : views().first();
  std::wstring start;
  // The dialog starts at the last chosen file; with none saved, it falls back to the system
  // pictures folder.
  gGetConfigStr(L"UserChangeImagePath", start);
  if (start.empty()) {
    wchar_t pictures[512] = {0};
    sysGetPicturePath(pictures, 512);
    start = pictures;
  }
  const QStringList files = QFileDialog::getOpenFileNames(parent, QString(), ToQString(start),
                                                          QStringLiteral("All Supported Files (*.bmp *.png *.jpg)"));
  if (files.isEmpty()) return;
  // The dialog allows several files, but only the first is used and remembered.
  const QString path = files.first();
  gSetConfigStr(L"UserChangeImagePath", ToWString(path).c_str());
  // Stored and flushed before loading, so even a file that fails to load becomes the next start.
  gConfigFlush();
  QPixmap picture;
  if (picture.load(path)) {
    // Unlike ChangeItemImage, no source data is kept and the size is not reset.
    item->setPixmap(picture);
  } else {
    QMessageBox::information(parent, QStringLiteral("Quenbrik"), QStringLiteral("Load file: %1 failed.").arg(path),
                             QMessageBox::Ok);
  }
}

bool CDiagramScene::DropToolData(const QByteArray& data, QPointF pos) {
  QDataStream s(data);
  // Reads the order CDragLabel::MakeDragData writes: a qint32 tool kind, then the picture.
  PrepareBlobStream(s);
  qint32 kind = -1;
  QPixmap picture;
  s >> kind >> picture;
  if (s.status() != QDataStream::Ok) {
    LogEx(L"Menu canvas: a tool drop of %d bytes that does not read.", int(data.size()));
    return true;
  }
  // centred on the drop point by the dragged picture's size
  const QPoint topLeft(int(pos.x() - picture.width() / 2), int(pos.y() - picture.height() / 2));
  // Kinds other than text and picture add nothing.
  if (kind == kToolText) {
    CTextItem* text = AddTextItem(tr("New text"), topLeft, nullptr, DVD_ITEM_USER_TEXT, 14);
    text->setMenu(m_pTextMenu.get());
  } else if (kind == kToolPicture) {
    CPicItem* pic = AddImageItem(picture, QRect(topLeft, QSize(0, 0)), nullptr, false, DVD_ITEM_USER_PICTURE);
    pic->setMenu(m_pPicMenu.get());
  }
  return true;
}

void CDiagramScene::dragEnterEvent(QGraphicsSceneDragDropEvent* event) {
  if (event->mimeData()->hasFormat(kToolType))
    event->acceptProposedAction();
  else
    event->ignore();
}

void CDiagramScene::dragMoveEvent(QGraphicsSceneDragDropEvent* event) {
  // The view refuses a move the scene leaves ignored, and then the drop
  // never comes.
  if (event->mimeData()->hasFormat(kToolType))
    event->acceptProposedAction();
  else
    event->ignore();
}

void CDiagramScene::dragLeaveEvent(QGraphicsSceneDragDropEvent*) {}

void CDiagramScene::dropEvent(QGraphicsSceneDragDropEvent* event) {
  if (!event->mimeData()->hasFormat(kToolType)) {
    event->ignore();
    return;
  }
  DropToolData(event->mimeData()->data(kToolType), event->scenePos());
  event->setDropAction(Qt::CopyAction);
  event->accept();
}

void CDiagramScene::keyPressEvent(QKeyEvent* event) {
  // The base call comes first, so a text being edited gets the key.
  QGraphicsScene::keyPressEvent(event);
  if (event->key() != Qt::Key_Delete && event->key() != Qt::Key_Backspace) return;
  // With a focused item, only a text kind that is not in editing mode lets the key delete. Any
  // other focused item blocks it, and with no focus the selection is deleted.
  if (QGraphicsItem* focus = focusItem()) {
    if (!IsTextKind(GetDvdItemType(focus))) return;
    const auto* text = dynamic_cast<const QGraphicsTextItem*>(focus);
    if (text && (text->textInteractionFlags() & Qt::TextEditorInteraction)) return;
  }
  OnUserDeleteItem();
}

void CDiagramScene::mousePressEvent(QGraphicsSceneMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    // items() lists topmost first; the rubber rect is removed so it never counts as being under
    // the cursor.
    QList<QGraphicsItem*> under = items(event->scenePos());
    under.removeAll(m_pRubberRect);
    // A band starts only over empty canvas or where the background is the topmost item.
    m_bRubber = under.isEmpty() || under.first() == m_pBkItem;
    if (m_bRubber) m_ptRubberStart = event->scenePos();
  } else {
    m_bRubber = false;
  }
  QGraphicsScene::mousePressEvent(event);
}

void CDiagramScene::mouseMoveEvent(QGraphicsSceneMouseEvent* event) {
  if (m_bRubber && (event->buttons() & Qt::LeftButton)) {
    // either direction selects the same
    const QRectF area = QRectF(m_ptRubberStart, event->scenePos()).normalized();
    QPainterPath path;
    path.addRect(area);
    // The selection is replaced from the whole area on every move, so shrinking the band drops
    // items again.
    setSelectionArea(path);
    m_pRubberRect->setRect(area);
  }
  QGraphicsScene::mouseMoveEvent(event);
}

void CDiagramScene::mouseReleaseEvent(QGraphicsSceneMouseEvent* event) {
  QGraphicsScene::mouseReleaseEvent(event);
  // The base handler ran first; a left release then hides the band with an empty rect and ends
  // rubber mode.
  if (event->button() == Qt::LeftButton) {
    m_pRubberRect->setRect(QRectF());
    m_bRubber = false;
  }
}

void CDiagramScene::SaveData(void* writer, void** parent) {
  // The blob holds the scene rect, the background brush and the background picture, in the order
  // LoadData reads them.
  void** node = XMLAddNode(writer, parent, L"DiagramSceneData");
  if (!node) return;
  const QByteArray blob = MakeBlob([this](QDataStream& s) {
    s << sceneRect() << backgroundBrush() << (m_pBkItem ? m_pBkItem->pixmap() : QPixmap());
  });
  WriteParamBlob(writer, node, blob);

  void** list = XMLAddNode(writer, node, L"Items");
  const QList<QGraphicsItem*> all = items();  // topmost first
  for (QGraphicsItem* item : all) {
    if (item == m_pBkItem || item == m_pRubberRect) continue;
    const unsigned kind = GetDvdItemType(item);
    void** entry = XMLAddNode(writer, list, L"theItem");
    // Every entry gets its type, even a kind with no item data; LoadItem skips such kinds on
    // reading.
    XMLAddElementValue(writer, entry, L"type", int(kind));
    if (IsTextKind(kind)) {
      if (auto* text = dynamic_cast<CTextItem*>(item)) text->SaveData(writer, entry);
    } else if (IsPictureKind(kind) || kind == DVD_ITEM_USER_PICTURE) {
      if (auto* pic = dynamic_cast<CPicItem*>(item)) pic->SaveData(writer, entry);
    }
    XMLMakerReleaseNode(writer, &entry);
  }
  XMLMakerReleaseNode(writer, &list);
  XMLMakerReleaseNode(writer, &node);
}

void CDiagramScene::LoadData(void* reader, void** parent) {
  // Cleared first, so a missing section leaves only the background and the rubber band.
  ClearAll();
  void** node = XMLGetNode(reader, parent, L"DiagramSceneData", 0);
  if (!node) return;
  QByteArray blob;
  QRectF rect;
  QBrush brush;
  QPixmap background;
  bool read = ReadParamBlob(reader, node, blob, L"Menu canvas");
  if (read) {
    QDataStream s(blob);
    PrepareBlobStream(s);
    s >> rect;
    // ReadBlobBrush, instead of >>, refuses a gradient whose stop count the blob cannot hold.
    ReadBlobBrush(s, brush);
    s >> background;
    // A rect that is not finite or has no area counts as a failed read.
    read = s.status() == QDataStream::Ok && IsUsableRect(rect);
  }
  if (read) {
    // The background goes first and the rect second, so setSceneRect fits the new picture.
    SetBkImage(background);
    setSceneRect(rect);
  } else {
    LogEx(L"Menu canvas: its data does not read; the page keeps its size, without a background.");
    QPixmap none;
    // A null picture leaves the background empty and unfitted, and the scene rect as it was.
    SetBkImage(none);
  }
  if (void** list = XMLGetNode(reader, node, L"Items", 0)) {
    LoadItems(reader, list);
    XMLParserReleaseNode(reader, &list);
  }
  XMLParserReleaseNode(reader, &node);
}

void CDiagramScene::LoadItems(void* reader, void** list) {
  // The file lists the topmost first; at one stacking value the later added
  // is on top.
  const int count = XMLGetNamedNodeCount(reader, list, L"theItem");
  // Example: with three entries, entry 2 is added first and entry 0, the topmost, is added last.
  for (int i = count - 1; i >= 0; --i) {
    void** entry = XMLGetNode(reader, list, L"theItem", i);
    if (!entry) continue;
    QGraphicsItem* item = LoadItem(reader, entry, i);
    XMLParserReleaseNode(reader, &entry);
    if (!item) continue;
    addItem(item);
    // Loaded texts get the same empty-text removal as those made by AddTextItem.
    if (auto* text = dynamic_cast<CTextItem*>(item))
      connect(text, &CTextItem::lostFocus, this, &CDiagramScene::editorLostFocus);
  }
}

QGraphicsItem* CDiagramScene::LoadItem(void* reader, void** node, int index) {
  unsigned kind = 0;
  XMLGetElementValue(reader, node, L"type", &kind);
  if (IsTextKind(kind)) {
    auto text = std::make_unique<CTextItem>();
    // The type in the item's own data must agree with the entry's type. On every failed path the
    // unique_ptr frees the item.
    if (text->LoadData(reader, node) && text->GetType() == kind) {
      // Stacking comes from the kind, not from the file.
      text->setZValue(kTextZ);
      return text.release();
    }
  } else if (IsPictureKind(kind) || kind == DVD_ITEM_USER_PICTURE) {
    auto pic = std::make_unique<CPicItem>();
    if (pic->LoadData(reader, node) && pic->GetType() == kind) {
      pic->setZValue(kPictureZ);
      return pic.release();
    }
  } else {
    LogEx(L"Menu canvas: item %d of type %u skipped.", index, kind);
    return nullptr;
  }
  LogEx(L"Menu canvas: item %d of type %u does not read; left out.", index, kind);
  return nullptr;
}
