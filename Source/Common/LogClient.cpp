/*
 * Opens the log library on the first log call, looks up its exports by name and forwards
 * wide-character lines to its "Log" export. A single atomic slot holds the library's state: not
 * yet tried, closed for good, a handle, or null after a failed open. A failed open is stored as
 * null, so it is not retried. Every later lookup then prints an error and returns null.
 */
#include "LogClient.h"

#include <dlfcn.h>

#include <atomic>
#include <cinttypes>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <string>

#include "AppPath.h"

// The log library the client opens in the application folder; a build
// setting, so that a deliverable can be built to log elsewhere.
#ifndef MV_LOG_LIBRARY
#define MV_LOG_LIBRARY "event.dylib"
#endif

namespace {

// Sentinel values kept apart from null, which marks a failed open.
void* const kNotTried = reinterpret_cast<void*>(~uintptr_t(0));
void* const kClosed = reinterpret_cast<void*>(~uintptr_t(1));
std::atomic<void*> g_logLibrary{kNotTried};

using LogFunction = int (*)(const wchar_t*);

constexpr int kLineChars = 1024;

}  // namespace

void* dyLogInit() {
  void* handle = g_logLibrary.load();
  if (handle == kClosed) return nullptr;
  if (handle != kNotTried) return handle;
  char dir[1024] = {0};
  GetAppPathA(dir, sizeof(dir));
  const std::string path = std::string(dir) + "/" MV_LOG_LIBRARY;
  handle = dlopen(path.c_str(), RTLD_LAZY);
  if (!handle) {
    printf("dyLog: dlopen [%s] error.\r\n", path.c_str());
    fflush(stdout);
  }
  g_logLibrary.store(handle);
  return handle;
}

void* LogGetAddress(const char* name) {
  if (g_logLibrary.load() == kClosed) return nullptr;
  void* handle = dyLogInit();
  void* fn = (handle && name) ? dlsym(handle, name) : nullptr;
  if (!fn) {
    const uintptr_t value = reinterpret_cast<uintptr_t>(name);
    // A value below 0x10000 is printed as a number instead of being read as a string.
    if (value < 0x10000)
      printf("dyLog: LogGetAddress [%d] [0x%" PRIxPTR "] error.\r\n", int(value),
             reinterpret_cast<uintptr_t>(handle));
    else
      printf("dyLog: LogGetAddress [%s] [0x%" PRIxPTR "] error.\r\n", name,
             reinterpret_cast<uintptr_t>(handle));
    fflush(stdout);
  }
  return fn;
}

void dyLogUninit() {
  void* handle = g_logLibrary.exchange(kClosed);
  // Only a real handle is closed; a second uninit sees kClosed and does nothing.
  if (handle && handle != kNotTried && handle != kClosed) dlclose(handle);
}

int Log(const wchar_t* text) {
  auto fn = reinterpret_cast<LogFunction>(LogGetAddress("Log"));
  return fn ? fn(text) : 0;
}

int LogEx(const wchar_t* format, ...) {
  if (!format) return 0;
  wchar_t line[kLineChars] = {0};
  va_list args;
  va_start(args, format);
  const int n = vswprintf(line, kLineChars, format, args);
  va_end(args);
  line[kLineChars - 1] = 0;  // a cut line (-1) is logged as far as it got
  // An empty line is not forwarded and gives 0.
  if (n == 0 || line[0] == 0) return 0;
  return Log(line);
}
