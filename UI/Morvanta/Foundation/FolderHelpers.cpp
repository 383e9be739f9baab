/*
 * Creates, probes and removes folder trees through POSIX calls on UTF-8 paths. Removal opens each
 * folder with O_NOFOLLOW and works relative to its descriptor. It checks each entry without
 * following links, unlinks anything that is not a real folder, and empties real folders before
 * removing them with AT_REMOVEDIR. The public removers first classify the given path itself, so a
 * link is unlinked rather than emptied.
 */
#include "FolderHelpers.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>

#include <string>
#include <vector>

namespace {

std::string Utf8(const QString& text) { return text.toUtf8().toStdString(); }

std::string Utf8(const wchar_t* text) {
  // A null pointer gives an empty string.
  return Utf8(QString::fromWCharArray(text, text ? int(wcslen(text)) : 0));
}

// The entry names of an open folder (without "." and ".."); the folder's
// descriptor stays open and owned by the caller.
std::vector<std::string> EntryNames(int dirFd) {
  std::vector<std::string> names;
  // A duplicate is listed because closedir closes the descriptor fdopendir took, and the caller's
  // dirFd must stay open.
  const int listFd = fcntl(dirFd, F_DUPFD_CLOEXEC, 0);
  if (listFd < 0) return names;
  DIR* dir = fdopendir(listFd);
  if (!dir) {
    close(listFd);
    return names;
  }
  while (dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  closedir(dir);
  return names;
}

int OpenFolderNoFollow(int atFd, const char* name) {
  return openat(atFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

bool IsRealFolderAt(int atFd, const char* name) {
  struct stat st;
  // AT_SYMLINK_NOFOLLOW makes a link to a folder count as a non-folder, so EmptyFolderAt unlinks
  // it instead of entering it.
  return fstatat(atFd, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
}

// Removes everything inside the open folder, depth first; links, files and
// anything else are unlinked, never entered.
void EmptyFolderAt(int dirFd) {
  for (const std::string& name : EntryNames(dirFd)) {
    if (IsRealFolderAt(dirFd, name.c_str())) {
      // A failed open skips the emptying; the following AT_REMOVEDIR then fails on a non-empty
      // folder, and that failure is ignored.
      const int child = OpenFolderNoFollow(dirFd, name.c_str());
      if (child >= 0) {
        EmptyFolderAt(child);
        close(child);
      }
      unlinkat(dirFd, name.c_str(), AT_REMOVEDIR);
    } else {
      unlinkat(dirFd, name.c_str(), 0);
    }
  }
}

enum class Kind { Missing, Link, Folder, Other };

Kind KindOf(const std::string& path) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) return Kind::Missing;
  if (S_ISLNK(st.st_mode)) return Kind::Link;
  return S_ISDIR(st.st_mode) ? Kind::Folder : Kind::Other;
}

// Empties the folder at path; false when path is not a real folder.
bool EmptyFolder(const std::string& path) {
  const int fd = OpenFolderNoFollow(AT_FDCWD, path.c_str());
  if (fd < 0) return false;
  EmptyFolderAt(fd);
  close(fd);
  return true;
}

// A link goes as a link; a real folder is emptied (true: the caller
// removes it); anything else stays.
bool UnlinkOrEmpty(const std::string& path) {
  switch (KindOf(path)) {
    case Kind::Link:
      unlink(path.c_str());
      return false;
    case Kind::Folder:
      EmptyFolder(path);
      return true;
    default:
      return false;
  }
}

}  // namespace

bool directoryIsWriteAble(const QString& folder) {
  if (folder.isEmpty()) return false;
  // Tries n = 0, 1, … in turn: if ___temp__0__temp__ already exists, ___temp__1__temp__ is probed.
  // The answer is the result of the first mkdir actually attempted.
  for (int n = 0; n < 65535; ++n) {
    const std::string probe = Utf8(QString("%1/___temp__%2__temp__").arg(folder).arg(n));
    struct stat st;
    if (lstat(probe.c_str(), &st) == 0) continue;
    const bool made = mkdir(probe.c_str(), 0755) == 0;
    if (made) rmdir(probe.c_str());
    return made;
  }
  return false;
}

bool RecursiveDirCreate(const wchar_t* path) {
  if (!path || !path[0]) return false;
  std::wstring built;
  for (const wchar_t* p = path; *p; ++p) {
    // Each separator creates the prefix built so far, ignoring failures for existing folders:
    // "a\\b/c" makes "a/", then "a/b/", then "a/b/c" after the loop.
    if (*p == L'\\' || *p == L'/') {
      built += L'/';
      mkdir(Utf8(built.c_str()).c_str(), 0755);
    } else {
      built += *p;
    }
  }
  const std::string whole = Utf8(built.c_str());
  mkdir(whole.c_str(), 0755);
  struct stat st;
  // stat follows links, so the result is true when the path ends up as a folder or as a link to
  // one.
  return stat(whole.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

void RecursiveDirRemove(const wchar_t* folder) {
  if (!folder || !folder[0]) return;
  const std::string path = Utf8(folder);
  // rmdir runs only when the path was a real folder that has just been emptied.
  if (UnlinkOrEmpty(path)) rmdir(path.c_str());
}

void RecursiveDirRemove(const QString& folder) {
  if (folder.isEmpty()) return;
  if (UnlinkOrEmpty(Utf8(folder))) QDir().rmpath(folder);
}

void RecursiveFileRemove(const QString& folder) {
  if (folder.isEmpty()) return;
  const std::string path = Utf8(folder);
  // A link given as the folder is unlinked and never entered.
  if (KindOf(path) == Kind::Link) {
    unlink(path.c_str());
    return;
  }
  const int fd = OpenFolderNoFollow(AT_FDCWD, path.c_str());
  if (fd < 0) return;
  for (const std::string& name : EntryNames(fd)) {
    if (IsRealFolderAt(fd, name.c_str()))
      RecursiveDirRemove(folder + "/" + QString::fromStdString(name));
    else
      unlinkat(fd, name.c_str(), 0);
  }
  close(fd);
}
