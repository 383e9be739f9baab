#pragma once
// The lines the system writes to standard output and standard error: load
// banners, parser traces and complaints whose texts are the system's own
// (misspellings included) and are kept as they are. Every such line goes
// through these two calls; a file that uses them says so in its opening
// comment. Any other diagnostic goes to the log client (LogClient.h).
#include <cstdarg>
#include <cstdio>

// printf rules; nothing is added, no line end either.
__attribute__((format(printf, 1, 2))) inline void PrintFixedOut(const char* format, ...) {
  va_list args;
  va_start(args, format);
  vfprintf(stdout, format, args);
  va_end(args);
}

__attribute__((format(printf, 1, 2))) inline void PrintFixedErr(const char* format, ...) {
  va_list args;
  va_start(args, format);
  vfprintf(stderr, format, args);
  va_end(args);
}

// For a line without a line end that must show at once.
inline void FlushFixedOut() { fflush(stdout); }
