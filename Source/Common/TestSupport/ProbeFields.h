#pragma once
// ffprobe's "key=value" lines as a map.
#include <map>
#include <sstream>
#include <string>

#include "TestFiles.h"

namespace mvtest {

// Lines without '=' are left out; of a repeated key the last value stays.
inline std::map<std::string, std::string> KeyValueLines(const std::string& text) {
  std::map<std::string, std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    const size_t eq = line.find('=');
    if (eq != std::string::npos) out[line.substr(0, eq)] = line.substr(eq + 1);
  }
  return out;
}

// ffprobe -select_streams <streams> -show_entries <entries> of a file.
inline std::map<std::string, std::string> ProbeFields(const std::string& path, const std::string& streams,
                                                      const std::string& entries) {
  return KeyValueLines(RunAndCapture({"ffprobe", "-v", "error", "-select_streams", streams, "-show_entries",
                                      entries, "-of", "default=nw=1", path}));
}

}  // namespace mvtest
