#pragma once
// The log client: forwards lines to the "Log" export of event.dylib in the
// application folder. Each deliverable has its own state; logging never
// fails its caller.
#include <cwchar>

void* dyLogInit();
void* LogGetAddress(const char* name);
int Log(const wchar_t* text);
int LogEx(const wchar_t* format, ...);
