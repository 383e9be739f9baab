// Skinned message boxes clicked from a timer once shown.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "AppFolder.h"
#include "BmpMessageBox.h"
#include "GuiTestSupport.h"
#include "International.h"
#include "QImageButton.h"
#include "Startup.h"
#include "TestFiles.h"
#include "Translate.h"

namespace {


// The visible push buttons of the box, left to right.
std::vector<QAbstractButton*> VisibleButtons(QWidget* box) {
  // Only push buttons visible relative to the box count, sorted by their x in the box's
  // coordinates, since the order findChildren returns is not the on-screen order.
  std::vector<QAbstractButton*> buttons;
  for (QPushButton* b : box->findChildren<QPushButton*>()) {
    if (b->isVisibleTo(box)) buttons.push_back(b);
  }
  std::sort(buttons.begin(), buttons.end(), [box](QAbstractButton* a, QAbstractButton* b) {
    return a->mapTo(box, QPoint()).x() < b->mapTo(box, QPoint()).x();
  });
  return buttons;
}

// Runs act on the box once it is shown (from a timer), then the box's result.
int WithShownBox(const std::function<int()>& run, const std::function<void(MyMessageBox*)>& act) {
  // run blocks in the box's own event loop, so act can only run from the timer, which checks every
  // 10 ms for a visible modal box. acted lets act run once; if the box is still open on a later
  // tick, the test fails and the box is closed so run returns.
  bool acted = false;
  QTimer timer;
  timer.setInterval(10);
  QObject::connect(&timer, &QTimer::timeout, [&] {
    auto* box = qobject_cast<MyMessageBox*>(QApplication::activeModalWidget());
    // Ticks that come before the box is shown are skipped.
    if (!box || !box->isVisible()) return;
    if (acted) {
      // The act failed to end the box: end it so the failure shows.
      ADD_FAILURE() << "the box is still open";
      box->close();
      return;
    }
    acted = true;
    act(box);
  });
  timer.start();
  const int result = run();
  // acted is still false if run returned without ever showing a box.
  EXPECT_TRUE(acted);
  return result;
}

class MessageBoxTest : public testing::Test {
 protected:
  void SetUp() override {
    // No language: captions show their keys.
    MLInit(langWide(mvtest::MakeTempDir("nolang") + "/*.xml").c_str());
    LoadMessageBoxSkin(AppFolder());
  }
  // Widens byte by byte, which only keeps ASCII paths intact.
  static std::wstring langWide(const std::string& s) { return std::wstring(s.begin(), s.end()); }
};

struct SetCase {
  int set;
  std::vector<std::pair<QString, int>> buttons;  // caption and result, left to right
};

// Sets 0 and 1 show ok and cancel with results 0 and 1; sets 2 and 3 show Yes and No with 2 and 3,
// and set 3 adds Cancel with 1.
const SetCase kSets[] = {
    {0, {{"ok", 0}}},
    {1, {{"ok", 0}, {"cancel", 1}}},
    {2, {{"Yes", 2}, {"No", 3}}},
    {3, {{"Yes", 2}, {"No", 3}, {"Cancel", 1}}},
};

TEST_F(MessageBoxTest, EachButtonOfEachSetGivesItsResult) {
  for (const SetCase& c : kSets) {
    // A new box for each button of each set, clicking the button at position pick.
    for (size_t pick = 0; pick < c.buttons.size(); ++pick) {
      std::vector<QString> captions;
      const int result = WithShownBox(
          [&] { return BmpMessageBox(nullptr, "Pick one", "Question", c.set, -1, 1); },
          [&](MyMessageBox* box) {
            const auto buttons = VisibleButtons(box);
            for (QAbstractButton* b : buttons) captions.push_back(b->text());
            if (c.set == 3 && pick == 2) mvgui::Screenshot(box, "message_box_set3");
            // If the box shows fewer buttons than expected nothing is clicked, and the timer then
            // closes the box and reports the failure.
            if (pick < buttons.size()) buttons[pick]->click();
          });
      std::vector<QString> expected;
      for (const auto& b : c.buttons) expected.push_back(b.first);
      EXPECT_EQ(captions, expected) << "set " << c.set;
      EXPECT_EQ(result, c.buttons[pick].second) << "set " << c.set << " button " << pick;
    }
  }
}

// Each button is 69 by 26, placed in the box's own row, inside the box and at least 20 apart;
// clicking the middle one, No, gives 3.
TEST_F(MessageBoxTest, EachImageButtonShowsOnceInTheNewRow) {
  WithShownBox([] { return BmpMessageBox(nullptr, "Three buttons", "Row", 3, -1, 0); },
               [](MyMessageBox* box) {
                 const auto buttons = VisibleButtons(box);
                 ASSERT_EQ(buttons.size(), 3u);
                 for (QAbstractButton* b : buttons) {
                   EXPECT_EQ(b->parentWidget(), box);
                   EXPECT_EQ(b->size(), QSize(69, 26));
                   EXPECT_GE(box->buttonRow()->indexOf(b), 0);
                   EXPECT_TRUE(box->rect().contains(QRect(b->mapTo(box, QPoint()), b->size())));
                 }
                 for (size_t i = 1; i < buttons.size(); ++i)
                   EXPECT_GE(buttons[i]->x(), buttons[i - 1]->x() + 69 + 20);
                 // Qt's own button box keeps no visible button of its own.
                 for (QDialogButtonBox* own : box->findChildren<QDialogButtonBox*>())
                   for (QAbstractButton* b : own->findChildren<QAbstractButton*>())
                     EXPECT_FALSE(b->isVisibleTo(box));
                 buttons[1]->click();
                 EXPECT_EQ(box->GetMsgBoxResult(box->clickedButton()), 3);
               });
}

// Closing a Yes/No box gives 1, the Cancel result, although the box has no Cancel button.
TEST_F(MessageBoxTest, TheCloseControlGivesCancelForYesAndNo) {
  EXPECT_EQ(WithShownBox([] { return BmpMessageBox(nullptr, "Close me", "Close", 2, -1, 2); },
                         [](MyMessageBox* box) { box->close(); }),
            1);
}

TEST_F(MessageBoxTest, ASetOutsideZeroToThreeHasNoButton) {
  // Sets outside 0 to 3 show no buttons, and closing the box gives 1.
  for (int set : {-1, 4, 99}) {
    size_t shown = 99;
    EXPECT_EQ(WithShownBox([set] { return BmpMessageBox(nullptr, "No buttons", "None", set, -1, 7); },
                           [&](MyMessageBox* box) {
                             shown = VisibleButtons(box).size();
                             box->close();
                           }),
              1);
    EXPECT_EQ(shown, 0u) << "set " << set;
  }
}

struct CheckCase {
  bool initial;
  bool toggle;
  bool expected;
};

TEST_F(MessageBoxTest, TheExtendedBoxReportsItsCheckBox) {
  for (const CheckCase& c : {CheckCase{false, true, true}, CheckCase{true, false, true},
                             CheckCase{true, true, false}, CheckCase{false, false, false}}) {
    CHECK_DATA data{"dontAsk", "Do not ask again", c.initial};
    // Starts opposite to the expected value, so a call that never writes checked cannot pass by
    // accident.
    bool checked = !c.expected;
    const int result = WithShownBox(
        [&] { return BmpMessageBoxEx(nullptr, "With a check box", "Check", 1, -1, 0, &data, checked); },
        [&](MyMessageBox* box) {
          auto* check = box->findChild<QCheckBox*>("dontAsk");
          ASSERT_NE(check, nullptr);
          EXPECT_EQ(check->text(), "Do not ask again");
          EXPECT_EQ(check->isChecked(), c.initial);
          if (c.toggle) check->click();
          // The second button of set 1 is cancel, hence the result 1; the reported state is the
          // initial one, flipped if clicked.
          VisibleButtons(box).at(1)->click();
        });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(checked, c.expected);
  }
}

// With no check data no check box is made and checked keeps its value, whichever it was.
TEST_F(MessageBoxTest, WithoutCheckDataTheStateIsLeftAlone) {
  for (bool before : {false, true}) {
    bool checked = before;
    int boxes = -1;
    EXPECT_EQ(WithShownBox([&] { return BmpMessageBoxEx(nullptr, "Plain", "Check", 0, -1, 0, nullptr, checked); },
                           [&](MyMessageBox* box) {
                             boxes = int(box->findChildren<QCheckBox*>().size());
                             VisibleButtons(box).at(0)->click();
                           }),
              0);
    EXPECT_EQ(boxes, 0);
    EXPECT_EQ(checked, before);
  }
}

TEST_F(MessageBoxTest, CheckBoxesOfAListComeInOrder) {
  CHECK_DATA a{"a", "First", true}, b{"b", "Second", false};
  WithShownBox([&] { return BmpMessageBoxEx(nullptr, "Two", "Checks", 0, -1, 0, QList<CHECK_DATA*>{&a, &b}); },
               [](MyMessageBox* box) {
                 // IsCBChecked finds check boxes by name, and is false for a name no check box
                 // has.
                 EXPECT_TRUE(box->IsCBChecked("a"));
                 EXPECT_FALSE(box->IsCBChecked("b"));
                 EXPECT_FALSE(box->IsCBChecked("missing"));
                 VisibleButtons(box).at(0)->click();
               });
}

TEST_F(MessageBoxTest, TheAddressOfTheRunningBoxLetsOthersCloseIt) {
  QMessageBox* running = nullptr;
  EXPECT_EQ(WithShownBox([&] { return BmpMessageBoxOnly(nullptr, "Wait", "Only", 2, -1, 0, &running); },
                         [&](MyMessageBox* box) {
                           // While the box is shown, running holds its address, so other code can
                           // close it; closing gives 1 here.
                           EXPECT_EQ(running, box);
                           running->close();
                         }),
            1);
}

TEST_F(MessageBoxTest, WithoutSkinPicturesTheBoxStillWorks) {
  // A missing skin folder still gives working buttons with plain text captions; SetUp loads the
  // skin again for each test, so this does not carry over.
  LoadMessageBoxSkin("/no/such/folder/");
  WithShownBox([] { return BmpMessageBox(nullptr, "Plain look", "No skin", 1, -1, 3); },
               [](MyMessageBox* box) {
                 const auto buttons = VisibleButtons(box);
                 ASSERT_EQ(buttons.size(), 2u);
                 EXPECT_EQ(buttons[0]->text(), "ok");
                 mvgui::Screenshot(box, "message_box_plain");
                 buttons[0]->click();
               });
  // Clicking the second button of the unskinned box gives cancel's result, 1.
  EXPECT_EQ(WithShownBox([] { return BmpMessageBox(nullptr, "Plain look", "No skin", 1, -1, 3); },
                         [](MyMessageBox* box) { VisibleButtons(box).at(1)->click(); }),
            1);
}

}  // namespace
