#pragma once
// A file's STREAM_READER for the length of a scope; the test links streamio.
#include <string>

#include "StreamReader.h"

namespace mvtest {

struct FileStreamReader {
  explicit FileStreamReader(const std::string& path) {
    const std::wstring w(path.begin(), path.end());
    r = AVIoStreamCreate(STREAM_IO_FILE, w.c_str(), 0);
  }
  ~FileStreamReader() { AVIoStreamRelease(r); }
  FileStreamReader(const FileStreamReader&) = delete;
  FileStreamReader& operator=(const FileStreamReader&) = delete;
  STREAM_READER* r = nullptr;  // null when the file did not open
};

}  // namespace mvtest
