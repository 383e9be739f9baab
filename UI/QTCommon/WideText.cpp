#include "WideText.h"

#include "PortUtils.h"

QString WideToQString(const wchar_t* text) {
  if (!text) return QString();
  char utf8[512];
  WtoUTF8(text, -1, utf8, int(sizeof(utf8)), 0);
  return QString::fromUtf8(utf8);
}
