#pragma once
// What the main window asked of a panel that is not built yet: each call's
// name, in order, so that the window's own behaviour can be followed.
#include <QString>
#include <QStringList>

#include <functional>

class CallRecord {
 public:
  const QStringList& calls() const { return m_calls; }
  void clearCalls() { m_calls.clear(); }
  // Called with each call as it is recorded.
  std::function<void(const QString&)> onRecord;

 protected:
  void record(const QString& call) {
    m_calls.append(call);
    if (onRecord) onRecord(call);
  }

 private:
  QStringList m_calls;
};
