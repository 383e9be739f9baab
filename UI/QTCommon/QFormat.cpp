#include "QFormat.h"

#include <cstdarg>
#include <cwchar>
#include <vector>

namespace {

QString ReplaceFirst(const QString& format, QChar conversion, const QString& value) {
  QString out;
  bool replaced = false;
  for (int i = 0; i < format.size(); ++i) {
    if (format[i] == '%' && i + 1 < format.size()) {
      const QChar next = format[i + 1];
      if (next == '%') {
        out += '%';
        ++i;
        continue;
      }
      if (next == conversion && !replaced) {
        out += value;
        replaced = true;
        ++i;
        continue;
      }
    }
    out += format[i];
  }
  return out;
}

}  // namespace

QString QFORMAT(const wchar_t* format, ...) {
  if (!format) return QString();
  std::vector<wchar_t> buffer(1024);
  for (;;) {
    va_list args;
    va_start(args, format);
    const int n = vswprintf(buffer.data(), buffer.size(), format, args);
    va_end(args);
    if (n >= 0) return QString::fromWCharArray(buffer.data(), n);
    if (buffer.size() >= (1u << 20)) return QString();
    buffer.resize(buffer.size() * 4);
  }
}

QString QFORMAT1(QString format, QString argument) { return ReplaceFirst(format, 's', argument); }

QString QFORMATD(QString format, int value) { return ReplaceFirst(format, 'd', QString::number(value)); }
