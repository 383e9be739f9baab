#pragma once
// One way to run an outside program: an argument list (never a shell
// string), standard input from a file or /dev/null, standard output to a
// file or left to ours, one channel read (standard output, standard error or
// both merged) as lines ending in "\n", "\r" or "\r\n" or as raw bytes,
// abort, exit status. Reads wait at most kWaitStepMs at a time, so that an
// abort ends the program at once.
#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

namespace toolrun {

// The launcher `name` of the application folder; empty when that folder is
// not known.
std::string AppProgram(const char* name);

class ToolRunner {
 public:
  static constexpr int kWaitStepMs = 100;

  enum Read { kReadStdout, kReadStderr, kReadMerged };
  enum Outcome { kFinished, kAborted };

  ToolRunner() = default;
  // A program still running is killed and waited for.
  ~ToolRunner();
  ToolRunner(const ToolRunner&) = delete;
  ToolRunner& operator=(const ToolRunner&) = delete;

  // The channel read (default: standard error). The other one is left to
  // ours unless standard output goes to a file.
  void SetRead(Read read) { m_read = read; }
  void SetInputFile(const std::string& path) { m_input = path; }
  // Standard output into this file (created or truncated); not with
  // kReadStdout or kReadMerged.
  void SetOutputFile(const std::string& path) { m_output = path; }

  // False when the program is no executable file or did not start.
  bool Start(const std::string& program, const std::vector<std::string>& args);

  // Gives every line of the read channel to onLine as it arrives, without
  // its end, the unfinished last one too, until the program has ended.
  // When aborted() turns true the program is killed and no further line is
  // given.
  Outcome RelayLines(const std::function<bool()>& aborted,
                     const std::function<void(const std::string& line)>& onLine);

  // The read end of the read channel, for callers that take raw bytes.
  int ReadFd() const { return m_fd; }

  // Closes the read end and waits for the program's end, after asking it to
  // stop (SIGTERM) when stop is set; whether it ended well.
  bool Finish(bool stop = false);
  // Ends the program at once (SIGKILL) and waits for it.
  void Kill();
  // Hands the running program and the read end to the caller, who then
  // waits for it with WaitProgram and closes the read end.
  pid_t Release(int* readFd);

  bool Running() const { return m_pid > 0; }
  // Whether the program ran to its end by itself with exit status 0.
  bool EndedWell() const { return m_exited && m_exitCode == 0; }
  // The exit status, or the number of the signal that ended the program;
  // -1 before its end.
  int ExitCode() const { return m_exitCode; }

 private:
  void CloseRead();
  // Waits for the program when it has ended (or, with block, until it has).
  void Reap(bool block);

  Read m_read = kReadStderr;
  std::string m_input;
  std::string m_output;
  pid_t m_pid = -1;
  int m_fd = -1;
  bool m_exited = false;
  int m_exitCode = -1;
};

// Waits for the program pid (after SIGTERM when stop is set); true when it
// exited with status 0. exitCode gets the exit status or the number of the
// signal that ended it (-1 when there was no such program).
bool WaitProgram(pid_t pid, bool stop, int* exitCode = nullptr);

}  // namespace toolrun
