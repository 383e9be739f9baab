#pragma once
// The process-wide log service (event.dylib). Every line is UTF-16LE:
// "[%Y-%m-%d %H:%M:%S]  ", the message (at most 1024 UTF-16 units), CR LF.
// Each opening of a file appends the byte-order mark FF FE; a file above
// 1 MiB is cut back to its last 512 KiB of whole lines when it is opened.
//
// Libraries write through the log client (LogClient.h), which finds `Log`
// here by name; the application finds LogInit and LogUninit the same way.
// The function types below are for those look-ups. `Log` and `LogEx` are
// not declared here, so this header can sit beside the client's.
#include <cstdint>

#include "Export.h"
#include "PortTypes.h"

class LogFile;

// Opens the global log (null or empty name: "Log.txt"; a name without a
// leading "/" lies in the application folder) and writes the opening banner.
MV_CAPI void LogInit(const wchar_t* name, unsigned reserved, unsigned overwrite, unsigned long extra);
// Writes the closing banner and closes the global log.
MV_CAPI void LogUninit();

// A separate log file (name used as given); null when it cannot be opened.
MV_CAPI LogFile* LogFileCreate(const wchar_t* name, unsigned reserved, unsigned overwrite,
                               unsigned long extra);
MV_CAPI void LogFileLog(LogFile* log, const wchar_t* text);
MV_CAPI void LogFileDestroy(LogFile* log);

// The file's UTF-16LE text after its first two bytes (the byte-order mark),
// in whole units, followed by a zero unit; null when the file cannot be
// read. Free with ReleaseLogFileBuffer.
MV_CAPI unsigned char* ReadLogFileBuffer(const wchar_t* name);
MV_CAPI void ReleaseLogFileBuffer(unsigned char* buffer);

MV_CAPI void Output(const wchar_t* text);
MV_CAPI void OutputEx(unsigned long flags, const wchar_t* text);
MV_CAPI void OutputImg(tagBITMAPINFO* info, void* bits);

// UTF-32 to UTF-16. srcLength -1: the whole text with its terminator.
// dstLength counts UTF-16 units (a surrogate pair takes two). Lenient:
// surrogate values and values above U+10FFFF become U+FFFD. Strict: a
// surrogate value stops with 3, a value above U+10FFFF is skipped with 3.
// 2 when the destination is full, 0 when complete.
MV_CAPI int W32toW16(const wchar_t* src, int srcLength, uint16_t* dst, int dstLength, unsigned strict);

typedef void (*LogInitFn)(const wchar_t*, unsigned, unsigned, unsigned long);
typedef void (*LogUninitFn)();
typedef int (*LogFn)(const wchar_t*);
