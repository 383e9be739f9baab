#pragma once
// SIGTERM and SIGINT end the event loop as the Quit command does: the
// handler writes a byte to a pipe, whose reading end the GUI thread watches
// and answers with quit(). One instance, on the GUI thread.
#include <QObject>

class QSocketNotifier;

class QuitSignals : public QObject {
  Q_OBJECT

 public:
  explicit QuitSignals(QObject* parent = nullptr);
  ~QuitSignals() override;

  bool installed() const { return m_notifier != nullptr; }
  // A signal has come in; quit() before the event loop runs is lost, so the
  // caller looks here before it enters the loop.
  bool quitRequested() const { return m_quitRequested; }

 private:
  void onReadable();

  QSocketNotifier* m_notifier = nullptr;
  bool m_quitRequested = false;
};
