#pragma once
// The log client: forwards lines to the "Log" export of event.dylib in the
// application folder. Each deliverable has its own state; logging never
// fails its caller.
#include <cwchar>

void* dyLogInit();
void* LogGetAddress(const char* name);
// Closes the log library for good: the handle is forgotten, so later log
// calls drop their lines (quietly) instead of reaching a closed library.
void dyLogUninit();
int Log(const wchar_t* text);
int LogEx(const wchar_t* format, ...);
