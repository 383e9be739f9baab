/*
 * Builds a top-level widget that registers itself for WM_BURNER_EVENT when the application is a
 * CEventApplication, and counts each message event it receives; other custom events go to QWidget.
 */
#include "MainApp.h"

#include "EventApplication.h"

CMainApp::CMainApp(QWidget* parent) : QWidget(parent) {
  setWindowTitle("Morvanta");
  resize(960, 640);
  if (CEventApplication* app = CEventApplication::instance()) app->addHandler(this, WM_BURNER_EVENT);
  PostMessage(window(), WM_SHOW_PLAYER, 0, 0);
}

CMainApp::~CMainApp() {}

void CMainApp::customEvent(QEvent* event) {
  _tagMSG msg;
  if (!MsgFromEvent(event, &msg)) return QWidget::customEvent(event);
  long result = 0;
  winEvent(&msg, &result);
}

bool CMainApp::winEvent(_tagMSG*, long*) {
  ++m_handled;
  return true;
}
