// The main window's skin, its status-bar controls and its hand layout.
#include <QComboBox>
#include <QMenu>
#include <QResizeEvent>
#include <QStatusBar>

#include "AppFolder.h"
#include "FrameImagePanels.h"
#include "MainApp.h"
#include "SkinHelpers.h"
#include "SuperProgressBar.h"
#include "WidgetHelpers.h"

namespace {

constexpr uint32_t kWhite = 0xFFFFFFFF;
constexpr uint32_t kGrey = 0xFF7F7F7F;

// The four tab pages' pictures under "images/buttons/tabs/".
const char* const kTabPictures[4] = {"btnSrc", "btnEdit", "btnPreview", "btnBurn"};

}  // namespace

void CMainApp::InitControls() {
  const QString app = AppFolder();
  const QColor white(255, 255, 255, 255);
  ui.frameCenter->setBorder(white, 1, 1, 1, 1);
  ui.frame->setBorder(white, 1, 1, 1, 1);
  ui.dvdLabel->setText("My DVD");
  ui.folderRadio->setChecked(true);
  ui.burntoStack->setCurrentIndex(1);

  m_pSpaceBar = new QSuperProgressBar;
  m_pSpaceBar->m_maximum = 180.0;
  m_pSpaceBar->m_limit = 120.0;
  m_pSpaceBar->repaint();
  m_pSpaceBar->setFormat("Minutes");
  m_pSpaceBar->setImages(app + "images/mainWindow/space-status-back.png",
                         app + "images/mainWindow/space-status-normal.png",
                         app + "images/mainWindow/space-status-over.png", QString());

  m_pDstDvdBox = new QComboBox;
  m_pDstDvdBox->addItem("DVD-R 4.5G");
  m_pDstDvdBox->addItem("DVD-R 9.0G");
  connect(m_pDstDvdBox, &QComboBox::currentIndexChanged, this, &CMainApp::OnDstDvdBoxCurrentIndexChanged);
  connect(m_pDstDvdBox, &QComboBox::highlighted, this, &CMainApp::OnDstDvdBoxHighlighted);
  m_pDstDvdBox->setCurrentIndex(0);

  m_pDstQualityBox = new QComboBox;
  m_pDstQualityBox->addItem("Low Quality");
  m_pDstQualityBox->addItem("High Quality");
  m_pDstQualityBox->addItem("Highest Quality");
  connect(m_pDstQualityBox, &QComboBox::currentIndexChanged, this, &CMainApp::OnDstDvdBoxCurrentIndexChanged);
  connect(m_pDstQualityBox, &QComboBox::highlighted, this, &CMainApp::OnDstQualityBoxHighlighted);
  m_pDstQualityBox->setCurrentIndex(1);

  m_pDstDvdBox->setItemData(0, m_pDstDvdBox->currentIndex(), Qt::UserRole);
  m_pDstQualityBox->setItemData(0, m_pDstQualityBox->currentIndex(), Qt::UserRole);
  statusBar()->addPermanentWidget(m_pSpaceBar, 2);
  statusBar()->addPermanentWidget(m_pDstDvdBox, 0);
  statusBar()->addPermanentWidget(m_pDstQualityBox, 0);

  const QString tabs = app + "images/buttons/tabs/";
  for (int i = 0; i < 4; ++i) {
    const QString base = tabs + kTabPictures[i];
    setTabWidegtImages(ui.tabWidget, i, base + "Normal.png", base + "Down.png", base + "Hover.png", QString());
  }
  // Right and vertically centred.
  ui.tabWidget->getTabBar()->setTextAlignment(Qt::AlignmentFlag(int(Qt::AlignRight) | int(Qt::AlignVCenter)));

  const QString buttons = app + "images/buttons/";
  QImageTabBar* slideBar = ui.slideTab->getTabBar();
  setTabAddButtonImages(slideBar, buttons + "btnIconAdd.png", buttons + "btnIconAddDown.png",
                        buttons + "btnIconAddHover.png", QString());
  setTabRemoveButtonImages(slideBar, buttons + "btnIconRemove.png", buttons + "btnIconRemoveDown.png",
                           buttons + "btnIconRemoveHover.png", QString());
  ui.listWidget->setColumnWidth(0, 254);

  const QString player = app + "images/player/";
  FrameImageData frame;
  frame.topLeft.load(player + "7_1.png");
  frame.top.load(player + "8_1.png");
  frame.topRight.load(player + "9_1.png");
  frame.left.load(player + "4.png");
  frame.right.load(player + "6.png");
  frame.bottomLeft.load(player + "1.png");
  frame.bottom.load(player + "2.png");
  frame.bottomRight.load(player + "3.png");
  ui.surceBox->setImages(frame, false);
}

void CMainApp::SetupImages() {
  const QString app = AppFolder();
  SetWidgetImage(this, app + "images/bkground.jpg", 0);
  SetWidgetColor(statusBar(), QColor(210, 236, 253));

  ui.aboutBtn->setImages(app + "images/buttons/mainAbout.png", QString(), app + "images/buttons/mainAbout_Hover.png",
                         QString(), true, false);
  ui.helpBtn->setImages(app + "images/buttons/mainHelp.png", QString(), app + "images/buttons/mainHelp_Hover.png",
                        QString(), true, false);
  for (QImageButton* b : {ui.aboutBtn, ui.helpBtn}) {
    b->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    b->setTextOffset(26, 0);
  }
  ui.btnSave->setStyleSheet("font:13px");
  ui.btnLoad->setTextOffset(13, 0);
  ui.btnSave->setTextOffset(20, 0);

  for (QImageButton* b : {ui.addBtn, ui.delBtn, ui.clearBtn})
    SetButtonImageExQ(b, "btn_small.png", "btn_small_down.png", "btn_small_hover.png", QString(), false, false);
  SetButtonImageExQ(ui.btnAddToTitle, "btn_large.png", "btn_large_down.png", "btn_large_hover.png", QString(), false,
                    false);
  ui.btnViewMode->setText(QString());
  SetButtonImageExQ(ui.btnViewMode, "btnShowMode_normal2.png", "btnShowMode_down2.png", "btnShowMode_hover2.png",
                    QString(), false, false);
  SetToolButtonImageExQ(ui.btnSave, "btnSave.png", "btnSaveDown.png", "btnSaveHover.png", QString(),
                        "btnSave_As.png", "btnSave_As_Down.png", "btnSave_As_Hover.png", QString(), true, false);

  auto* saveMenu = new QMenu(this);
  QAction* saveAs = new QAction("Save As", this);
  QAction* save = new QAction("Save", this);
  connect(saveAs, &QAction::triggered, this, &CMainApp::on_fileSaveAs_clicked);
  connect(save, &QAction::triggered, this, &CMainApp::on_fileSave_clicked);
  saveMenu->addAction(saveAs);
  saveMenu->addSeparator();
  saveMenu->addAction(save);
  ui.btnSave->setMenu(saveMenu);

  SetButtonImageExQ(ui.btnNew, "btnNew.png", "btnNe.Down.png", "btnNewHover.png", QString(), false, false);
  SetButtonImageExQ(ui.btnLoad, "btnLoad.png", "btnLoadDown.png", "btnLoadHover.png", QString(), false, false);
  for (QImageButton* b : {ui.editBtn, ui.removeBtn, ui.removeAllBtn})
    SetButtonImageExQ(b, "btn_edit.png", "btn_edit_down.png", "btn_edit_hover.png", QString(), false, false);
  for (QImageButton* b : {ui.btnNew, ui.btnLoad, ui.addBtn, ui.delBtn, ui.clearBtn, ui.btnAddToTitle})
    b->setTextColor(kWhite, kWhite, kWhite, kGrey);

  ui.widgetTop->setImage(app + "images/mainWindow/top.png", IMAGE_FILL_TILE);
  ui.widgetBottom->setImage(app + "images/mainWindow/bottom.png", IMAGE_FILL_TILE);

  for (QImageButton* b : {ui.dvdfolderBtn, ui.changetempBtn})
    setButtonImageText(b, "tabs/folder_normal.png", "tabs/folder_down.png", "tabs/folder_hover.png", QString(), false,
                       false);
  setButtonImageText(ui.opentmpBtn, "Child_btn_Normal.png", "Child_btn_Down.png", "Child_btn_Hover.png", QString(),
                     false, false);
  setButtonImageText(ui.isosaveBtn, "folder_normal.png", "folder_down.png", "folder_hover.png", QString(), false,
                     true);
  ui.btnStart->setText(QString());
  setButtonImageText(ui.btnStart, "convert_start_normal.png", "convert_start_down.png", "convert_start_hover.png",
                     QString(), false, true);

  // The About and Help buttons sit in the row of the tab bar.
  ui.widgetTool->setParent(ui.tabWidget);
  ui.widgetTool->show();
  ui.label->setStyleSheet("font: 13px; color:#0000FF");
  SetWidgetColor(ui.label, QColor(205, 234, 254));
}

void CMainApp::resizeEvent(QResizeEvent* event) {
  const int W = event->size().width(), H = event->size().height();
  const int T = ui.widgetTop->height();
  ui.centralwidget->setGeometry(0, 0, W + 4, H - 26);
  ui.tabWidget->setGeometry(0, T - 53, W + 4, H - T + 27);
  ui.widgetTop->resize(W, ui.widgetTop->height());
  if (m_pMidleBk) m_pMidleBk->setGeometry(0, 52, W, H - T - 25);
  const QRect bar = statusBar()->geometry();
  ui.widgetBottom->setGeometry(bar.x(), bar.y(), W, bar.height());
  ui.widgetTool->move(W - ui.widgetTool->width(), ui.widgetTool->y());

  QFrame* slides = ui.frameSlidshow;
  slides->setGeometry(0, H - 97 - slides->height(), W - 3, slides->height());
  ui.slideTab->resize(slides->contentsRect().width(), ui.slideTab->height());
  QWidget* box = ui.surceBox;
  box->setGeometry(box->x(), box->y(), std::max(2 * W / 5, 452), slides->y() - box->y() + 1);
  const int playerX = box->x() + box->width() + 6;
  ui.player->setGeometry(playerX, ui.player->y(), W - 5 - playerX, box->height());
  ui.listWidget->setGeometry(ui.listWidget->x(), ui.listWidget->y(), box->width() - 20,
                             box->height() - ui.frameSrcTool->height() - 36);
  QWidget* center = ui.frameCenter;
  center->move((W - center->width()) / 2, (H - 82 - center->height()) / 2);
  ui.widgetMenu->setGeometry(0, 0, W, H - 82);
  ui.widgetPreview->setGeometry(0, 0, W, H - 82);
}
