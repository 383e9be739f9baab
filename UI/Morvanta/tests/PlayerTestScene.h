#pragma once
// The movie player in a shown window with a widget that records its 4001
// messages through the program's application object, and the fixtures:
// av.vob (3 s, tones of 1, 2 and 3 kHz), a 2 s stereo WAV and a text file.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QString>
#include <QWidget>
#include <QWindow>

#include <string>
#include <vector>

#include "DecodeFront/DecodeFront.h"
#include "EventApplication.h"
#include "GuiTestSupport.h"
#include "MovieScreen.h"
#include "MsgEvent.h"
#include "PlayerTestSupport.h"
#include "TestFiles.h"

namespace playerscene {

struct Message {
  uintptr_t wParam;
  double played;  // VPGetPlayedTime when it arrived
  qint64 ms;      // since the scene was made
};

class Receiver : public QWidget {
 public:
  Receiver(QWidget* parent, VPHANDLE* player) : QWidget(parent), m_player(player) { m_clock.start(); }
  std::vector<Message> got;

 protected:
  void customEvent(QEvent* event) override {
    _tagMSG msg;
    if (!MsgFromEvent(event, &msg) || msg.message != WM_PLAYER_EVENT) return;
    got.push_back({msg.wParam, VPGetPlayedTime(*m_player), m_clock.elapsed()});
  }

 private:
  VPHANDLE* m_player;
  QElapsedTimer m_clock;
};

// Processes events for ms milliseconds.
inline void Pump(int ms) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// The renderer's threads end a little after their view: left to finish, so
// that none is half gone when the leak check stops every thread.
inline void SettleThreads() { Pump(150); }

inline std::wstring Wide(const std::string& path) { return QString::fromStdString(path).toStdWString(); }

struct Files {
  std::string dir, vob, wav, text;
};

// Made once per program.
inline const Files& Fixtures() {
  static const Files files = [] {
    Files f;
    f.dir = mvtest::MakeTempDir("player");
    f.vob = playertest::MakeAvVob(f.dir, "av.vob");
    f.wav = f.dir + "/tone.wav";
    EXPECT_EQ(mvtest::Ffmpeg({"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=2", "-ac", "2",
                              "-c:a", "pcm_s16le", f.wav}),
              0);
    f.text = f.dir + "/notes.txt";
    mvtest::WriteFile(f.text, "not a media file\n");
    return f;
  }();
  return files;
}

// A shown window with the player's view over it, the receiver registered
// for 4001 and set as the player's callback window.
class Scene : public testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_EQ(DecLibInit(0), 0); }
  void SetUp() override {
    Fixtures();
    window.setGeometry(40, 40, 320, 240);
    window.show();
    ASSERT_TRUE(mvgui::WaitFor([this] { return window.windowHandle() && window.windowHandle()->isExposed(); }));
    const tagRECT rect{0, 0, 320, 240};
    ASSERT_NE(player = VPCreate(&window, &rect), nullptr);
    receiver = new Receiver(&window, &player);
    mvgui::App()->addHandler(receiver, WM_PLAYER_EVENT);
    VPSetCallBack(player, &window);
  }
  void TearDown() override {
    VPDestroy(player);
    player = nullptr;
    mvgui::App()->removeHandler(receiver);
    ReleaseDecoders();
    SettleThreads();
  }
  void Open(const std::string& path) {
    const std::wstring w = Wide(path);
    video = VDInit(w.c_str(), nullptr, nullptr, 0);
    audio = ADInit(w.c_str(), nullptr, nullptr, 0);
    ASSERT_TRUE(video || audio) << path;
    VPSetDecoder(player, video, audio);
  }
  void ReleaseDecoders() {
    VDRelease(video);
    ADRelease(audio);
    video = nullptr;
    audio = nullptr;
  }
  static void Pump(int ms) { playerscene::Pump(ms); }

  QWidget window;
  Receiver* receiver = nullptr;  // a child of the window
  VPHANDLE player = nullptr;
  VideoDecoder* video = nullptr;
  AudioDecoder* audio = nullptr;
};

}  // namespace playerscene
