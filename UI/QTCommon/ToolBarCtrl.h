#pragma once
// A tool bar that lays its widgets out in rows, hides those that do not fit
// behind a ">>>" button and on demand grows to show them all.
#include <QVector>
#include <QWidget>

class QImageButton;

class QToolBarCtrl : public QWidget {
  Q_OBJECT

 public:
  explicit QToolBarCtrl(QWidget* parent = nullptr);
  ~QToolBarCtrl() override;

  void setShowToolBarAllBtn();
  void addWidget(QWidget* w);
  QImageButton* expandButton() const { return m_expandButton; }
  bool isExpanded() const { return m_bExpanded; }

 public slots:
  void on_expand_clicked();
  void expand();
  void closeup();

 protected:
  bool event(QEvent* e) override;
  bool eventFilter(QObject* obj, QEvent* e) override;
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void resetCtrlPos();

  QVector<QWidget*> m_widgets;
  int m_rowHeight = 0;
  int m_heightBeforeExpand = -1;
  bool m_bExpanded = false;
  QImageButton* m_expandButton;
};
