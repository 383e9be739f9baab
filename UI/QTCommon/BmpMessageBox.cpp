/*
 * Builds skinned message boxes on top of QMessageBox. A single process-wide skin holds the
 * background, title icon, button images, four message icons and text colours. SetBMpMsgBoxSkin and
 * the colour setters fill it, and boxes read it when they are made and again when they paint or
 * resize. BmpMsgBoxInit fills a MyMessageBox with text, title, icon and a preset set of buttons;
 * each button is recorded with its result code and placed in an extra row under the text.
 * ShowMsgBox runs the box modally and maps the clicked button to its code, or to cancel when the
 * close control ended it. The BmpMessageBox functions wrap these steps around a box on the stack,
 * optionally with check boxes, and the single-check form reads its state back.
 */
#include "BmpMessageBox.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QVBoxLayout>

#include "QImageButton.h"
#include "QImagePanel.h"
#include "Translate.h"

namespace {

// The one skin that every box reads: images loaded from files, icons indexed as info, help,
// warning and error, and button text colours in the order normal, down, hover, disabled.
struct MsgBoxSkin {
  QString bkName;
  QImage background;
  IMAGE_FILL_METHOD fillMethod = IMAGE_FILL_NONE;
  QImage titleIcon;
  QImage btnNormal, btnDown, btnHover, btnDisable;
  QImage icons[4];
  uint32_t crText[4] = {0xFF000000, 0xFFF0FED4, 0xFFF0FED4, 0xFF7F7F7F};
  uint32_t crTitle = 0xFF000000;
};

// A function-local static, made on first use and shared by every box; resizeEvent and paintEvent
// read it each time, so a later skin change also reaches boxes already made.
MsgBoxSkin& Skin() {
  static MsgBoxSkin skin;
  return skin;
}

// A missing or unreadable file leaves a null QImage rather than failing.
QImage Load(const QString& file) {
  QImage image;
  image.load(file);
  return image;
}

// The grid column of the message text: Qt 6 puts a spacer column between
// the icon and the text, so the rows that belong under the text go there.
int TextColumn(QGridLayout* grid) {
  // Finds QMessageBox's text label by its object name; when no such label is found, column 1 is
  // used.
  for (int i = 0; i < grid->count(); ++i) {
    QWidget* widget = grid->itemAt(i)->widget();
    if (widget && widget->objectName() == "qt_msgbox_label") {
      int row, column, rows, columns;
      grid->getItemPosition(i, &row, &column, &rows, &columns);
      return column;
    }
  }
  return 1;
}

struct CaptionResult {
  const wchar_t* key;
  int result;
};

}  // namespace

// Loads every image at once, so boxes made afterwards use them; the background's file name is kept
// as well.
void SetBMpMsgBoxSkin(const QString& background, IMAGE_FILL_METHOD fillMethod, const QString& titleIcon,
                      const QString& btnNormal, const QString& btnDown, const QString& btnHover,
                      const QString& btnDisable, const QString& iconInfo, const QString& iconHelp,
                      const QString& iconWarning, const QString& iconError) {
  MsgBoxSkin& skin = Skin();
  skin.bkName = background;
  skin.background = Load(background);
  skin.fillMethod = fillMethod;
  skin.titleIcon = Load(titleIcon);
  skin.btnNormal = Load(btnNormal);
  skin.btnDown = Load(btnDown);
  skin.btnHover = Load(btnHover);
  skin.btnDisable = Load(btnDisable);
  skin.icons[0] = Load(iconInfo);
  skin.icons[1] = Load(iconHelp);
  skin.icons[2] = Load(iconWarning);
  skin.icons[3] = Load(iconError);
}

void SetBMpMsgBoxBtnTextColor(uint32_t normal, uint32_t down, uint32_t hover, uint32_t disable) {
  MsgBoxSkin& skin = Skin();
  skin.crText[0] = normal;
  skin.crText[1] = down;
  skin.crText[2] = hover;
  skin.crText[3] = disable;
}

void SetBmpMsgBoxTitleTextColor(uint32_t color, uint32_t) { Skin().crTitle = color; }

// Gives the box a background panel showing the skin's image, lowered beneath the box's other
// children.
MyMessageBox::MyMessageBox(QWidget* parent) : QMessageBox(parent) {
  // No automatic OK button: a set without buttons shows none.
  setStandardButtons(QMessageBox::NoButton);
  setStyleSheet("font: 14px \"Arial\";");
  m_background = new QImagePanel(this);
  m_background->setImage(Skin().background, Skin().fillMethod);
  m_background->setGeometry(contentsRect());
  m_background->lower();
}

// This form makes no background panel; only paintEvent draws the skin background.
MyMessageBox::MyMessageBox(const QString& name, QWidget* parent) : QMessageBox(parent), m_name(name) {
  setStandardButtons(QMessageBox::NoButton);
  setStyleSheet("font: 14px \"Arial\";");
}

// Deletes the button row if it still exists; deleting a layout leaves its buttons alone, since
// they are children of the box.
MyMessageBox::~MyMessageBox() { delete m_btnLayout.data(); }

void MyMessageBox::setBtnTextColor(uint32_t normal, uint32_t down, uint32_t hover, uint32_t disable) {
  m_crText[0] = normal;
  m_crText[1] = down;
  m_crText[2] = hover;
  m_crText[3] = disable;
}

// Each added button is kept with its result code, and the whole row is rebuilt, so the buttons
// appear in the order they were added.
void MyMessageBox::AddButton(QAbstractButton* button, int result) {
  addButton(button, QMessageBox::ActionRole);
  m_buttons.append({button, result});
  relayoutButtons();
}

// The images arrive as normal, hover, down, disable and are passed to setImages as normal, down,
// hover, disable. The text colours are the ones set before this call, so setBtnTextColor has to
// come first.
void MyMessageBox::AddImageBtn(const QString& caption, int result, const QImage& normal, const QImage& hover,
                               const QImage& down, const QImage& disable) {
  auto* button = new QImageButton(this);
  button->setText(caption);
  button->setTextColor(m_crText[0], m_crText[1], m_crText[2], m_crText[3]);
  button->setImages(normal, down, hover, disable, true, false);
  // Only an image that has a size fixes the button's size; otherwise the button sizes itself.
  if (normal.width() > 0 && normal.height() > 0) button->setFixedSize(normal.size());
  AddButton(button, result);
}

void MyMessageBox::AddVistaBtn(const QString& caption, int result) {
  auto* button = new QVistaButton(this);
  button->setText(caption);
  AddButton(button, result);
}

// Builds the row in row 2 of the message box's grid, in the text's column, centred, with 20 pixels
// after each button; a box without a grid layout is left as it is.
void MyMessageBox::relayoutButtons() {
  delete m_btnLayout.data();
  auto* grid = qobject_cast<QGridLayout*>(layout());
  if (!grid) return;
  m_btnLayout = new QHBoxLayout;
  grid->addLayout(m_btnLayout, 2, TextColumn(grid), Qt::AlignHCenter);
  for (const Button& entry : m_buttons) {
    m_btnLayout->addWidget(entry.button);
    m_btnLayout->addSpacing(20);
  }
}

// Each check box gets its own vertical layout in row 1 under the text, with 16 pixels below it;
// its object name is the key that IsCBChecked looks up.
void MyMessageBox::AddCheckBox(const QString& text, bool checked, const QString& key) {
  auto* grid = qobject_cast<QGridLayout*>(layout());
  if (!grid) return;
  m_cbLayout = new QVBoxLayout;
  grid->addLayout(m_cbLayout, 1, TextColumn(grid));
  auto* box = new QCheckBox(text, this);
  box->setObjectName(key);
  box->setChecked(checked);
  m_cbLayout->addWidget(box);
  m_cbLayout->addSpacing(16);
  m_checkBoxes.append(box);
}

// The first check box whose key matches decides; an unknown key reads as unchecked.
bool MyMessageBox::IsCBChecked(const QString& key) const {
  for (QCheckBox* box : m_checkBoxes) {
    if (box->objectName() == key) return box->isChecked();
  }
  return false;
}

// A button that was not added here, or no button at all, maps to MSG_RESULT_NONE.
int MyMessageBox::GetMsgBoxResult(QAbstractButton* button) const {
  for (const Button& entry : m_buttons) {
    if (entry.button == button) return entry.result;
  }
  return MSG_RESULT_NONE;
}

void MyMessageBox::resizeEvent(QResizeEvent* event) {
  QMessageBox::resizeEvent(event);
  if (!m_background) return;
  // The panel is set to the whole box, not the contents rectangle used at construction, and is
  // given the image again at its new size.
  m_background->setGeometry(0, 0, width(), height());
  m_background->setImage(Skin().background, Skin().fillMethod);
}

void MyMessageBox::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // Draws the background stretched over the whole box; when no background is loaded, nothing is
  // drawn.
  if (!Skin().background.isNull()) painter.drawImage(QRect(0, 0, width(), height()), Skin().background);
}

void MyMessageBox::showEvent(QShowEvent* event) { QMessageBox::showEvent(event); }

void MyMessageBox::closeEvent(QCloseEvent* event) {
  // The close control always ends the box, also when it has no button the
  // base would take for Escape.
  m_closed = true;
  QDialog::closeEvent(event);
}

// The fifth argument is not used. Text colours are set before any button is added, since each
// button copies them when it is made.
void BmpMsgBoxInit(MyMessageBox* box, const QString& text, const QString& title, int buttons, int,
                   int icon) {
  if (!box) return;
  const MsgBoxSkin& skin = Skin();
  box->setText(text);
  box->setWindowTitle(title);
  box->setBtnTextColor(skin.crText[0], skin.crText[1], skin.crText[2], skin.crText[3]);
  QIcon windowIcon;
  windowIcon.addPixmap(QPixmap::fromImage(skin.titleIcon), QIcon::Normal, QIcon::Off);
  box->setWindowIcon(windowIcon);
  // Icon 0 to 3 picks info, help, warning or error; any other value shows no icon.
  box->setIconPixmap(icon >= 0 && icon <= 3 ? QPixmap::fromImage(skin.icons[icon]) : QPixmap());
  static const CaptionResult kOk[] = {{L"ok", MSG_RESULT_OK}};
  static const CaptionResult kOkCancel[] = {{L"ok", MSG_RESULT_OK}, {L"cancel", MSG_RESULT_CANCEL}};
  static const CaptionResult kYesNo[] = {{L"Yes", MSG_RESULT_YES}, {L"No", MSG_RESULT_NO}};
  static const CaptionResult kYesNoCancel[] = {
      {L"Yes", MSG_RESULT_YES}, {L"No", MSG_RESULT_NO}, {L"Cancel", MSG_RESULT_CANCEL}};
  struct Set {
    const CaptionResult* entries;
    int count;
  };
  // buttons 0 to 3 picks OK, OK/Cancel, Yes/No or Yes/No/Cancel; the captions are translated
  // through ML from the keys.
  static const Set kSets[] = {{kOk, 1}, {kOkCancel, 2}, {kYesNo, 2}, {kYesNoCancel, 3}};
  // Outside 0 to 3 no buttons are added, and since the box was made with NoButton it shows none.
  if (buttons < 0 || buttons > 3) return;
  const Set& set = kSets[buttons];
  for (int i = 0; i < set.count; ++i) {
    box->AddImageBtn(ML(set.entries[i].key), set.entries[i].result, skin.btnNormal, skin.btnHover, skin.btnDown,
                     skin.btnDisable);
  }
}

// Runs the box modally, then hides it and handles pending events other than user input before
// returning. The result is MSG_RESULT_CANCEL if the close control ended the box, otherwise the
// clicked button's code.
int ShowMsgBox(MyMessageBox* box) {
  box->exec();
  box->hide();
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  if (box->closed()) return MSG_RESULT_CANCEL;
  return box->GetMsgBoxResult(box->clickedButton());
}

int BmpMessageBox(QWidget* parent, const QString& text, const QString& title, int buttons, int buttonsEx,
                  int icon) {
  // The box lives on the stack and is destroyed when the function returns.
  MyMessageBox box(parent);
  BmpMsgBoxInit(&box, text, title, buttons, buttonsEx, icon);
  return ShowMsgBox(&box);
}

int BmpMessageBoxOnly(QWidget* parent, const QString& text, const QString& title, int buttons, int buttonsEx,
                      int icon, QMessageBox** out) {
  MyMessageBox box(parent);
  // *out is set before the box runs and points at the local box, so it is valid only until this
  // function returns.
  if (out) *out = &box;
  BmpMsgBoxInit(&box, text, title, buttons, buttonsEx, icon);
  return ShowMsgBox(&box);
}

int BmpMessageBoxEx(QWidget* parent, const QString& text, const QString& title, int buttons, int buttonsEx,
                    int icon, CHECK_DATA* data, bool& checked) {
  MyMessageBox box(parent);
  BmpMsgBoxInit(&box, text, title, buttons, buttonsEx, icon);
  if (data) box.AddCheckBox(data->text, data->checked, data->key);
  const int result = ShowMsgBox(&box);
  // The check box is read after the box has closed but before it is destroyed; checked is left
  // untouched when data is null.
  if (data) checked = box.IsCBChecked(data->key);
  return result;
}

int BmpMessageBoxEx(QWidget* parent, const QString& text, const QString& title, int buttons, int buttonsEx,
                    int icon, const QList<CHECK_DATA*>& checks) {
  MyMessageBox box(parent);
  BmpMsgBoxInit(&box, text, title, buttons, buttonsEx, icon);
  // Null entries are skipped.
  for (const CHECK_DATA* data : checks) {
    if (data) box.AddCheckBox(data->text, data->checked, data->key);
  }
  return ShowMsgBox(&box);
}
