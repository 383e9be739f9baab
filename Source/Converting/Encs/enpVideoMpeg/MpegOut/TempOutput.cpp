/*
 * Writes a file under a hidden temporary name in the same directory, such as /out/.a.mpg.XXXXXX
 * for /out/a.mpg, so the final name appears only through Commit's rename. One failed write marks
 * the file failed for good. After that, or after a failed close or rename, Commit unlinks the
 * temporary file. Abort and the destructor always unlink it.
 */
#include "TempOutput.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "ReplaceFile.h"

namespace {
constexpr size_t kMaxTempBase = 200;  // keeps the temporary name under NAME_MAX
}

bool TempOutput::Open(const std::string& path) {
  // Opening again first discards any earlier temporary file.
  Abort();
  if (path.empty() || path.back() == '/') return false;
  const size_t slash = path.rfind('/');
  const std::string dir = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  const std::string pattern = dir + "." + base.substr(0, kMaxTempBase) + ".XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back(0);
  m_fd = mkostemp(name.data(), O_CLOEXEC);
  if (m_fd < 0) return false;
  if (fchmod(m_fd, 0644) != 0) {
    // the file is still ours to write
  }
  m_temp = name.data();
  m_final = path;
  m_failed = false;
  return true;
}

bool TempOutput::Write(const void* data, size_t size) {
  if (m_fd < 0 || m_failed) return false;
  if (!WriteAllBytes(m_fd, data, size)) m_failed = true;
  return !m_failed;
}

bool TempOutput::Commit() {
  if (m_fd < 0) return false;
  bool ok = !m_failed;
  ok = (close(m_fd) == 0) && ok;
  m_fd = -1;
  if (ok) ok = rename(m_temp.c_str(), m_final.c_str()) == 0;
  if (!ok) unlink(m_temp.c_str());
  m_temp.clear();
  return ok;
}

void TempOutput::Abort() {
  if (m_fd >= 0) {
    close(m_fd);
    m_fd = -1;
  }
  if (!m_temp.empty()) unlink(m_temp.c_str());
  m_temp.clear();
}
