/*
 * Wide-character wrappers over the POSIX directory calls, plus path-name helpers. opendirw
 * converts the path to UTF-8, opens a DIR stream and keeps it in a zeroed DIRW. readdirw refills
 * that same record for each entry, so the pointer it returns is the handle itself and the next
 * call overwrites it. closedirw closes the stream and frees the record.
 */
#include <dirent.h>

#include <cstdlib>
#include <cstring>

#include "DecodeFront.h"
#include "PortUtils.h"

DIRW* opendirw(const wchar_t* path) {
  if (!path) return nullptr;
  char utf8[1024];
  if (WtoUTF8(path, -1, utf8, int(sizeof(utf8)), 0) != 0) return nullptr;
  DIR* dir = opendir(utf8);
  if (!dir) return nullptr;
  auto* entry = static_cast<DIRW*>(calloc(1, sizeof(DIRW)));
  if (!entry) {
    closedir(dir);
    return nullptr;
  }
  entry->pDir = dir;
  return entry;
}

DIRW* readdirw(DIRW* dir) {
  if (!dir || !dir->pDir) return nullptr;
  const dirent* e = readdir(static_cast<DIR*>(dir->pDir));
  if (!e) return nullptr;
  dir->d_ino = uint32_t(e->d_ino);
  dir->d_reclen = e->d_reclen;
  dir->d_type = e->d_type;
  const int capacity = int(sizeof(dir->d_name) / sizeof(dir->d_name[0]));
  if (UTF8toW(e->d_name, -1, dir->d_name, capacity, 0) != 0) {
    // Not UTF-8: keep the bytes as characters rather than lose the entry.
    int i = 0;
    for (; e->d_name[i] && i < capacity - 1; ++i) dir->d_name[i] = wchar_t(uint8_t(e->d_name[i]));
    dir->d_name[i] = 0;
  }
  const size_t len = wcslen(dir->d_name);
  // d_namlen counts wide characters, not bytes, and is capped at 255 so it fits in a uint8_t.
  dir->d_namlen = uint8_t(len > 255 ? 255 : len);
  return dir;
}

void closedirw(DIRW* dir) {
  if (!dir) return;
  if (dir->pDir) closedir(static_cast<DIR*>(dir->pDir));
  free(dir);
}

const wchar_t* GetFileName(const wchar_t* path) {
  if (!path) return nullptr;
  const wchar_t* slash = wcsrchr(path, L'/');
  const wchar_t* back = wcsrchr(path, L'\\');
  // Takes whichever separator comes later. For "C:\\a/b\\c.mpg" the backslash wins and the result
  // is "c.mpg".
  const wchar_t* last = !slash ? back : (!back ? slash : (slash > back ? slash : back));
  return last ? last + 1 : nullptr;
}

const char* GetFileNameA(const char* path) {
  if (!path) return nullptr;
  const char* slash = strrchr(path, '/');
  const char* back = strrchr(path, '\\');
  const char* last = !slash ? back : (!back ? slash : (slash > back ? slash : back));
  return last ? last + 1 : nullptr;
}
