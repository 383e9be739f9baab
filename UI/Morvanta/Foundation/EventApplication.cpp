/*
 * Routes numbered messages to widgets. addHandler records a widget, its top-level window and a
 * message number, and HandleEvent posts a CMsgEvent to each matching record. When a CMsgEvent is
 * posted to the application itself, customEvent feeds it back into HandleEvent, which fans it out
 * to the widgets. m_lock guards the records, the list of numbers and the count that turns the
 * application-wide event filter on and off, so HandleEvent can run on any thread. Each widget's
 * destroyed signal is connected once, however many records it has, and drops all of them.
 */
#include "EventApplication.h"

#include <algorithm>

CEventApplication::CEventApplication(int& argc, char** argv) : QApplication(argc, argv) {
  // Makes sends reach DispatchMessage; the destructor clears this before it touches the records.
  SetMsgDispatcher(this);
}

CEventApplication::~CEventApplication() {
  SetMsgDispatcher(nullptr);  // waits for a send in progress
  std::lock_guard<std::mutex> lock(m_lock);
  // A widget that outlives the application must not call dropDestroyed on a destroyed object.
  for (const Registration& r : m_registrations)
    if (r.widget) QObject::disconnect(r.widget, &QObject::destroyed, this, nullptr);
  m_registrations.clear();
}

CEventApplication* CEventApplication::instance() {
  QCoreApplication* app = QCoreApplication::instance();
  // Our own class, so the meta-object check is safe (no RTTI across libraries).
  return qobject_cast<CEventApplication*>(app);
}

void CEventApplication::addHandler(QWidget* widget, unsigned message) {
  if (!widget) return;
  // Becomes false when the widget already has a record, so destroyed is connected only once per
  // widget however often it registers.
  bool first = true;
  {
    std::lock_guard<std::mutex> lock(m_lock);
    for (const Registration& r : m_registrations)
      if (r.key == widget) first = false;
    // The window is taken now; eventFilter refreshes it when a widget's parent changes.
    m_registrations.push_back({QPointer<QWidget>(widget), widget, widget->window(), message});
    if (!m_classes.contains(message)) m_classes.append(message);
    // The filter is installed with the first record and removed by removeFirstLocked with the
    // last; a filter on the application object sees events for every object.
    if (m_watching++ == 0) installEventFilter(this);
  }
  if (first) connect(widget, &QObject::destroyed, this, &CEventApplication::dropDestroyed);
}

// Removes only the earliest record for key. Its number leaves m_classes only when no other record
// keeps it: with widget A and widget B both on 1100, removing A's record leaves 1100 listed.
bool CEventApplication::removeFirstLocked(const QObject* key) {
  auto it = std::find_if(m_registrations.begin(), m_registrations.end(),
                         [key](const Registration& r) { return r.key == key; });
  if (it == m_registrations.end()) return false;
  const unsigned message = it->message;
  m_registrations.erase(it);
  const bool others = std::any_of(m_registrations.begin(), m_registrations.end(),
                                  [message](const Registration& r) { return r.message == message; });
  if (!others) m_classes.removeAll(message);
  if (--m_watching == 0) removeEventFilter(this);
  return true;
}

bool CEventApplication::inner_removeHandler(QWidget* widget) {
  bool removed = false;
  bool more = false;
  {
    std::lock_guard<std::mutex> lock(m_lock);
    removed = removeFirstLocked(widget);
    for (const Registration& r : m_registrations)
      if (r.key == widget) more = true;
  }
  // Disconnects only when the widget has no record left, matching the single connect in
  // addHandler.
  if (removed && !more && widget) disconnect(widget, &QObject::destroyed, this, nullptr);
  return removed;
}

void CEventApplication::removeHandler(QWidget* widget) {
  // Each pass removes one record, so the loop ends with none left for the widget.
  while (inner_removeHandler(widget)) {
  }
}

void CEventApplication::dropDestroyed(QObject* object) {
  {
    std::lock_guard<std::mutex> lock(m_lock);
    // Matches on key because the QPointer may already be null while destroyed() runs.
    while (removeFirstLocked(object)) {
    }
  }
  // A sender may have posted to it just before the registration went.
  QCoreApplication::removePostedEvents(object, kMsgEventType);
}

void CEventApplication::HandleEvent(HWND hwnd, unsigned message, uintptr_t wParam, uintptr_t lParam) {
  // Posting under the lock: a widget cannot finish being destroyed while
  // an event is being posted to it (dropDestroyed waits for the lock).
  std::lock_guard<std::mutex> lock(m_lock);
  for (const Registration& r : m_registrations) {
    if (r.message != message) continue;
    // A null hwnd reaches every record of the number; otherwise only records whose stored window
    // is hwnd.
    if (hwnd && hwnd != r.window) continue;
    auto* event = new CMsgEvent(hwnd, message, wParam, lParam);
    MsgEventRelease();
    QCoreApplication::postEvent(const_cast<QObject*>(r.key), event);
  }
}

int CEventApplication::macMsgEvent(const CMsgEvent& event) {
  // Returns 0 without posting anything for numbers below kFirstDeliveredMessage.
  if (event.message < kFirstDeliveredMessage) return 0;
  HandleEvent(event.hwnd, event.message, event.wParam, event.lParam);
  return 1;
}

void CEventApplication::DispatchMessage(HWND window, unsigned message, uintptr_t wParam, uintptr_t lParam) {
  macMsgEvent(CMsgEvent(window, message, wParam, lParam));
}

bool CEventApplication::notify(QObject* receiver, QEvent* event) {
  MsgEventAcquire();
  return QApplication::notify(receiver, event);
}

void CEventApplication::customEvent(QEvent* event) {
  QApplication::customEvent(event);
  // The base handler runs first; a message event posted to the application is then redistributed
  // to the registered widgets.
  if (event->type() == kMsgEventType) macMsgEvent(*static_cast<CMsgEvent*>(event));
}

bool CEventApplication::eventFilter(QObject* watched, QEvent* event) {
  // A re-parented widget (or an ancestor of one) may now sit in another window.
  if (event->type() == QEvent::ParentChange && watched->isWidgetType()) refreshWindows();
  return QApplication::eventFilter(watched, event);
}

void CEventApplication::refreshWindows() {
  std::lock_guard<std::mutex> lock(m_lock);
  for (Registration& r : m_registrations)
    if (r.widget) r.window = r.widget->window();
}

QList<unsigned> CEventApplication::registeredMessages() const {
  std::lock_guard<std::mutex> lock(m_lock);
  // Returns a copy taken under the lock, so callers on other threads get a consistent list.
  return m_classes;
}

int CEventApplication::registrationCount() const {
  std::lock_guard<std::mutex> lock(m_lock);
  return int(m_registrations.size());
}
