#pragma once
// The line writers of the log service, as exported. Clients reach them
// through the log client; only the service and its tests include this.
#include "Export.h"

MV_CAPI int Log(const wchar_t* text);
MV_CAPI int LogEx(const wchar_t* format, ...);
