/*
 * Fetches a file's media description from the decode front library. The library path is built once
 * from the application folder. Each lookup opens the library, calls its cacheGetMediaInfo export
 * and closes it again.
 */
#include "CacheClient.h"

#include <dlfcn.h>

#include <mutex>
#include <string>

#include "AppPath.h"

namespace {

typedef MEDIA_FILE_INFO* (*PFN_CACHE_GET_MEDIA_INFO)(const wchar_t* path, uint32_t fourcc);

const std::string& DecodeFrontPath() {
  static std::string path;
  static std::once_flag once;
  std::call_once(once, [] {
    char folder[1024];
    GetAppPathA(folder, int(sizeof(folder)));
    // An empty application folder leaves the path empty for good, so every later lookup returns
    // null without trying dlopen.
    if (folder[0]) path = std::string(folder) + "/decodefront.dylib";
  });
  return path;
}

}  // namespace

MEDIA_FILE_INFO* CacheGetMediaInfo(const wchar_t* path, uint32_t fourcc) {
  const std::string& library = DecodeFrontPath();
  if (library.empty()) return nullptr;
  void* handle = dlopen(library.c_str(), RTLD_LAZY);
  if (!handle) return nullptr;
  MEDIA_FILE_INFO* info = nullptr;
  if (auto fn = reinterpret_cast<PFN_CACHE_GET_MEDIA_INFO>(dlsym(handle, "cacheGetMediaInfo")))
    info = fn(path, fourcc);
  dlclose(handle);
  return info;
}
