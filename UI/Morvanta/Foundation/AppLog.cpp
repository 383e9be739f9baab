/*
 * Looks up LogInit or LogUninit in the log library by name on every call and passes the arguments
 * straight through; only a missing LogInit is reported.
 */
#include "AppLog.h"

#include <cstdio>

#include "LogClient.h"

void LogInit(const wchar_t* file, unsigned reserved, unsigned overwrite, unsigned long extra) {
  typedef void (*Fn)(const wchar_t*, unsigned, unsigned, unsigned long);
  auto fn = reinterpret_cast<Fn>(LogGetAddress("LogInit"));
  if (!fn) {
    printf("dyLog.h: LogInit error.\r");
    fflush(stdout);
    return;
  }
  fn(file, reserved, overwrite, extra);
}

void LogUninit() {
  typedef void (*Fn)();
  auto fn = reinterpret_cast<Fn>(LogGetAddress("LogUninit"));
  if (fn) fn();
}
