#include "LogFile.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <cwchar>
#include <string>
#include <vector>

#include "PortUtils.h"
#include "ReplaceFile.h"
#include "SyncEvent.h"
#include "Utf16.h"

namespace {

constexpr long long kRollOverSize = 1048576;  // a longer file is cut back when opened
constexpr long long kKeptTail = 0x80000;      // what the cut keeps at most
constexpr int kMessageUnits = 1024;
constexpr size_t kStampChars = 48;            // "[%Y-%m-%d %H:%M:%S]  " with room for long years
const uint8_t kByteOrderMark[2] = {0xFF, 0xFE};
const uint8_t kLineEnd[4] = {0x0D, 0x00, 0x0A, 0x00};

// A line written from inside the log on the same thread (a file routine
// that logs) is dropped instead of waiting for the lock its caller holds.
thread_local bool t_inLog = false;

class ReentryGuard {
 public:
  ReentryGuard() : m_entered(!t_inLog) { t_inLog = true; }
  ~ReentryGuard() {
    if (m_entered) t_inLog = false;
  }
  bool Entered() const { return m_entered; }

 private:
  bool m_entered;
};

bool Utf8Path(const wchar_t* name, std::string& out) {
  char buf[1024];
  if (WtoUTF8(name, -1, buf, sizeof(buf), 1) != 0) return false;
  out = buf;
  return !out.empty();
}

// The offset of the first byte after the first CR LF unit pair, or 0.
size_t AfterFirstLineEnd(const std::vector<uint8_t>& units) {
  for (size_t i = 0; i + 4 <= units.size(); i += 2) {
    if (memcmp(&units[i], kLineEnd, 4) == 0) return i + 4;
  }
  return 0;
}

}  // namespace

// LogFilePrivate

LogFilePrivate::LogFilePrivate(const wchar_t* name, unsigned reserved, unsigned overwrite,
                               unsigned long extra) {
  pthread_mutex_init(&m_mutex, nullptr);
  if (name && name[0]) Init(name, reserved, overwrite, extra);
}

LogFilePrivate::~LogFilePrivate() {
  Close();
  pthread_mutex_destroy(&m_mutex);
}

bool LogFilePrivate::Init(const wchar_t* name, unsigned reserved, unsigned overwrite, unsigned long extra) {
  m_reserved = reserved;
  m_extra = extra;
  m_overwrite = overwrite;
  const size_t len = wcslen(name);
  m_pszFileName.reset(new wchar_t[len + 1]);
  wmemcpy(m_pszFileName.get(), name, len + 1);
  return OpenFile();
}

void LogFilePrivate::AppendByteOrderMark(long long length) {
  m_file.Seek(0, SEEK_END);
  // an odd length ends in half a unit: complete it, so the new lines stay
  // on unit boundaries
  if (length & 1) m_file.Write("", 1);
  m_file.Write(kByteOrderMark, 2);
  m_file.Flush();
}

bool LogFilePrivate::RollOver(const std::string& path, long long length) {
  // whole units only, counted from the start of the file
  long long start = length - kKeptTail;
  if (start & 1) ++start;
  std::vector<uint8_t> tail(size_t(length - start) & ~size_t(1));
  m_file.Seek(start, SEEK_SET);
  const int got = m_file.Read(tail.data(), tail.size());
  tail.resize(got > 0 ? size_t(got) & ~size_t(1) : 0);
  // a tail without any line end is kept whole: better a long line than none
  const size_t keep = AfterFirstLineEnd(tail);
  m_file.Close();
  return ReplaceFileContent(path, [&](int fd) {
    return WriteAllBytes(fd, kByteOrderMark, 2) &&
           WriteAllBytes(fd, tail.data() + keep, tail.size() - keep) &&
           WriteAllBytes(fd, kLineEnd, 4);
  });
}

bool LogFilePrivate::OpenFile() {
  if (IsOpen()) return true;
  if (!m_pszFileName) return false;
  std::string path;
  if (!Utf8Path(m_pszFileName.get(), path)) return false;
  printf("LogFileObject::OpenFile()[%s]\r\n", path.c_str());
  fflush(stdout);
  if (m_overwrite) {
    unlink(path.c_str());
    if (!m_file.Open(m_pszFileName.get(), "wb")) return false;
    AppendByteOrderMark(0);
    return IsOpen();
  }
  if (!m_file.Open(m_pszFileName.get(), "a+b")) return false;
  const long long length = m_file.GetLength();
  if (length <= kRollOverSize) {
    AppendByteOrderMark(length);
    return IsOpen();
  }
  const bool cut = RollOver(path, length);
  // writes of "a+b" always go to the end, as a fresh "wb" file's would
  if (!m_file.Open(m_pszFileName.get(), "a+b")) return false;
  if (!cut) AppendByteOrderMark(m_file.GetLength());  // the old file goes on
  return IsOpen();
}

void LogFilePrivate::Log(const wchar_t* text) {
  if (text) WriteLog(text);
}

void LogFilePrivate::WriteLog(const wchar_t* text) {
  if (!text) return;
  CSingleLock lock(&m_mutex);
  if (!IsOpen()) return;
  const time_t now = time(nullptr);
  tm local;
  localtime_r(&now, &local);
  char stamp[kStampChars];
  const size_t stampLen = strftime(stamp, sizeof(stamp), "[%Y-%m-%d %H:%M:%S]  ", &local);

  uint16_t units[kMessageUnits];
  size_t count = 0;
  ConvertW32toW16(text, int(wcsnlen(text, 4 * kMessageUnits)), units, kMessageUnits, false, &count);

  uint8_t line[(kStampChars + kMessageUnits + 2) * 2];
  size_t n = 0;
  for (size_t i = 0; i < stampLen; ++i) {
    line[n++] = uint8_t(stamp[i]);
    line[n++] = 0;
  }
  for (size_t i = 0; i < count; ++i) {
    line[n++] = uint8_t(units[i] & 0xFF);
    line[n++] = uint8_t(units[i] >> 8);
  }
  memcpy(line + n, kLineEnd, 4);
  n += 4;
  m_file.Write(line, n);
  m_file.Flush();
}

void LogFilePrivate::Close() {
  if (IsOpen()) m_file.Close();
}

// LogFile

LogFile::LogFile(const wchar_t* name, unsigned reserved, unsigned overwrite, unsigned long extra) {
  if (name) Open(name, reserved, overwrite, extra);
}

LogFile::~LogFile() { Close(); }

bool LogFile::Open(const wchar_t* name, unsigned reserved, unsigned overwrite, unsigned long extra,
                   const wchar_t* firstLine) {
  ReentryGuard guard;
  if (!guard.Entered()) return false;
  std::lock_guard<std::mutex> lock(m_lock);
  m_p.reset();
  if (!name) return false;
  m_p.reset(new LogFilePrivate(name, reserved, overwrite, extra));
  if (firstLine) m_p->Log(firstLine);
  return m_p->IsOpen();
}

bool LogFile::Log(const wchar_t* text) {
  ReentryGuard guard;
  if (!guard.Entered() || !text) return false;
  std::lock_guard<std::mutex> lock(m_lock);
  if (!m_p || !m_p->IsOpen()) return false;
  m_p->Log(text);
  return true;
}

bool LogFile::IsOpen() const {
  std::lock_guard<std::mutex> lock(m_lock);
  return m_p && m_p->IsOpen();
}

void LogFile::Close(const wchar_t* lastLine) {
  ReentryGuard guard;
  if (!guard.Entered()) return;
  std::lock_guard<std::mutex> lock(m_lock);
  if (m_p && lastLine) m_p->Log(lastLine);
  m_p.reset();
}
