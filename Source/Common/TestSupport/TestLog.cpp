#include "TestLog.h"

#include <dlfcn.h>

#include "TestFiles.h"

namespace mvtest {

namespace {

typedef void (*LogInitFn)(const wchar_t*, unsigned, unsigned, unsigned long);
typedef unsigned char* (*ReadLogFn)(const wchar_t*);
typedef void (*ReleaseLogFn)(unsigned char*);

void* g_event = nullptr;
std::wstring g_logName;

}  // namespace

bool OpenTestLog(const std::string& appDir) {
  if (g_event) return true;
  g_event = dlopen((appDir + "/event.dylib").c_str(), RTLD_NOW);
  if (!g_event) return false;
  const std::string file = SessionRoot() + "/test.log";
  g_logName.assign(file.begin(), file.end());
  if (auto init = reinterpret_cast<LogInitFn>(dlsym(g_event, "LogInit")))
    init(g_logName.c_str(), 0, 1, 0);
  return true;
}

std::string TestLogText() {
  auto read = g_event ? reinterpret_cast<ReadLogFn>(dlsym(g_event, "ReadLogFileBuffer")) : nullptr;
  auto release =
      g_event ? reinterpret_cast<ReleaseLogFn>(dlsym(g_event, "ReleaseLogFileBuffer")) : nullptr;
  if (!read || !release) return std::string();
  unsigned char* buffer = read(g_logName.c_str());
  std::string text;
  for (const unsigned char* p = buffer; p && (p[0] || p[1]); p += 2)
    text += p[1] ? '?' : char(p[0]);
  if (buffer) release(buffer);
  return text;
}

}  // namespace mvtest
