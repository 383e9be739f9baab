#pragma once
// The disc capacity bar: the used amount against a limit line, with two
// texts; and colour swatches for colour choosers.
#include <QColor>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QWidget>

class QSuperProgressBar : public QWidget {
  Q_OBJECT

 public:
  // Starts without a parent: the owner places it.
  explicit QSuperProgressBar(QWidget* parent = nullptr);

  void setFormat(QString unit);
  // Background, then normal, then over, each only after the one before
  // loaded; the fourth path is not used.
  bool setImages(QString background, QString normal, QString over, QString unused);

  double m_value = 0;
  double m_maximum = 180;
  double m_limit = 120;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString m_unit;
  QColor m_valueTextColor = QColor(0, 0, 0);
  QColor m_borderColor = QColor(255, 255, 255);
  QColor m_backgroundColor = QColor(161, 187, 215);
  QColor m_limitColor = QColor(255, 150, 0);
  QColor m_usedColor = QColor(0, 169, 30);
  QColor m_overColor = QColor(255, 0, 0);
  QImage m_background, m_normal, m_over;
};

QPixmap createColorPixmap(QColor color, int width, int height);
QIcon createColorIcon(QColor color, int size);
