#include "ToolRunner.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "AppPath.h"

extern char** environ;

namespace toolrun {

namespace {

constexpr int kReapStepMs = 10;
// What is taken from the pipe once the program has ended: a child it left
// behind may write on.
constexpr int kLastReads = 64;

// Gives the whole lines at the front of pending to onLine (ends "\n", "\r"
// or "\r\n") and cuts them off, with `all` also the unfinished rest; false
// when aborted() turned true before a line.
bool TakeLines(std::string& pending, bool all, const std::function<bool()>& aborted,
               const std::function<void(const std::string&)>& onLine) {
  size_t start = 0;
  for (;;) {
    size_t cut = pending.find_first_of("\r\n", start);
    // A "\r" at the very end may be the first half of "\r\n".
    if (cut != std::string::npos && cut == pending.size() - 1 && pending[cut] == '\r' && !all)
      cut = std::string::npos;
    if (cut == std::string::npos && !(all && start < pending.size())) break;
    const size_t end = cut == std::string::npos ? pending.size() : cut;
    if (aborted()) return false;
    onLine(pending.substr(start, end - start));
    if (cut == std::string::npos) {
      start = pending.size();
      break;
    }
    start = cut + 1;
    if (pending[cut] == '\r' && start < pending.size() && pending[start] == '\n') ++start;
  }
  pending.erase(0, start);
  return true;
}

// The exit status, or the signal's number.
int CodeOf(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : WTERMSIG(status); }

bool IsExecutableFile(const std::string& program) {
  struct stat st {};
  return !program.empty() && stat(program.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
         access(program.c_str(), X_OK) == 0;
}

}  // namespace

std::string AppProgram(const char* name) {
  char app[4096] = {0};
  GetAppPathA(app, sizeof app);
  if (!*app) return std::string();
  return std::string(app) + "/" + name;
}

bool WaitProgram(pid_t pid, bool stop, int* exitCode) {
  if (exitCode) *exitCode = -1;
  if (pid <= 0) return false;
  if (stop) kill(pid, SIGTERM);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return false;
  }
  if (exitCode) *exitCode = CodeOf(status);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

ToolRunner::~ToolRunner() {
  if (Running()) Kill();
  CloseRead();
}

bool ToolRunner::Start(const std::string& program, const std::vector<std::string>& args) {
  if (Running() || !IsExecutableFile(program)) return false;
  if (!m_output.empty() && m_read != kReadStderr) return false;
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, m_input.empty() ? "/dev/null" : m_input.c_str(), O_RDONLY, 0);
  if (!m_output.empty())
    posix_spawn_file_actions_addopen(&actions, 1, m_output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
  if (m_read == kReadStdout || m_read == kReadMerged) posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  if (m_read == kReadStderr || m_read == kReadMerged) posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(fds[1]);
  if (rc != 0) {
    close(fds[0]);
    return false;
  }
  m_pid = pid;
  m_fd = fds[0];
  m_exited = false;
  m_exitCode = -1;
  return true;
}

void ToolRunner::CloseRead() {
  if (m_fd >= 0) close(m_fd);
  m_fd = -1;
}

void ToolRunner::Reap(bool block) {
  if (m_pid <= 0) return;
  int status = 0;
  pid_t done;
  do {
    done = waitpid(m_pid, &status, block ? 0 : WNOHANG);
  } while (done < 0 && errno == EINTR);
  if (done == 0) return;
  m_exited = done == m_pid && WIFEXITED(status);
  m_exitCode = done == m_pid ? CodeOf(status) : -1;
  m_pid = -1;
}

ToolRunner::Outcome ToolRunner::RelayLines(const std::function<bool()>& aborted,
                                           const std::function<void(const std::string&)>& onLine) {
  std::string pending;
  char buffer[65536];
  for (;;) {
    if (aborted()) break;
    Reap(false);
    const bool ended = !Running();
    // Once the program has ended, what it left in the pipe is taken.
    for (int reads = 0; m_fd >= 0 && reads < (ended ? kLastReads : 1); ++reads) {
      pollfd p{m_fd, POLLIN, 0};
      const int ready = poll(&p, 1, ended ? 0 : kWaitStepMs);
      if (ready < 0 && errno == EINTR) continue;
      if (ready <= 0) break;
      const ssize_t n = read(m_fd, buffer, sizeof buffer);
      if (n > 0) {
        pending.append(buffer, size_t(n));
      } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
        CloseRead();
      }
    }
    if (!TakeLines(pending, ended, aborted, onLine)) break;
    if (ended) {
      CloseRead();
      return kFinished;
    }
    // The channel closed before the program's end: wait for that end.
    if (m_fd < 0) usleep(kReapStepMs * 1000);
  }
  Kill();
  return kAborted;
}

bool ToolRunner::Finish(bool stop) {
  CloseRead();
  if (Running()) {
    if (stop) kill(m_pid, SIGTERM);
    Reap(true);
  }
  return EndedWell();
}

void ToolRunner::Kill() {
  CloseRead();
  if (!Running()) return;
  kill(m_pid, SIGKILL);
  Reap(true);
  // Ended by us, even when it had just ended by itself.
  m_exited = false;
}

pid_t ToolRunner::Release(int* readFd) {
  const pid_t pid = m_pid;
  if (readFd) *readFd = m_fd;
  m_pid = -1;
  m_fd = -1;
  return pid;
}

}  // namespace toolrun
