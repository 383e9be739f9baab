#pragma once
// The main window, for now a plain window: it takes the burner's messages
// (2300) and posts WM_SHOW_PLAYER to itself at the end of its construction,
// which nobody receives.
#include <QWidget>

#include "MsgEvent.h"

class CMainApp : public QWidget {
  Q_OBJECT

 public:
  explicit CMainApp(QWidget* parent = nullptr);
  ~CMainApp() override;

  // What the main window has received, for its owner to look at.
  int messagesHandled() const { return m_handled; }

 protected:
  void customEvent(QEvent* event) override;
  virtual bool winEvent(_tagMSG* msg, long* result);

 private:
  int m_handled = 0;
};
