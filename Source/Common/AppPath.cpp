#include "AppPath.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "PortUtils.h"

namespace {

std::string AppFolder() {
  if (const char* env = getenv("MORVANTA_APP_DIR"); env && env[0]) {
    std::string dir(env);
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    return dir;
  }
  char buf[4096];
  const ssize_t n = readlink("/proc/self/exe", buf, sizeof(buf) - 1);
  if (n <= 0) return std::string();
  std::string exe(buf, size_t(n));
  const size_t slash = exe.rfind('/');
  if (slash == std::string::npos) return std::string();
  return slash == 0 ? std::string("/") : exe.substr(0, slash);
}

}  // namespace

void GetAppPathA(char* out, int capacity) {
  if (!out || capacity <= 0) return;
  const std::string dir = AppFolder();
  if (dir.size() + 1 > size_t(capacity)) {
    out[0] = 0;
    return;
  }
  memcpy(out, dir.c_str(), dir.size() + 1);
}

void GetAppPath(wchar_t* out, int capacity) {
  if (!out || capacity <= 0) return;
  const std::string dir = AppFolder();
  if (UTF8toW(dir.c_str(), -1, out, capacity, 0) != 0) out[0] = 0;
}
