#pragma once
// For the builder's tests: a window that records message 2306 as the burn
// dialog would receive it, a build run to its end through that window, and
// a fixture with both, a fresh build folder and stand-ins for outside
// programs.
#include <QDir>
#include <QString>
#include <QWidget>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "DvdBuilder.h"
#include "EngineTestSupport.h"
#include "EventApplication.h"
#include "GuiTestSupport.h"
#include "StatusString.h"
#include "TestFiles.h"

namespace buildtest {

struct Event {
  unsigned code;
  uintptr_t value;
  QString text;
};

inline bool HasText(unsigned code) { return code == 6 || code == 10 || code == 11 || code == 16 || code == 21; }

class Receiver : public QWidget {
 public:
  std::vector<Event> events;
  bool Finished() const { return !events.empty() && events.back().code == BUILD_EV_FINISHED; }
  std::vector<unsigned> Codes() const {
    std::vector<unsigned> out;
    for (const Event& e : events) out.push_back(e.code);
    return out;
  }
  // The texts of one code, in order.
  std::vector<QString> Texts(unsigned code) const {
    std::vector<QString> out;
    for (const Event& e : events)
      if (e.code == code) out.push_back(e.text);
    return out;
  }
  // The values of one code, in order.
  std::vector<uintptr_t> Values(unsigned code) const {
    std::vector<uintptr_t> out;
    for (const Event& e : events)
      if (e.code == code) out.push_back(e.value);
    return out;
  }
  bool Saw(unsigned code) const { return !Values(code).empty(); }

 protected:
  bool event(QEvent* e) override {
    MSG msg;
    if (MsgFromEvent(e, &msg) && msg.message == WM_DVD_BUILD_EVENT) {
      events.push_back(Event{unsigned(msg.wParam), msg.lParam,
                             HasText(unsigned(msg.wParam)) ? g_statusText.getText() : QString()});
      return true;
    }
    return QWidget::event(e);
  }
};

// Starts the build with the receiver as its window and processes events
// until code 27 arrived (onEvent runs after each new message), for at most
// `rounds` waits of about 20 s; the build's result, or -100 when it did not
// start.
inline int RunBuild(CDvdData& doc, CDvdBuilder& b, Receiver& receiver, const QString& temp,
                    const std::function<void()>& onEvent = nullptr, int rounds = 1) {
  b.SetTempDir(temp.toStdWString().c_str());
  b.SetData(&doc);
  if (!b.StartBuild(&receiver)) return -100;
  size_t seen = 0;
  bool finished = false;
  for (int i = 0; i < rounds && !finished; ++i)
    finished = mvgui::WaitFor([&] {
      if (onEvent && receiver.events.size() != seen) {
        seen = receiver.events.size();
        onEvent();
      }
      return receiver.Finished();
    });
  EXPECT_TRUE(finished);
  b.WaitForEnd();
  return b.GetResult();
}

class BuildFixture : public convtest::EngineFixture {
 protected:
  void SetUp() override {
    mvgui::App();
    EngineFixture::SetUp();
    if (HasFatalFailure() || IsSkipped()) return;
    receiver.reset(new Receiver());
    mvgui::App()->addHandler(receiver.get(), WM_DVD_BUILD_EVENT);
    parent = dir + "/build";
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(parent)));
    temp = CDvdBuilder::MakeBuildFolder(QString::fromStdString(parent));
    ASSERT_FALSE(temp.isEmpty());
  }
  void TearDown() override {
    if (hadPath)
      setenv("PATH", path.c_str(), 1);
    else
      unsetenv("PATH");
    receiver.reset();
    EngineFixture::TearDown();
  }

  // A stand-in for the outside program `name`, made of the shell lines and
  // first on PATH until the test ends.
  void StandIn(const std::string& name, const std::string& body) {
    const std::string bin = dir + "/bin", file = bin + "/" + name;
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(bin)));
    ASSERT_TRUE(mvtest::WriteFile(file, "#!/bin/sh\n" + body + "\n"));
    ASSERT_EQ(chmod(file.c_str(), 0755), 0);
    setenv("PATH", (bin + ":" + path).c_str(), 1);
  }

  std::unique_ptr<Receiver> receiver;
  std::string parent;  // holds the build folder
  QString temp;        // the build folder
  const bool hadPath = getenv("PATH") != nullptr;
  const std::string path = hadPath ? getenv("PATH") : "";  // PATH as the test found it
};

}  // namespace buildtest
