#pragma once
// The program's start and stop of the log service in event.dylib, found by
// name through the log client (LogClient.h has dyLogUninit).
#include <cwchar>

// Opens the log for every library of the process; prints
// "dyLog.h: LogInit error.\r" when the library or the routine is missing.
void LogInit(const wchar_t* file, unsigned reserved, unsigned overwrite, unsigned long extra);
// Writes the closing banner and closes the log; nothing when missing.
void LogUninit();
