#include "ConfigText.h"

#include <string>

#include "Config/ConfigApi.h"

QString ConfigText(const wchar_t* key, bool* found) {
  const wchar_t* value = gGetConfigStrPtr(key);
  if (found) *found = value != nullptr;
  return value ? QString::fromWCharArray(value) : QString();
}

void StoreConfigText(const wchar_t* key, const QString& value) {
  const std::wstring wide = value.toStdWString();
  gSetConfigStr(key, wide.c_str());
  gConfigFlush();
}
