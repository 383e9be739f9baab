/*
 * Turns window messages into Qt events posted to the application object. Sends go instead to an
 * installed dispatcher, called under a mutex, so SetMsgDispatcher(nullptr) cannot return while a
 * dispatch is running.
 */
#include "MsgEvent.h"

#include <QCoreApplication>

#include <mutex>

namespace {

std::mutex g_dispatcherLock;
MsgDispatcher* g_dispatcher = nullptr;

}  // namespace

#if defined(__SANITIZE_THREAD__)
char g_msgEventSync;
#endif

bool MsgFromEvent(const QEvent* event, _tagMSG* msg) {
  if (!event || !msg || event->type() != kMsgEventType) return false;
  const auto* e = static_cast<const CMsgEvent*>(event);
  msg->hwnd = e->hwnd;
  msg->message = e->message;
  msg->wParam = e->wParam;
  msg->lParam = e->lParam;
  return true;
}

int PostMessage(HWND window, unsigned message, uintptr_t wParam, uintptr_t lParam) {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app) return 0;
  auto* event = new CMsgEvent(window, message, wParam, lParam);
  // The release is marked before posting, so under the thread sanitizer the GUI thread's acquire
  // orders the event's fields.
  MsgEventRelease();
  QCoreApplication::postEvent(app, event);
  return 1;
}

int SendMessage(HWND window, unsigned message, uintptr_t wParam, uintptr_t lParam) {
  {
    std::lock_guard<std::mutex> lock(g_dispatcherLock);
    if (g_dispatcher) {
      g_dispatcher->DispatchMessage(window, message, wParam, lParam);
      return 1;
    }
  }
  // The mutex is already released here; posting does not need the dispatcher.
  return PostMessage(window, message, wParam, lParam);
}

void SetMsgDispatcher(MsgDispatcher* dispatcher) {
  std::lock_guard<std::mutex> lock(g_dispatcherLock);
  g_dispatcher = dispatcher;
}
