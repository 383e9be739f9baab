// The burner controller over libburn's file-backed pseudo-drives, reporting
// to a hidden widget through message 2300.
#include <gtest/gtest.h>
#include <sys/statvfs.h>

#include <QWidget>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "CommonBurner.h"
#include "DvdFolder.h"
#include "EventApplication.h"
#include "GuiTestSupport.h"
#include "StatusString.h"
#include "TestFiles.h"

namespace {

// One burner message as the receiver saw it.
struct Event {
  HWND window;
  unsigned code;
  uintptr_t value;
};

class Receiver : public QWidget {
 public:
  std::vector<Event> events;

  // An operation is over once the newest message is done, failed or scan end.
  bool Ended() const {
    if (events.empty()) return false;
    const unsigned last = events.back().code;
    return last == BURN_EV_DONE || last == BURN_EV_FAILED || last == BURN_EV_SCAN_END;
  }

 protected:
  void customEvent(QEvent* event) override {
    _tagMSG msg;
    // Converts the posted event and keeps only burner messages.
    if (MsgFromEvent(event, &msg) && msg.message == WM_BURNER_EVENT) {
      events.push_back({msg.hwnd, static_cast<unsigned>(msg.wParam), msg.lParam});
    }
  }
};

// Takes each status text when it is sent (the receiver would read only the
// newest), then hands the message on to the application object.
class TextTap : public MsgDispatcher {
 public:
  void DispatchMessage(HWND window, unsigned message, uintptr_t wParam, uintptr_t lParam) override {
    if (message == WM_BURNER_EVENT && wParam == BURN_EV_TEXT) {
      std::lock_guard<std::mutex> hold(m_lock);
      // The status text is taken at dispatch time, before a later text overwrites the controller's
      // buffer. The sent pointer must show the same text.
      m_texts.push_back(g_statusText.getText().toStdString());
      EXPECT_STREQ(reinterpret_cast<const char*>(lParam), m_texts.back().c_str());
    }
    // Every message is passed on, so the receivers still get it.
    mvgui::App()->DispatchMessage(window, message, wParam, lParam);
  }

  std::vector<std::string> Texts() {
    // The lock guards the list between the thread that dispatches and the test that reads it.
    std::lock_guard<std::mutex> hold(m_lock);
    return m_texts;
  }

 private:
  std::mutex m_lock;
  std::vector<std::string> m_texts;
};

class Burner : public testing::Test {
 protected:
  void SetUp() override {
    // Registers the receiver and installs the tap before the controller exists; TearDown undoes
    // these steps in reverse order.
    mvgui::App()->addHandler(&m_receiver, WM_BURNER_EVENT);
    SetMsgDispatcher(&m_tap);
    m_burner = AllocBurnCtl(0);
    EXPECT_EQ(m_burner->Init(), 0);
    m_burner->SetCallback(&m_receiver, nullptr, 0);
  }

  void TearDown() override {
    FreeBurnCtl(m_burner);
    SetMsgDispatcher(mvgui::App());
    mvgui::App()->removeHandler(&m_receiver);
  }

  // Drives are "stdio:" paths separated by ';', and the value overwrites any earlier one.
  static void UseDrives(const std::string& drives) { setenv("MORVANTA_BURN_DRIVES", drives.c_str(), 1); }

  // Scans the drives and forgets the scan's messages.
  void ScanDrives(const std::string& drives) {
    UseDrives(drives);
    ASSERT_EQ(m_burner->BeginFindDisc(&m_receiver), 0);
    Finish();
    // Only the following operation's messages are left for its checks.
    m_receiver.events.clear();
  }

  // Burns the folder with the label; the script of the burn.
  std::vector<std::string> BurnFolder(const std::string& folder, const std::string& label) {
    m_burner->SetDescription(label.c_str(), nullptr, nullptr);
    m_burner->Clear();
    m_burner->AddDirectory(folder.c_str());
    EXPECT_EQ(m_burner->BurnVedioToDvd(0, 0), 0);
    Finish();
    return Script();
  }

  static std::string EmptyFile() {
    // Each call makes a new temporary directory, so every drive gets its own file.
    const std::string path = mvtest::MakeTempDir("drive") + "/disc.iso";
    mvtest::WriteFile(path, std::string());
    return path;
  }

  // Waits for the operation's last message and the worker's end.
  void Finish(Receiver& receiver) {
    // The last message comes before the worker returns, so WaitForEnd joins it and processEvents
    // delivers what is still queued.
    ASSERT_TRUE(mvgui::WaitFor([&] { return receiver.Ended(); }));
    m_burner->WaitForEnd(~0ul);
    QCoreApplication::processEvents();
  }
  void Finish() { Finish(m_receiver); }

  // The messages but progress, with each text in place of its code 3.
  std::vector<std::string> Script(const Receiver& receiver) {
    // Progress is left out because its count varies. Texts are matched by order with the tap's
    // list, and "?" marks a text event the tap never saw.
    const std::vector<std::string> texts = m_tap.Texts();
    std::vector<std::string> script;
    size_t text = 0;
    for (const Event& e : receiver.events) {
      if (e.code == BURN_EV_PROGRESS) continue;
      if (e.code == BURN_EV_TEXT) {
        script.push_back(text < texts.size() ? texts[text] : "?");
        ++text;
      } else {
        script.push_back(std::to_string(e.code));
      }
    }
    return script;
  }
  std::vector<std::string> Script() { return Script(m_receiver); }

  std::vector<int> Progress() const {
    std::vector<int> values;
    for (const Event& e : m_receiver.events) {
      if (e.code == BURN_EV_PROGRESS) values.push_back(static_cast<int>(e.value));
    }
    return values;
  }

  static bool Has(const std::vector<std::string>& script, const std::string& text) {
    return std::find(script.begin(), script.end(), text) != script.end();
  }

  Receiver m_receiver;
  TextTap m_tap;
  CCommonBurner* m_burner = nullptr;
};

TEST_F(Burner, ScanAnnouncesEachDrive) {
  UseDrives("stdio:" + EmptyFile() + ";stdio:" + EmptyFile());
  ASSERT_EQ(m_burner->BeginFindDisc(&m_receiver), 0);
  Finish();
  // Codes 5, 6, 6 and 7 are scan begin, one found message per drive, and scan end.
  EXPECT_EQ(Script(), (std::vector<std::string>{"5", "6", "6", "7"}));
  EXPECT_EQ(m_burner->GetStatus(), BURN_OP_FIND_DISC);
  ASSERT_EQ(m_burner->GetDiscCount(), 2);
  for (int i = 0; i < 2; ++i) {
    // The first event is scan begin, so drive i is event 1 + i. Its pointer into the controller's
    // list must match the copy from GetDiscInfo byte for byte.
    const auto* drive = reinterpret_cast<const DISC_INFO*>(m_receiver.events[1 + i].value);
    EXPECT_EQ(drive->nIndex, i);
    EXPECT_GT(strlen(drive->szName), 0u);
    EXPECT_GT(strlen(drive->szSecondName), 0u);
    DISC_INFO copy;
    ASSERT_EQ(m_burner->GetDiscInfo(i, &copy), 1);
    EXPECT_EQ(memcmp(&copy, drive, sizeof copy), 0);
  }
  DISC_INFO none;
  // Indexes past either end are refused.
  EXPECT_EQ(m_burner->GetDiscInfo(2, &none), 0);
  EXPECT_EQ(m_burner->GetDiscInfo(-1, &none), 0);
}

TEST_F(Burner, ScanWithoutDrivesBeginsAndEnds) {
  UseDrives("");
  ASSERT_EQ(m_burner->BeginFindDisc(&m_receiver), 0);
  Finish();
  // With no drives there is no found message between begin and end.
  EXPECT_EQ(Script(), (std::vector<std::string>{"5", "7"}));
  EXPECT_EQ(m_burner->GetDiscCount(), 0);
}

// The records announced keep their addresses while the list fills.
TEST_F(Burner, AnnouncedDrivesStayWhereTheyWere) {
  std::string drives;
  for (int i = 0; i < 20; ++i) drives += "stdio:" + EmptyFile() + ";";
  UseDrives(drives);
  ASSERT_EQ(m_burner->BeginFindDisc(&m_receiver), 0);
  Finish();
  int index = 0;
  for (const Event& e : m_receiver.events) {
    if (e.code != BURN_EV_DRIVE_FOUND) continue;
    // Read after the scan is over, each announced record must still hold its own index, which it
    // would not if the list had moved.
    EXPECT_EQ(reinterpret_cast<const DISC_INFO*>(e.value)->nIndex, index);
    ++index;
  }
  EXPECT_EQ(index, 20);
}

TEST_F(Burner, StatusOfAnEmptyFileAndItsErase) {
  const std::string file = EmptyFile();
  ScanDrives("stdio:" + file);
  ASSERT_EQ(m_burner->BeginGetStatus(0), 0);
  Finish();
  // The codes are started and then done.
  EXPECT_EQ(Script(), (std::vector<std::string>{"4", "1"}));
  EXPECT_EQ(m_burner->GetStatus(), BURN_OP_DISC_STATUS);
  const BURN_DISC_STATUS* status = m_burner->GetDiscStatus();
  EXPECT_EQ(status->bPresent, 1);
  EXPECT_EQ(status->bWritable, 1);
  EXPECT_EQ(status->bBlank, 1);
  EXPECT_EQ(status->bErasable, 0);
  EXPECT_EQ(status->nReserved, 0);
  struct statvfs fs;
  ASSERT_EQ(statvfs(file.c_str(), &fs), 0);
  // Available space of the file system, in 2048-byte blocks; the check allows 1% plus 1024 blocks
  // of drift.
  const double blocks = double(fs.f_bavail) * fs.f_frsize / 2048;
  EXPECT_NEAR(status->nFreeBlocks, blocks, blocks * 0.01 + 1024);

  DISC_INFORMATION info;
  memset(&info, 0, sizeof info);
  EXPECT_EQ(m_burner->GetDiscStatusByIndex(0, &info), 1);
  EXPECT_EQ(info.bPresent, 1);
  EXPECT_EQ(info.bBlank, 1);
  // Other programs write to the same file system meanwhile.
  EXPECT_NEAR(double(info.nFreeBytes), double(status->nFreeBlocks) * 2048, blocks * 2048 * 0.01 + 1e8);
  EXPECT_EQ(info.nFreeBytes2, info.nFreeBytes);
  // A read that fails leaves the caller's record and still answers 1.
  DISC_INFORMATION untouched;
  memset(&untouched, 0x5A, sizeof untouched);
  DISC_INFORMATION prepared = untouched;
  // Only drive 0 exists, so reading drive 3 fails and the 0x5A pattern must stay.
  EXPECT_EQ(m_burner->GetDiscStatusByIndex(3, &untouched), 1);
  EXPECT_EQ(memcmp(&untouched, &prepared, sizeof prepared), 0);

  m_receiver.events.clear();
  ASSERT_EQ(m_burner->BlankDisc(0, false), 0);
  Finish();
  // The status showed the empty file as not erasable, and the erase ends in failure.
  EXPECT_EQ(Script(), (std::vector<std::string>{"4", "2"}));
  EXPECT_EQ(m_burner->GetStatus(), BURN_OP_BLANK);
}

TEST_F(Burner, BurnsTheFolderToADisc) {
  const std::string& folder = mvtest::DvdFolder();
  ASSERT_FALSE(folder.empty());
  const std::string file = EmptyFile();
  ScanDrives("stdio:" + file);
  EXPECT_EQ(BurnFolder(folder, "MVTEST"), (std::vector<std::string>{"4", "Write track...", "Verifying...", "Burn Finished.",
                                                "Burn to DVD success.", "1"}));
  const std::vector<int> progress = Progress();
  ASSERT_FALSE(progress.empty());
  // Progress never goes back and ends at the full 10000.
  for (size_t i = 1; i < progress.size(); ++i) EXPECT_GE(progress[i], progress[i - 1]);
  EXPECT_EQ(progress.back(), 10000);
  EXPECT_EQ(m_burner->GetStatus(), BURN_OP_BURN_DVD);

  std::string why;
  EXPECT_TRUE(mvtest::ImageHoldsFolder(file, folder, &why)) << why;
  // The burned file must hold the folder under the chosen label.
  EXPECT_EQ(mvtest::ImageVolumeId(file), "MVTEST");
  EXPECT_EQ(mvtest::ImageTitleCount(file), 2);
}

TEST_F(Burner, BurnsThatCannotSucceedFail) {
  const std::string& folder = mvtest::DvdFolder();
  ASSERT_FALSE(folder.empty());
  struct Case {
    std::string drive;
    std::string label;
    // On /dev/full the burn starts and is followed to its failure. A 33-byte label fails at the
    // library call before any polling, so no poll text appears.
    bool started;
  } cases[] = {
      {"stdio:/dev/full", "MVTEST", true},
      {"stdio:" + EmptyFile(), std::string(33, 'L'), false},
  };
  for (const Case& c : cases) {
    m_receiver.events.clear();
    ScanDrives(c.drive);
    const std::vector<std::string> script = BurnFolder(folder, c.label);
    ASSERT_FALSE(script.empty());
    EXPECT_EQ(script.back(), "2") << c.drive;
    EXPECT_EQ(Has(script, "Burn Failed."), c.started) << c.drive;
    EXPECT_FALSE(Has(script, "Burn to DVD success.")) << c.drive;
  }
}

TEST_F(Burner, MakesAnIsoImage) {
  const std::string& folder = mvtest::DvdFolder();
  ASSERT_FALSE(folder.empty());
  const std::string iso = mvtest::MakeTempDir("iso") + "/disc.iso";
  m_burner->SetDescription("MVTEST", nullptr, nullptr);
  m_burner->AddDirectory(folder.c_str());
  ASSERT_EQ(m_burner->BurnVideoToIso(iso.c_str(), 0), 0);
  Finish();
  const std::vector<std::string> script = Script();
  ASSERT_GE(script.size(), 4u);
  EXPECT_EQ(script.front(), "4");
  // The first text comes before the image program runs.
  EXPECT_EQ(script[1], "startting build iso...");
  EXPECT_EQ(script[script.size() - 2], "Generate iso success.");
  EXPECT_EQ(script.back(), "1");
  const std::vector<int> progress = Progress();
  ASSERT_FALSE(progress.empty());
  for (size_t i = 0; i < progress.size(); ++i) {
    // One value per output line, 1 to 90, then the 88, 89, 90 cycle; for example, index 91 expects
    // 89.
    EXPECT_EQ(progress[i], i < 90 ? int(i) + 1 : 88 + int((i - 90) % 3));
  }
  EXPECT_EQ(m_burner->GetStatus(), BURN_OP_ISO);

  std::string why;
  EXPECT_TRUE(mvtest::ImageHoldsFolder(iso, folder, &why)) << why;
  EXPECT_EQ(mvtest::ImageVolumeId(iso), "MVTEST");
  EXPECT_EQ(mvtest::ImageTitleCount(iso), 2);
}

TEST_F(Burner, IsoImagesThatCannotBeMadeFail) {
  const std::string& folder = mvtest::DvdFolder();
  ASSERT_FALSE(folder.empty());
  const std::string good = mvtest::MakeTempDir("iso") + "/disc.iso";
  struct Case {
    const char* name;
    std::string iso;
    std::string label;
    bool withFolder;
  } cases[] = {
      {"missing folder of the image", "/no/such/folder/disc.iso", "MVTEST", true},
      {"33-byte label", good, std::string(33, 'L'), true},
      {"no folder added", good, "MVTEST", false},
  };
  for (const Case& c : cases) {
    m_receiver.events.clear();
    m_burner->SetDescription(c.label.c_str(), nullptr, nullptr);
    m_burner->Clear();
    if (c.withFolder) m_burner->AddDirectory(folder.c_str());
    ASSERT_EQ(m_burner->BurnVideoToIso(c.iso.c_str(), 0), 0) << c.name;
    Finish();
    const std::vector<std::string> script = Script();
    ASSERT_FALSE(script.empty());
    EXPECT_EQ(script.front(), "4") << c.name;
    EXPECT_EQ(script.back(), "2") << c.name;
    EXPECT_FALSE(Has(script, "Generate iso success.")) << c.name;
  }
  // Only cases that never ran the program used this path, so no image may appear there.
  EXPECT_FALSE(std::filesystem::exists(good));
}

TEST_F(Burner, OneOperationAtATime) {
  const std::string& folder = mvtest::DvdFolder();
  ASSERT_FALSE(folder.empty());
  const std::string marks = mvtest::MakeTempDir("marks");
  mvtest::PathFirst path(mvtest::StandInImageProgram("sleep 1\ntouch \"" + marks + "/$$\""));
  Receiver other;
  mvgui::App()->addHandler(&other, WM_BURNER_EVENT);

  m_burner->AddDirectory(folder.c_str());
  ASSERT_EQ(m_burner->BurnVideoToIso((marks + "/disc.iso").c_str(), 0), 0);
  // Waits until the image operation is running before trying the other requests.
  ASSERT_TRUE(mvgui::WaitFor([&] { return Has(Script(), "startting build iso..."); }));
  EXPECT_EQ(m_burner->BurnVedioToDvd(0, 0), -1);
  EXPECT_EQ(m_burner->BeginGetStatus(0), -1);
  // Refused too, but its window is kept: the rest goes there.
  EXPECT_EQ(m_burner->BeginFindDisc(&other), -1);
  EXPECT_EQ(m_burner->GetStatus(), BURN_OP_ISO);
  Finish(other);
  // The stand-in makes no image.
  EXPECT_EQ(Script(other), (std::vector<std::string>{"2"}));
  EXPECT_EQ(m_burner->GetStatus(), BURN_OP_ISO);
  // No status operation ran, so the status is still all zero.
  EXPECT_EQ(m_burner->GetDiscStatus()->bPresent, 0);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(marks), {}), 1);

  // Releasing the controller waits for the running operation.
  ASSERT_EQ(m_burner->BurnVideoToIso((marks + "/disc.iso").c_str(), 0), 0);
  FreeBurnCtl(m_burner);
  m_burner = AllocBurnCtl(0);
  // A second mark means the release waited for the program to finish.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(marks), {}), 2);
  mvgui::App()->removeHandler(&other);
}

// The image program is stopped mid-run: its half image goes and the
// operation fails.
TEST_F(Burner, AnAbortedIsoImageFails) {
  const std::string& folder = mvtest::DvdFolder();
  ASSERT_FALSE(folder.empty());
  const std::string iso = mvtest::MakeTempDir("iso") + "/disc.iso";
  // Arguments: -dvd-video -o <image> <folder>.
  mvtest::PathFirst path(mvtest::StandInImageProgram("printf 'part' > \"$3\"\necho writing >&2\nexec sleep 30"));
  m_burner->AddDirectory(folder.c_str());
  ASSERT_EQ(m_burner->BurnVideoToIso(iso.c_str(), 0), 0);
  // The image is partly written once "writing" arrives.
  ASSERT_TRUE(mvgui::WaitFor([&] { return Has(Script(), "writing"); }));
  EXPECT_EQ(m_burner->Abort(), 0);
  Finish();
  const std::vector<std::string> script = Script();
  EXPECT_EQ(script.back(), "2");
  EXPECT_FALSE(Has(script, "Generate iso success."));
  EXPECT_EQ(m_burner->GetStatus(), BURN_OP_ISO);
  // The half-written image is removed after the abort.
  EXPECT_FALSE(std::filesystem::exists(iso));

  // The next image is not stopped by the earlier abort.
  m_receiver.events.clear();
  mvtest::PathFirst quick(mvtest::StandInImageProgram("printf 'image' > \"$3\""));
  // Start cleared the earlier abort, so this run finishes.
  ASSERT_EQ(m_burner->BurnVideoToIso(iso.c_str(), 0), 0);
  Finish();
  EXPECT_EQ(Script().back(), "1");
}

// Progress rewritten in place with "\r" gives a text per step.
TEST_F(Burner, IsoLinesEndingInCarriageReturnsAreTextsToo) {
  const std::string& folder = mvtest::DvdFolder();
  ASSERT_FALSE(folder.empty());
  const std::string iso = mvtest::MakeTempDir("iso") + "/disc.iso";
  mvtest::PathFirst path(mvtest::StandInImageProgram(
      "printf ' 10.00%% done\\r 20.00%% done\\r\\nlast\\n' >&2\nprintf 'image' > \"$3\""));
  m_burner->AddDirectory(folder.c_str());
  ASSERT_EQ(m_burner->BurnVideoToIso(iso.c_str(), 0), 0);
  Finish();
  const std::vector<std::string> script = Script();
  // Started, the first text, three lines, the success text and done.
  ASSERT_EQ(script.size(), 7u);
  EXPECT_EQ(std::vector<std::string>(script.begin() + 2, script.begin() + 5),
            (std::vector<std::string>{" 10.00% done", " 20.00% done", "last"}));
  // Each of the three lines adds one to progress; the "\r\n" does not count as an extra line.
  EXPECT_EQ(Progress(), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(script.back(), "1");
}

}  // namespace
