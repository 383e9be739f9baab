#pragma once
// Window messages between threads: a worker posts (window, number, wParam,
// lParam) to the application object, which hands a CMsgEvent to every
// widget registered for the number (and window) on the GUI thread. A window
// is the top-level QWidget*; both parameters are pointer-sized, since some
// messages carry addresses. Needs QtCore only: libraries that post link
// this and post nothing while there is no application object.
//
// Each deliverable has its own copy of CMsgEvent (hidden symbols), so its
// type information differs between libraries: receivers test
// type() == kMsgEventType and use static_cast, never dynamic_cast.
#include <QEvent>

#include <cstdint>

#include "PortTypes.h"

class QWidget;
typedef QWidget* HWND;

// Message numbers of the system.
enum : unsigned {
  WM_BURNER_EVENT = 2300,          // burner worker -> owner window (sent)
  WM_DVD_BUILD_EVENT = 2306,       // DVD builder -> build window
  WM_PLAYER_EVENT = 4001,          // movie player -> its window
  WM_SHOW_PLAYER = 4354,           // main window -> itself
  WM_CONVERT_EVENT = 5000,         // conversion engine -> window passed to it
  WM_CONVERT_LIST_DONE = 5001,     // task list callback only; never posted
  WM_CROP_RECT_CHANGED = 6326,     // preview views -> editing dialog
  WM_MOVABLE_RECT_CHANGED = 6327,
};

// Numbers below this never reach a widget.
constexpr unsigned kFirstDeliveredMessage = 1024;
constexpr QEvent::Type kMsgEventType = QEvent::Type(QEvent::User + 101);  // 1101

class CMsgEvent : public QEvent {
 public:
  CMsgEvent() : QEvent(kMsgEventType) {}
  CMsgEvent(HWND window, unsigned msg, uintptr_t w, uintptr_t l)
      : QEvent(kMsgEventType), hwnd(window), message(msg), wParam(w), lParam(l) {}
  QEvent* clone() const override { return new CMsgEvent(hwnd, message, wParam, lParam); }

  HWND hwnd = nullptr;  // the window the sender named; null: any
  unsigned message = 0;
  uintptr_t wParam = 0;
  uintptr_t lParam = 0;
};

// The receivers' record (Windows shape); time and pt are left unset.
struct _tagMSG {
  HWND hwnd;
  unsigned message;
  uintptr_t wParam;
  uintptr_t lParam;
  uint32_t time;
  tagPOINT pt;
};
typedef _tagMSG MSG;

// Fills the first four fields of msg from a type-1101 event; false (msg
// untouched) for any other event.
bool MsgFromEvent(const QEvent* event, _tagMSG* msg);

// Posts the message to the application object; 1 when posted, 0 when
// there is no application object.
int PostMessage(HWND window, unsigned message, uintptr_t wParam, uintptr_t lParam);

// Matches the registrations on the calling thread and posts to each match
// without waiting for the receiver. Without a dispatcher (no application
// object of the program) it posts as PostMessage does.
int SendMessage(HWND window, unsigned message, uintptr_t wParam, uintptr_t lParam);

// What SendMessage calls on the sender's thread; the program's application
// object installs itself while it lives.
class MsgDispatcher {
 public:
  virtual void DispatchMessage(HWND window, unsigned message, uintptr_t wParam, uintptr_t lParam) = 0;

 protected:
  ~MsgDispatcher() = default;
};
// Qt hands posted events between threads under its own locks, which the
// thread sanitizer cannot see (Qt is not instrumented): a poster announces
// its event with MsgEventRelease and the GUI thread takes it up with
// MsgEventAcquire before it delivers anything. Nothing in other builds.
#if defined(__SANITIZE_THREAD__)
extern "C" void __tsan_acquire(void* addr);
extern "C" void __tsan_release(void* addr);
extern char g_msgEventSync;
inline void MsgEventRelease() { __tsan_release(&g_msgEventSync); }
inline void MsgEventAcquire() { __tsan_acquire(&g_msgEventSync); }
#else
inline void MsgEventRelease() {}
inline void MsgEventAcquire() {}
#endif

// Installs (or, with null, removes) the dispatcher. Removal waits for a
// send in progress to finish.
void SetMsgDispatcher(MsgDispatcher* dispatcher);
