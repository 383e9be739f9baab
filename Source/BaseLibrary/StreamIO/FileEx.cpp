/*
 * Implements FileEx over stdio: Open converts the wide name to UTF-8 for fopen and keeps a copy of
 * the wide name until Close, and most other calls forward to the FILE, returning 0 or -1 when none
 * is open.
 */
#include "FileEx.h"

#include <sys/types.h>

#include <climits>
#include <cstring>

#include "PortUtils.h"

namespace {

constexpr int kUtf8NameSize = 1024;

std::unique_ptr<wchar_t[]> CopyName(const wchar_t* name) {
  const size_t length = wcslen(name);
  std::unique_ptr<wchar_t[]> copy(new wchar_t[length + 1]);
  wmemcpy(copy.get(), name, length + 1);
  return copy;
}

// The byte count one stdio call handles, so that it fits the int result.
size_t ClampCount(unsigned long count) {
  // Example: a count of 3,000,000,000 is cut to INT_MAX, so one Write or Read moves at most
  // 2,147,483,647 bytes and reports that smaller count.
  return count > static_cast<unsigned long>(INT_MAX) ? size_t(INT_MAX) : size_t(count);
}

}  // namespace

FileEx::FileEx() = default;

FileEx::~FileEx() { FileEx::Close(); }

int FileEx::Open(const wchar_t* name, const char* mode) {
  Close();
  if (!mode) return 0;
  char utf8[kUtf8NameSize];
  // With a null name utf8 stays empty, so fopen is handed an empty path.
  utf8[0] = 0;
  // A name cut to fit would open (or, when writing, replace) another file.
  if (name && WtoUTF8(name, -1, utf8, kUtf8NameSize, lenientConversion) == targetExhausted)
    return 0;
  m_fp = fopen(utf8, mode);
  if (!m_fp) return 0;
  m_pFileName = CopyName(name ? name : L"");
  return 1;
}

void FileEx::Close() {
  if (m_fp) {
    fclose(m_fp);
    m_fp = nullptr;
  }
  m_pFileName.reset();
}

int FileEx::Flush() { return m_fp ? (fflush(m_fp) == 0 ? 1 : 0) : 0; }

int FileEx::Write(const void* data, unsigned long count) {
  if (!m_fp || !data) return 0;
  return int(fwrite(data, 1, ClampCount(count), m_fp));
}

int FileEx::Read(void* buffer, unsigned long count) {
  if (!m_fp || !buffer) return 0;
  return int(fread(buffer, 1, ClampCount(count), m_fp));
}

long long FileEx::GetLength() {
  if (!m_fp) return 0;
  const off_t here = ftello(m_fp);
  // The position is saved and restored around the seek to the end; if the first tell or that seek
  // fails, 0 comes back.
  if (here < 0 || fseeko(m_fp, 0, SEEK_END) != 0) return 0;
  const off_t length = ftello(m_fp);
  fseeko(m_fp, here, SEEK_SET);
  return length < 0 ? 0 : length;
}

int FileEx::Seek(long long offset, int origin) {
  if (!m_fp) return -1;
  return fseeko(m_fp, off_t(offset), origin) == 0 ? 0 : -1;
}

long long FileEx::GetPos() { return m_fp ? ftello(m_fp) : -1; }

int FileEx::EnableMultiThread(unsigned) { return 0; }

const wchar_t* FileEx::GetFileName() { return m_pFileName.get(); }
