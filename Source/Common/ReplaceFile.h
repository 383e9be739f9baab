#pragma once
// Whole-file replacement that never leaves a half-written file behind: the
// new content goes to a temporary file in the same folder, is flushed to
// disk and renamed over the old one. On any failure the old file stays as
// it was and the temporary file is removed.
#include <cstddef>
#include <functional>
#include <string>

// write() fills the temporary file through its descriptor and returns
// false on failure. An existing file keeps its permission bits; a new one
// gets 0644. Returns true when the new content is in place.
bool ReplaceFileContent(const std::string& path, const std::function<bool(int fd)>& write);

// Writes all bytes, retrying short writes and interruptions.
bool WriteAllBytes(int fd, const void* data, size_t size);
