/*
 * Runs the process-wide log: LogInit resolves a file name, records it and opens the single global
 * LogFile with an opening banner; Log and LogEx write through it, and LogUninit writes a closing
 * banner and closes it. Separate log files are made, written and deleted through a handle API, and
 * ReadLogFileBuffer reads a log back as zero-terminated UTF-16LE. A static object closes the
 * global log when the library unloads, even without LogUninit.
 */
#include "LogService.h"

#include <cstdarg>
#include <cstdio>
#include <cwchar>
#include <mutex>
#include <new>
#include <string>

#include "AppPath.h"
#include "CLocale.h"
#include "LogExports.h"
#include "LogFile.h"

namespace {

constexpr size_t kNameChars = 512;
// vswprintf writes at most 510 characters plus the terminator.
constexpr int kLogExChars = 511;

const wchar_t kOpenBanner[] = L"*************************LogInit*************************\r\n";
const wchar_t kCloseBanner[] = L"*************************LogUninit*************************\r\n\r\n";

// Starts without a file, so Log returns 0 before LogInit.
LogFile gLog;
// The last resolved path, empty when resolution failed.
wchar_t szLogFileName[kNameChars];
std::mutex g_nameLock;

struct LibraryBanner {
  LibraryBanner() {
    printf("Log Init...>>>>>>>>>>>>>>>>>>>>>===========================.\r");
    fflush(stdout);
  }
  ~LibraryBanner() {
    gLog.Close();
    printf("_Log finalizer()\r");
    fflush(stdout);
  }
} g_banner;

// Null or empty: "Log.txt"; a name without a leading "/" lies in the
// application folder. Empty when the result would not fit.
std::wstring ResolveName(const wchar_t* name) {
  std::wstring path = (name && name[0]) ? name : L"Log.txt";
  if (path[0] != L'/') {
    wchar_t app[kNameChars] = {0};
    GetAppPath(app, int(kNameChars));
    // Without an application folder a relative name cannot be resolved.
    if (!app[0]) return std::wstring();
    path = std::wstring(app) + L"/" + path;
  }
  // For example, a 600-character absolute name gives an empty result, which turns LogInit into a
  // close.
  return path.size() < kNameChars ? path : std::wstring();
}

}  // namespace

void LogInit(const wchar_t* name, unsigned reserved, unsigned overwrite, unsigned long extra) {
  const std::wstring path = ResolveName(name);
  {
    std::lock_guard<std::mutex> lock(g_nameLock);
    // ResolveName returns fewer than 512 characters or an empty text, so the copy with its
    // terminator fits.
    wmemcpy(szLogFileName, path.c_str(), path.size() + 1);
  }
  if (path.empty()) {
    gLog.Close();  // a cut name would open another file: no log
    return;
  }
  // Open drops any file already open before the new one.
  gLog.Open(path.c_str(), reserved, overwrite, extra, kOpenBanner);
}

void LogUninit() { gLog.Close(kCloseBanner); }

int Log(const wchar_t* text) { return text && gLog.Log(text) ? 1 : 0; }

int LogEx(const wchar_t* format, ...) {
  if (!format) return 0;
  wchar_t line[kLogExChars] = {0};
  {
    // Numbers are formatted while ScopedCNumbers lives; the tests expect "2.50" even under a
    // German numeric locale.
    ScopedCNumbers numbers;
    va_list args;
    va_start(args, format);
    vswprintf(line, kLogExChars, format, args);
    va_end(args);
  }
  line[kLogExChars - 1] = 0;  // a cut result is written as far as it got
  // An empty result, such as "%ls" with "", writes nothing and gives 0.
  if (!line[0]) return 0;
  return Log(line);
}

LogFile* LogFileCreate(const wchar_t* name, unsigned reserved, unsigned overwrite, unsigned long extra) {
  // The name is used as given, without the application folder.
  if (!name) return nullptr;
  LogFile* log = new LogFile();
  if (!log->Open(name, reserved, overwrite, extra)) {
    delete log;
    return nullptr;
  }
  return log;
}

void LogFileLog(LogFile* log, const wchar_t* text) {
  if (log && text) log->Log(text);
}

void LogFileDestroy(LogFile* log) { delete log; }

unsigned char* ReadLogFileBuffer(const wchar_t* name) {
  if (!name) return nullptr;
  FileEx file;
  if (!file.Open(name, "rb")) return nullptr;
  const long long length = file.GetLength();
  // whole units after the byte-order mark; a file shorter than the mark is
  // an empty text
  const long long bytes = length > 2 ? (length - 2) & ~1LL : 0;
  // Two extra bytes for the zero unit; nothrow turns a failed allocation into null.
  unsigned char* buffer = new (std::nothrow) unsigned char[size_t(bytes) + 2];
  if (!buffer) return nullptr;
  long long got = 0;
  // A failed seek or read leaves got at 0, giving an empty text; an odd count read is rounded down
  // to whole units.
  if (bytes > 0 && file.Seek(2, SEEK_SET) == 0) {
    const int n = file.Read(buffer, (unsigned long)bytes);
    got = n > 0 ? n & ~1 : 0;
  }
  buffer[got] = 0;
  buffer[got + 1] = 0;
  return buffer;
}

void ReleaseLogFileBuffer(unsigned char* buffer) { delete[] buffer; }

// These outputs do nothing.
void Output(const wchar_t*) {}
void OutputEx(unsigned long, const wchar_t*) {}
void OutputImg(tagBITMAPINFO*, void*) {}
