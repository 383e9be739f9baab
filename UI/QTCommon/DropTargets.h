#pragma once
// Widgets that take files dropped from the desktop, a framed picture that
// reports clicks, and a rich-text label whose links open outside.
#include <QColor>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QStringList>
#include <QWidget>

// Whether the file or folder exists.
bool QFileExists(const QString& path);

// A path field taking one dropped folder (or, out of folder mode, one file).
class CDragLineEdit : public QLineEdit {
  Q_OBJECT

 public:
  explicit CDragLineEdit(QWidget* parent = nullptr);
  bool m_bFolderMode = true;

 signals:
  // A slot answering true takes the path; otherwise it becomes the text.
  bool itemEntered(QString path);

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
};

// Paints its picture scaled over the whole frame, or its colour without
// one; reports clicks at the release.
class CImageFrame : public QWidget {
  Q_OBJECT

 public:
  explicit CImageFrame(QWidget* parent = nullptr);
  bool setImage(const QString& path, int hidden);
  void setBkColor(const QColor& color);
  // Covers the parent's area inside the grandparent, hidden.
  bool CreateGuidWindow(const QString& image);

 signals:
  void itemEntered(QString str);
  void listEntered(QStringList files);
  void mouseClick();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

  QImage m_image;
  int m_nHidden = 0;
  // 1 files, 2 folders, 3 both; 0 none.
  int m_nDropKind = 0;
  QColor m_bkColor{0, 0, 0, 0};
};

class QHTMLLabel : public QLabel {
  Q_OBJECT

 public:
  explicit QHTMLLabel(QWidget* parent = nullptr);

 protected:
  // Consumed: the label's own press handling does not run.
  void mousePressEvent(QMouseEvent* event) override;
};
