#pragma once
// An output file written under a temporary name beside its final name and
// renamed into place only when it is complete.
#include <cstddef>
#include <string>

class TempOutput {
 public:
  TempOutput() = default;
  ~TempOutput() { Abort(); }
  TempOutput(const TempOutput&) = delete;
  TempOutput& operator=(const TempOutput&) = delete;

  bool Open(const std::string& path);
  bool Write(const void* data, size_t size);
  // Closes and renames; false (and nothing left behind) when any write, the
  // close or the rename failed.
  bool Commit();
  void Abort();
  bool IsOpen() const { return m_fd >= 0; }

 private:
  int m_fd = -1;
  bool m_failed = false;
  std::string m_final;
  std::string m_temp;
};
