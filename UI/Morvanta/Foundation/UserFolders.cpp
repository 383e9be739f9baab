#include "UserFolders.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <string>

namespace {

void StandardFolder(QStandardPaths::StandardLocation location, wchar_t* out, int size) {
  if (!out || size <= 0) return;
  out[0] = 0;
  QString path = QStandardPaths::writableLocation(location);
  if (path.isEmpty()) return;
  while (path.size() > 1 && path.endsWith('/')) path.chop(1);
  QDir().mkpath(path);
  if (!QFileInfo(path).isDir()) return;
  // Never a cut path: it would name another folder.
  const std::wstring wide = path.toStdWString();
  if (wide.size() >= size_t(size)) return;
  wide.copy(out, wide.size());
  out[wide.size()] = 0;
}

}  // namespace

void sysGetPicturePath(wchar_t* out, int size) { StandardFolder(QStandardPaths::PicturesLocation, out, size); }
void sysGetMoviePath(wchar_t* out, int size) { StandardFolder(QStandardPaths::MoviesLocation, out, size); }
void sysGetMusicPath(wchar_t* out, int size) { StandardFolder(QStandardPaths::MusicLocation, out, size); }
void sysGetDocumentPath(wchar_t* out, int size) { StandardFolder(QStandardPaths::DocumentsLocation, out, size); }
