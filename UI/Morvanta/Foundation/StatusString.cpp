#include "StatusString.h"

StatusString g_statusText;

void StatusString::setText(const QString& text) {
  std::lock_guard<std::mutex> lock(m_mutex);
  str = text;
}

QString StatusString::getText() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return str;
}
