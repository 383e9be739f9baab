#pragma once
// The application object: receives the posted window messages and hands a
// CMsgEvent to every widget registered for the message's number (and
// window) on the GUI thread. Registrations are made and dropped on the GUI
// thread; a registered widget that is destroyed drops its registrations.
#include <QApplication>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <mutex>
#include <vector>

#include "MsgEvent.h"

class CEventApplication : public QApplication, public MsgDispatcher {
  Q_OBJECT

 public:
  CEventApplication(int& argc, char** argv);
  ~CEventApplication() override;

  // The running program's application object, or null.
  static CEventApplication* instance();

  void addHandler(QWidget* widget, unsigned message);
  void removeHandler(QWidget* widget);
  bool inner_removeHandler(QWidget* widget);

  // Posts a CMsgEvent to each matching registration, in registration order;
  // window null matches every registration of the number. Any thread.
  void HandleEvent(HWND hwnd, unsigned message, uintptr_t wParam, uintptr_t lParam);
  // One arriving message: numbers below 1024 give 0 and go nowhere.
  int macMsgEvent(const CMsgEvent& event);

  // What SendMessage runs on the sender's thread.
  void DispatchMessage(HWND window, unsigned message, uintptr_t wParam, uintptr_t lParam) override;

  // The numbers that currently have a registration, each once.
  QList<unsigned> registeredMessages() const;
  int registrationCount() const;

  bool notify(QObject* receiver, QEvent* event) override;

 protected:
  void customEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Registration {
    QPointer<QWidget> widget;
    const QObject* key;  // identity, still valid in destroyed()
    HWND window;         // the widget's top-level window, kept on the GUI thread
    unsigned message;
  };

  bool removeFirstLocked(const QObject* key);
  void dropDestroyed(QObject* object);
  void refreshWindows();

  mutable std::mutex m_lock;  // guards the three members below
  std::vector<Registration> m_registrations;
  QList<unsigned> m_classes;
  int m_watching = 0;
};
