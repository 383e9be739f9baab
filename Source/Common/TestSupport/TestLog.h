#pragma once
// The process log of a test program: event.dylib of an application folder,
// logging to a file in the session folder, read back as text. Libraries
// whose log client opens event.dylib (or a link to it) reach the same log.
#include <string>

namespace mvtest {

// Opens the log once per process; false when event.dylib cannot be opened.
bool OpenTestLog(const std::string& appDir);
// Everything logged so far, one char per UTF-16 unit ("?" beyond ASCII).
std::string TestLogText();

}  // namespace mvtest
