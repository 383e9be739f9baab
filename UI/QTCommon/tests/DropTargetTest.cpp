// Lists and drop targets, with hand-made drag and drop events carrying
// URLs, and the rich-text label's links.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDesktopServices>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>

#include <filesystem>
#include <string>

#include "DropTargets.h"
#include "GuiTestSupport.h"
#include "QImageListCtrl.h"
#include "TestFiles.h"

namespace {

// Each instance makes a fresh temporary folder holding two small files, giving the tests one
// existing folder and two existing files; the folder plus "/missing" is used as a path that does
// not exist.
struct Paths {
  Paths() {
    folder = QString::fromStdString(mvtest::MakeTempDir("drop"));
    fileA = folder + "/a.mpg";
    fileB = folder + "/b.mpg";
    mvtest::WriteFile(fileA.toStdString(), "a");
    mvtest::WriteFile(fileB.toStdString(), "b");
  }
  QString folder, fileA, fileB;
};

// Gives one local-file URL per path, in the given order; the caller owns the result, and an empty
// list gives data with no URLs.
QMimeData* Urls(const QStringList& paths) {
  auto* data = new QMimeData;
  QList<QUrl> urls;
  for (const QString& p : paths) urls.append(QUrl::fromLocalFile(p));
  data->setUrls(urls);
  return data;
}

// The handlers called as a drag from the desktop would reach them (the
// application routes drags only from a real drag session).
template <typename Widget>
struct Target : Widget {
  using Widget::dragEnterEvent;
  using Widget::dropEvent;
};
using EditTarget = Target<CDragLineEdit>;

// The event is marked ignored before the handler runs, so isAccepted afterwards reflects only the
// handler's decision. The mime data must outlive the event, and the unique_ptr frees it only on
// return.
template <typename Widget>
bool DragEnterAccepted(Target<Widget>& target, const QStringList& paths) {
  std::unique_ptr<QMimeData> data(Urls(paths));
  QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
  enter.ignore();
  target.dragEnterEvent(&enter);
  return enter.isAccepted();
}

// Takes ownership of data, including a bare new QMimeData, and frees it after the handler returns;
// the result is whether the handler accepted the drop.
template <typename Widget>
bool Drop(Target<Widget>& target, QMimeData* data) {
  std::unique_ptr<QMimeData> owned(data);
  QDropEvent drop(QPointF(5, 5), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
  drop.ignore();
  target.dropEvent(&drop);
  return drop.isAccepted();
}

// One row of the drag-enter table; which selects an entry of the path lists built inside the test,
// so the order of those lists must match the codes.
struct EnterCase {
  const char* what;
  bool folderMode;
  int which;  // 0 the folder, 1 one file, 2 two files, 3 a missing path, 4 no URL
  bool accepted;
};

// In folder mode only a single existing folder is accepted; out of folder mode only a single
// existing file is. Two items, a missing path and no URL are refused in both modes.
const EnterCase kEnters[] = {
    {"a folder in folder mode", true, 0, true},     {"a file in folder mode", true, 1, false},
    {"two files", true, 2, false},                  {"two files out of folder mode", false, 2, false},
    {"a file out of folder mode", false, 1, true},  {"a folder out of folder mode", false, 0, false},
    {"a missing path", true, 3, false},             {"no URL", true, 4, false},
};

TEST(DragLineEdit, TakesOneFolderOrOutOfFolderModeOneFile) {
  const Paths paths;
  for (const EnterCase& c : kEnters) {
    // A new edit for each case, so that neither the folder mode nor any acceptance from one case
    // carries over into the next.
    EditTarget edit;
    EXPECT_TRUE(edit.acceptDrops());
    edit.m_bFolderMode = c.folderMode;
    const QStringList lists[] = {{paths.folder}, {paths.fileA}, {paths.fileA, paths.fileB},
                                 {paths.folder + "/missing"}, {}};
    EXPECT_EQ(DragEnterAccepted(edit, lists[c.which]), c.accepted) << c.what;
  }
}

TEST(DragLineEdit, ADroppedFolderBecomesTheTextUnlessASlotTakesIt) {
  const Paths paths;
  EditTarget edit;
  // With no slot connected, a dropped folder's path becomes the edit's text.
  EXPECT_TRUE(Drop(edit, Urls({paths.folder})));
  EXPECT_EQ(edit.text(), paths.folder);

  EditTarget taken;
  taken.setText("kept");
  QString seen;
  // A slot that returns true takes the path, and the edit then leaves its own text as it was.
  QObject::connect(&taken, &CDragLineEdit::itemEntered, [&](QString path) {
    seen = path;
    return true;
  });
  EXPECT_TRUE(Drop(taken, Urls({paths.folder})));
  EXPECT_EQ(seen, paths.folder);
  EXPECT_EQ(taken.text(), "kept");

  EditTarget declined;
  // A slot that returns false leaves the path to the edit, which shows it as with no slot.
  QObject::connect(&declined, &CDragLineEdit::itemEntered, [](QString) { return false; });
  Drop(declined, Urls({paths.folder}));
  EXPECT_EQ(declined.text(), paths.folder);

  EditTarget empty;
  // Data without URLs is refused and leaves the text empty.
  EXPECT_FALSE(Drop(empty, new QMimeData));
  EXPECT_EQ(empty.text(), QString());
}

// Exposes the frame's drop kind. By the test below, kind 1 takes files, 2 takes folders, 3 takes
// both and 0 takes neither.
struct DropFrame : Target<CImageFrame> {
  void setDropKind(int kind) { m_nDropKind = kind; }
};

TEST(ImageFrame, EmitsItsThreeSignals) {
  const Paths paths;
  DropFrame frame;
  frame.resize(40, 30);
  QStringList items, lists;
  int clicks = 0;
  QObject::connect(&frame, &CImageFrame::itemEntered, [&](QString path) { items.append(path); });
  QObject::connect(&frame, &CImageFrame::listEntered, [&](QStringList files) { lists += files.join("|"); });
  QObject::connect(&frame, &CImageFrame::mouseClick, [&] { ++clicks; });

  // A drop emits itemEntered once for each URL, in order, and listEntered once with all of them;
  // the joined string lets both lists be compared as one entry.
  EXPECT_TRUE(Drop(frame, Urls({paths.fileA, paths.folder})));
  EXPECT_EQ(items, (QStringList{paths.fileA, paths.folder}));
  EXPECT_EQ(lists, QStringList{paths.fileA + "|" + paths.folder});

  QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QApplication::sendEvent(&frame, &press);
  // A press alone does not count as a click; mouseClick fires on the release.
  EXPECT_EQ(clicks, 0);
  QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  QApplication::sendEvent(&frame, &release);
  EXPECT_EQ(clicks, 1);
}

TEST(ImageFrame, DragEnterFollowsTheDropKind) {
  const Paths paths;
  struct Case {
    int kind;
    bool file;
    bool folder;
  };
  for (const Case& c : {Case{0, false, false}, Case{1, true, false}, Case{2, false, true}, Case{3, true, true}}) {
    DropFrame frame;
    frame.setDropKind(c.kind);
    EXPECT_EQ(DragEnterAccepted(frame, {paths.fileA}), c.file) << c.kind;
    EXPECT_EQ(DragEnterAccepted(frame, {paths.folder}), c.folder) << c.kind;
    // A missing path ahead of a file does not make the drag refused: the result follows the file
    // alone, so it matches c.file.
    EXPECT_EQ(DragEnterAccepted(frame, {paths.folder + "/missing", paths.fileA}), c.file) << c.kind;
  }
}

TEST(ImageFrame, PaintsItsColourWithoutAPicture) {
  CImageFrame frame;
  frame.resize(20, 20);
  // A picture that fails to load leaves the frame painting its background colour, checked at the
  // centre pixel.
  EXPECT_FALSE(frame.setImage("/no/such.png", 0));
  frame.setBkColor(QColor(10, 150, 60));
  EXPECT_TRUE(mvgui::Near(frame.grab().toImage().pixelColor(10, 10), QColor(10, 150, 60)));
  QWidget top;
  auto* child = new CImageFrame(&top);
  // A missing picture makes CreateGuidWindow fail and leaves the child under its parent.
  EXPECT_FALSE(child->CreateGuidWindow("/no/such.png"));
  EXPECT_EQ(child->parentWidget(), &top);
}

// Five items with icons of stepped hues, in a list owned by window through parenting; each test
// builds its own fixture.
struct ListFixture {
  ListFixture() {
    window.resize(420, 320);
    list = new QImageListCtrl(&window);
    list->setColumnCount(2);
    list->setGeometry(10, 10, 400, 300);
    list->setIconSize(QSize(48, 48));
    list->setGridSize(QSize(90, 80));
    for (int i = 0; i < 5; ++i) {
      QPixmap pixmap(48, 48);
      pixmap.fill(QColor::fromHsv(i * 60, 200, 200));
      list->addItem(new QImageListCtrlItem(QIcon(pixmap), QString("clip %1").arg(i), nullptr, 7));
    }
    mvgui::Screenshot(&window, "image_list");
  }
  QWidget window;
  QImageListCtrl* list;
};

TEST(ImageListCtrl, ItemAtAsksTheViewThatIsShown) {
  ListFixture f;
  EXPECT_EQ(f.list->count(), 5);
  EXPECT_EQ(f.list->getListView()->parentWidget(), &f.window);
  EXPECT_EQ(f.list->getListView()->geometry(), f.list->geometry());
  EXPECT_EQ(f.list->viewMode(), QImageListCtrl::IconMode);
  QImageDragListView* icons = f.list->getListView();
  EXPECT_TRUE(icons->isVisible());
  const QRect third = icons->visualRect(f.list->model()->index(3, 0));
  ASSERT_FALSE(third.isEmpty());
  // In icon mode itemAt maps the point through the shown list view, so both overloads find the
  // item under item 3's rectangle.
  EXPECT_EQ(f.list->itemAt(third.center()), f.list->item(3));
  EXPECT_EQ(f.list->itemAt(third.center().x(), third.center().y()), f.list->item(3));

  f.list->setViewMode(QImageListCtrl::DetailsMode);
  EXPECT_FALSE(icons->isVisible());
  const QRect row = f.list->visualItemRect(f.list->item(1));
  EXPECT_EQ(f.list->itemAt(row.center()), f.list->item(1));
  // After switching to details mode the icon view is hidden, and itemAt gives the same answer as
  // the tree's own itemAt at that point.
  EXPECT_EQ(f.list->itemAt(third.center()), static_cast<QTreeWidgetItem*>(f.list->QTreeWidget::itemAt(third.center())));
}

TEST(ImageListCtrl, ItemsKeepTheirDataAndSelectionIsShared) {
  ListFixture f;
  QImageListCtrlItem* item = f.list->item(2);
  // Data set without a column reads back the same through column 0.
  item->setData(Qt::UserRole, QVariant::fromValue<qulonglong>(0x1234));
  EXPECT_EQ(item->data(Qt::UserRole).toULongLong(), 0x1234u);
  EXPECT_EQ(item->data(0, Qt::UserRole).toULongLong(), 0x1234u);
  EXPECT_EQ(item->type(), 0);
  EXPECT_EQ(item->text(0), "clip 2");
  // A selection made in the icon view's selection model shows up in the list's selectedItems, so
  // both views share one selection.
  f.list->getListView()->selectionModel()->select(f.list->model()->index(2, 0), QItemSelectionModel::Select);
  EXPECT_EQ(f.list->selectedItems(), QList<QImageListCtrlItem*>{item});
}

TEST(ImageListCtrl, SortingIsOfferedWhateverTheArgument) {
  ListFixture f;
  // Passing false still leaves the header clickable and sorting on; sorting column 0 descending
  // then puts "clip 4" first.
  f.list->setSortingEnabled(false);
  EXPECT_TRUE(f.list->header()->sectionsClickable());
  EXPECT_TRUE(f.list->header()->isSortIndicatorShown());
  EXPECT_TRUE(f.list->isSortingEnabled());
  EXPECT_EQ(f.list->item(0)->text(0), "clip 0");
  f.list->header()->setSortIndicator(0, Qt::AscendingOrder);
  EXPECT_EQ(f.list->item(0)->text(0), "clip 0");
  f.list->header()->setSortIndicator(0, Qt::DescendingOrder);
  EXPECT_EQ(f.list->item(0)->text(0), "clip 4");
}

TEST(ImageListCtrl, DoubleClickInTheIconViewReachesTheList) {
  ListFixture f;
  QTreeWidgetItem* clicked = nullptr;
  QObject::connect(f.list, &QTreeWidget::itemDoubleClicked, [&](QTreeWidgetItem* item, int) { clicked = item; });
  QWidget* viewport = f.list->getListView()->viewport();
  const QPoint at = f.list->getListView()->visualRect(f.list->model()->index(1, 0)).center();
  QMouseEvent dbl(QEvent::MouseButtonDblClick, at, viewport->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                  Qt::NoModifier);
  // A double-click sent to the icon view's viewport reaches the list's own itemDoubleClicked with
  // the item at that point.
  QApplication::sendEvent(viewport, &dbl);
  EXPECT_EQ(clicked, f.list->item(1));
}

// QDesktopServices calls the slot by its name, "open", for each URL of the registered scheme;
// Q_OBJECT and the moc include at the end are needed for that lookup.
class UrlCatcher : public QObject {
  Q_OBJECT

 public slots:
  void open(const QUrl& url) { urls.append(url); }

 public:
  QList<QUrl> urls;
};

TEST(HTMLLabel, ALinkReachesTheUrlHandler) {
  UrlCatcher catcher;
  QDesktopServices::setUrlHandler("mvtest", &catcher, "open");
  QHTMLLabel label;
  label.setText("<a href=\"mvtest://help/page\">help page</a>");
  mvgui::Screenshot(&label, "html_label");
  const QPoint at(8, label.height() / 2);
  QMouseEvent press(QEvent::MouseButtonPress, at, label.mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QApplication::sendEvent(&label, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, at, label.mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  QApplication::sendEvent(&label, &release);
  // Unset before checking, so that the handler never refers to catcher once the test's stack
  // object is gone.
  QDesktopServices::unsetUrlHandler("mvtest");
  EXPECT_EQ(catcher.urls, QList<QUrl>{QUrl("mvtest://help/page")});
}

// QFileExists holds for files and folders alike, and is false for a missing path and for an empty
// string.
TEST(QFileExists, FilesAndFoldersExist) {
  const Paths paths;
  EXPECT_TRUE(QFileExists(paths.fileA));
  EXPECT_TRUE(QFileExists(paths.folder));
  EXPECT_FALSE(QFileExists(paths.folder + "/missing"));
  EXPECT_FALSE(QFileExists(QString()));
}

}  // namespace

#include "DropTargetTest.moc"
