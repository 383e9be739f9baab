/*
 * Gets the program's folder through GetAppPathA into a 4096-byte buffer and returns it ending in
 * "/", or empty.
 */
#include "AppFolder.h"

#include <string>

#include "AppPath.h"

QString AppFolder() {
  std::string dir(4096, '\0');
  GetAppPathA(&dir[0], int(dir.size()));
  dir.resize(dir.find('\0'));
  if (dir.empty()) return QString();
  QString folder = QString::fromUtf8(dir.c_str());
  if (!folder.endsWith('/')) folder += '/';
  return folder;
}
