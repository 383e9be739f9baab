/*
 * Declares a tab bar drawn from picture sets, a tab widget that installs it, and helpers that load
 * picture files for them. The bar holds either one shared set or one set per tab, plus optional
 * add and remove buttons whose clicks reach the owner as addTabEvent and removeTabEvent.
 */
#pragma once
// A tab widget whose tabs are pictures, with optional add and remove
// buttons on its tab bar.
#include <QImage>
#include <QTabBar>
#include <QTabWidget>
#include <QVector>

class QImageButton;

// Normal, down, hover, disable.
struct ButtonImageData {
  QImage normal, down, hover, disable;
};

class QImageTabBar : public QTabBar {
  Q_OBJECT

 public:
  explicit QImageTabBar(QWidget* parent = nullptr);

  void setTabImage(int index, const QImage& normal, const QImage& down, const QImage& hover,
                   const QImage& disable);
  void setAddTabButton(const QImage& normal, const QImage& down, const QImage& hover, const QImage& disable);
  void setRemoveTabButton(const QImage& normal, const QImage& down, const QImage& hover, const QImage& disable);
  void showRemoveButton(bool show);
  void setTextAlignment(Qt::AlignmentFlag alignment);
  QSize sizeHint() const override;

  QImageButton* addButton() const { return m_addButton; }
  QImageButton* removeButton() const { return m_removeButton; }
  // Number of stored sets: 1 in shared mode, otherwise the sets given so far, which may differ
  // from the tab count.
  int imageSetCount() const { return m_images.size(); }
  // Places the add and remove buttons after the tabs again.
  void replaceButton();

 signals:
  void addTabEvent();
  void removeTabEvent();

 public slots:
  void on_currentChanged(int index);
  void on_addTabEvent();
  void on_removeTabEvent();

 protected:
  QSize tabSizeHint(int index) const override;
  void tabInserted(int index) override;
  void tabLayoutChange() override;
  void tabRemoved(int index) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  // Indexed like the tabs unless m_bUseSameImage is set, in which case only element 0 is used.
  QVector<ButtonImageData> m_images;
  QImageButton* m_addButton = nullptr;
  QImageButton* m_removeButton = nullptr;
  // Set by a negative index in setTabImage; nothing shown here clears it.
  bool m_bUseSameImage = false;
  // Passed as the drawText flags for every tab caption.
  Qt::Alignment m_textAlignment = Qt::AlignHCenter | Qt::AlignVCenter;
};

class QImageTabWidget : public QTabWidget {
  Q_OBJECT

 public:
  explicit QImageTabWidget(QWidget* parent = nullptr);
  ~QImageTabWidget() override;

  QImageTabBar* getTabBar() const { return m_tabBar; }
  void setTabImage(int index, const QImage& normal, const QImage& down, const QImage& hover,
                   const QImage& disable);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  // Created in the constructor and not reset afterwards.
  QImageTabBar* m_tabBar;
};

// Loads four files into one set for the given tab index of the widget's bar, or for all tabs when
// the index is negative.
void setTabWidegtImages(QImageTabWidget* widget, int index, const QString& normal, const QString& down,
                        const QString& hover, const QString& disable);
void setTabAddButtonImages(QImageTabBar* bar, const QString& normal, const QString& down, const QString& hover,
                           const QString& disable);
void setTabRemoveButtonImages(QImageTabBar* bar, const QString& normal, const QString& down,
                              const QString& hover, const QString& disable);
