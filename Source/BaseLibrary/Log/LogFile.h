#pragma once
// A log file and its handle. One line is written whole under the file's
// mutex; the handle's lock also serialises opening and closing with the
// writers, so a line never meets a half-opened or closed file.
#include <pthread.h>

#include <memory>
#include <mutex>

#include "StreamIO/FileEx.h"

class LogFilePrivate {
 public:
  LogFilePrivate(const wchar_t* name, unsigned reserved, unsigned overwrite, unsigned long extra);
  virtual ~LogFilePrivate();
  virtual void WriteLog(const wchar_t* text);
  LogFilePrivate(const LogFilePrivate&) = delete;
  LogFilePrivate& operator=(const LogFilePrivate&) = delete;

  bool Init(const wchar_t* name, unsigned reserved, unsigned overwrite, unsigned long extra);
  bool OpenFile();
  void Log(const wchar_t* text);
  bool IsOpen() const { return m_file.IsOpen(); }
  void Close();

 private:
  bool RollOver(const std::string& path, long long length);
  void AppendByteOrderMark(long long length);

  pthread_mutex_t m_mutex;
  std::unique_ptr<wchar_t[]> m_pszFileName;
  FileEx m_file;
  unsigned m_reserved = 0;
  unsigned long m_extra = 0;
  unsigned m_overwrite = 0;
};

class LogFile {
 public:
  LogFile(const wchar_t* name = nullptr, unsigned reserved = 0, unsigned overwrite = 0,
          unsigned long extra = 0);
  virtual ~LogFile();
  LogFile(const LogFile&) = delete;
  LogFile& operator=(const LogFile&) = delete;

  // Replaces the file; `firstLine`, when given, is written before any other
  // thread's line can be.
  bool Open(const wchar_t* name, unsigned reserved, unsigned overwrite, unsigned long extra,
            const wchar_t* firstLine = nullptr);
  // Whether the line reached an open file.
  bool Log(const wchar_t* text);
  bool IsOpen() const;
  // Writes `lastLine`, when given, as the file's last line.
  void Close(const wchar_t* lastLine = nullptr);

 private:
  mutable std::mutex m_lock;
  std::unique_ptr<LogFilePrivate> m_p;
};
