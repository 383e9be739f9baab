#include "MediaTexts.h"

#include <climits>
#include <cstdio>

QString FormatTime(int seconds) {
  return QString::asprintf("%02d:%02d:%02d", seconds / 3600, (seconds % 3600) / 60, seconds % 60);
}

QString FormatSize(long long bytes) {
  const long long kb = bytes > 1024 ? bytes >> 10 : 0;
  const double mb = kb > 1024 ? double(kb) / 1024 : 0;
  const double gb = mb > 1024 ? mb / 1024 : 0;
  QString text = QString("%1B").arg(bytes);
  if (kb != 0) text = QString("%1KB").arg(double(kb), 0, 'f', 2);
  if (mb != 0) text = QString("%1MB").arg(mb, 0, 'f', 2);
  if (gb != 0) text = QString("%1GB").arg(gb, 0, 'f', 2);
  return text;
}

char* Frame2TimeCode(int frame, double fps, char* out) {
  // Rates beyond int (or NaN) would make the rounding undefined.
  const double rounded = fps + 0.5;
  const long long f = rounded >= 1 ? (rounded < double(INT_MAX) ? (long long)rounded : INT_MAX) : 0;
  if (f <= 0) {
    std::sprintf(out, "%02x:%02x:%02x:%02x", 255, 255, 255, 255);
    return out;
  }
  const long long seconds = frame / f;
  std::sprintf(out, "%02d:%02d:%02d:%02d", int(frame / (f * 3600)), int(seconds / 60 % 60), int(seconds % 60),
               int(frame % f));
  return out;
}
