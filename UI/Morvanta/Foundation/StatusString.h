#pragma once
// The one status text that workers set before they post a progress message
// and that the receiving dialog reads when it handles it: a message carries
// two numbers only. The latest text wins.
#include <QString>

#include <mutex>

class StatusString {
 public:
  void setText(const QString& text);
  QString getText();

 private:
  std::mutex m_mutex;
  QString str;
};

extern StatusString g_statusText;
