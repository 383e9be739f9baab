#pragma once
// The canvas of one DVD menu page: a background picture with frames,
// captions, buttons, texts and pictures on it, a selection rectangle, texts
// dropped from the tool box, Delete for user items, and its own
// "DiagramSceneData" sub-tree of the project file.
#include <QGraphicsScene>
#include <QPixmap>
#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QString>
#include <memory>

#include "MenuItemTypes.h"

class CPicItem;
class CTextItem;
class QGraphicsRectItem;
class QMenu;

class CDiagramScene : public QGraphicsScene {
  Q_OBJECT

 public:
  explicit CDiagramScene(QObject* parent = nullptr);
  ~CDiagramScene() override;

  // The new item takes the frame record (null for none).
  CPicItem* AddImageItem(QPixmap picture, QRect rect, MENUFRAME_DATA* data, bool keepSource,
                         DVD_ITEM_TYPE type);
  // (-1, -1) places the text automatically.
  CTextItem* AddTextItem(QString text, QPoint pos, MENUFRAME_DATA* data, DVD_ITEM_TYPE type, int pointSize);
  bool ChangeItemImage(CPicItem* item, QPixmap picture, bool keepSource);
  void SetBkImage(QPixmap& picture);
  void SetBkImage(QString path);
  void setSceneRect(const QRectF& rect);
  void setSceneRect(qreal x, qreal y, qreal w, qreal h);
  void resetRandTextPos() { m_ptNextText = QPoint(20, 20); }
  void ClearAll();
  void SaveData(void* writer, void** parent);
  void LoadData(void* reader, void** parent);

  CPicItem* backgroundItem() const { return m_pBkItem; }
  QGraphicsRectItem* rubberItem() const { return m_pRubberRect; }
  bool isRubberDragging() const { return m_bRubber; }

  // What a drop of tool box data at a canvas point adds; false when the
  // data is not tool box data.
  bool DropToolData(const QByteArray& data, QPointF pos);

 public slots:
  void OnUserDeleteItem();
  void OnUserChangeImage();
  void editorLostFocus(CTextItem* item);

 protected:
  void dragEnterEvent(QGraphicsSceneDragDropEvent* event) override;
  void dragMoveEvent(QGraphicsSceneDragDropEvent* event) override;
  void dragLeaveEvent(QGraphicsSceneDragDropEvent* event) override;
  void dropEvent(QGraphicsSceneDragDropEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
  void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
  void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;

 private:
  void MakeBackground();
  void FitBackground(const QRectF& rect);
  // Adds the theItem children of Items, the last in the file first.
  void LoadItems(void* reader, void** items);
  // The item of one theItem, or null (logged) when it cannot be read.
  QGraphicsItem* LoadItem(void* reader, void** node, int index);

  CPicItem* m_pBkItem = nullptr;
  QGraphicsRectItem* m_pRubberRect = nullptr;
  QPointF m_ptRubberStart;
  bool m_bRubber = false;
  std::unique_ptr<QMenu> m_pPicMenu;
  std::unique_ptr<QMenu> m_pTextMenu;
  QPoint m_ptNextText{20, 20};
};

// Stacks the item below every other item of the scene, never above 0.
void sendToBack(QGraphicsScene* scene, QGraphicsItem* item);
