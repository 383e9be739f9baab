#pragma once
// Skinned message boxes: a QMessageBox over the skin background with image
// buttons carrying the program's captions and optional check boxes. The
// show functions run the box modally and return the button pressed.
// GUI thread only.
#include <QHBoxLayout>
#include <QImage>
#include <QList>
#include <QMessageBox>
#include <QPointer>
#include <QString>
#include <QVBoxLayout>

#include <cstdint>

#include "SkinDraw.h"

class QAbstractButton;
class QCheckBox;
class QImagePanel;

// 0 OK, 1 Cancel, 2 Yes, 3 No; -1 for a button that is not the box's own.
enum MSG_BOX_RESULT { MSG_RESULT_NONE = -1, MSG_RESULT_OK = 0, MSG_RESULT_CANCEL = 1, MSG_RESULT_YES = 2, MSG_RESULT_NO = 3 };
// 0 OK; 1 OK, Cancel; 2 Yes, No; 3 Yes, No, Cancel; other values no button.
enum BMP_MSG_BUTTON { BMP_MSG_OK = 0, BMP_MSG_OKCANCEL = 1, BMP_MSG_YESNO = 2, BMP_MSG_YESNOCANCEL = 3 };
// Accepted and ignored; callers pass -1.
enum BMP_MSG_BUTTON_EX { BMP_MSG_EX_NONE = -1 };
// 0 information, 1 help, 2 warning, 3 error; other values no icon.
enum BMP_MSG_ICON { BMP_ICON_INFO = 0, BMP_ICON_HELP = 1, BMP_ICON_WARNING = 2, BMP_ICON_ERROR = 3 };

struct CHECK_DATA {
  QString key;  // the check box's object name
  QString text;
  bool checked = false;
};

// Process-wide skin of every box made afterwards; a file that does not
// load gives a null image.
void SetBMpMsgBoxSkin(const QString& background, IMAGE_FILL_METHOD fillMethod, const QString& titleIcon,
                      const QString& btnNormal, const QString& btnDown, const QString& btnHover,
                      const QString& btnDisable, const QString& iconInfo, const QString& iconHelp,
                      const QString& iconWarning, const QString& iconError);
void SetBMpMsgBoxBtnTextColor(uint32_t normal, uint32_t down, uint32_t hover, uint32_t disable);
// Stored; no box uses it.
void SetBmpMsgBoxTitleTextColor(uint32_t color, uint32_t unused);

class MyMessageBox : public QMessageBox {
  Q_OBJECT

 public:
  explicit MyMessageBox(QWidget* parent = nullptr);
  // Without the background panel.
  MyMessageBox(const QString& name, QWidget* parent);
  ~MyMessageBox() override;

  void AddImageBtn(const QString& caption, int result, const QImage& normal, const QImage& hover,
                   const QImage& down, const QImage& disable);
  void AddVistaBtn(const QString& caption, int result);
  void AddCheckBox(const QString& text, bool checked, const QString& key);
  // False for a key that no check box has.
  bool IsCBChecked(const QString& key) const;
  int GetMsgBoxResult(QAbstractButton* button) const;
  void setBtnTextColor(uint32_t normal, uint32_t down, uint32_t hover, uint32_t disable);
  void SetTitleTextColor(uint32_t, uint32_t) {}

  bool closed() const { return m_closed; }
  QHBoxLayout* buttonRow() const { return m_btnLayout; }

 protected:
  void relayoutButtons();
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  struct Button {
    QAbstractButton* button;
    int result;
  };
  void AddButton(QAbstractButton* button, int result);

  bool m_closed = false;
  QString m_name;
  // The base may rebuild its grid (and delete these with it).
  QPointer<QVBoxLayout> m_cbLayout;
  QPointer<QHBoxLayout> m_btnLayout;
  QList<QCheckBox*> m_checkBoxes;
  QList<Button> m_buttons;
  uint32_t m_crText[4] = {0xFF000000, 0xFF000000, 0xFF00C0EE, 0xFF7F7F7F};
  QImagePanel* m_background = nullptr;
};

// Fills a box: text, title, caption colours, icons and the button set.
void BmpMsgBoxInit(MyMessageBox* box, const QString& text, const QString& title, int buttons, int buttonsEx,
                   int icon);
// Runs the box; 1 when its close control ended it, else the pressed
// button's result.
int ShowMsgBox(MyMessageBox* box);

int BmpMessageBox(QWidget* parent, const QString& text, const QString& title, int buttons, int buttonsEx,
                  int icon);
// Stores the box's address in *out before filling it; invalid after return.
int BmpMessageBoxOnly(QWidget* parent, const QString& text, const QString& title, int buttons, int buttonsEx,
                      int icon, QMessageBox** out);
// With data, one check box whose state is written to checked afterwards;
// without, checked is left as it was.
int BmpMessageBoxEx(QWidget* parent, const QString& text, const QString& title, int buttons, int buttonsEx,
                    int icon, CHECK_DATA* data, bool& checked);
int BmpMessageBoxEx(QWidget* parent, const QString& text, const QString& title, int buttons, int buttonsEx,
                    int icon, const QList<CHECK_DATA*>& checks);
