#pragma once
// A tool box label the user drags onto a menu page canvas to add what it
// stands for: "application/toolbox" data with the tool kind and a picture.
#include <QLabel>
#include <QPixmap>

class QMimeData;

class CDragLabel : public QLabel {
 public:
  explicit CDragLabel(QWidget* parent = nullptr);

  void setItemType(int type) { m_nItemType = type; }
  int itemType() const { return m_nItemType; }

  // The picture the drag shows: the label's own, else the label rendered.
  QPixmap DragPicture();
  // The drag's data for that picture.
  QMimeData* MakeDragData(const QPixmap& picture) const;

 protected:
  void mousePressEvent(QMouseEvent* event) override;

 private:
  int m_nItemType = 0;
};
