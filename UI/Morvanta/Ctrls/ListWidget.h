#pragma once
// The tool box's thumbnail list of frame and button pieces; pieces are
// dragged between lists as "image/x-puzzle-piece" data.
#include <QListWidget>
#include <QPixmap>
#include <QString>

class QMimeData;

class CListWidget : public QListWidget {
 public:
  explicit CListWidget(QWidget* parent = nullptr);

  // Adds a piece at the top, its picture fitted into the piece size.
  void addPiece(QPixmap& picture, QString path);
  // False when the file is no readable picture.
  bool addPiece(QString path);
  // The piece's file path; empty for an item without one.
  static QString picName(QListWidgetItem* item);

  // The drag's data for a piece, and what the end of its drag does to the
  // list: a move takes the piece out.
  static QMimeData* MakePieceData(const QListWidgetItem* item);
  void HandlePieceDragResult(QListWidgetItem* item, Qt::DropAction result);

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void startDrag(Qt::DropActions supportedActions) override;

 private:
  int m_nPieceSize = 65;
};
