#include "TestFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

extern char** environ;

namespace mvtest {

const std::string& SessionRoot() {
  static const std::string root = [] {
    const char* base = getenv("TMPDIR");
    std::string tmpl = std::string(base && base[0] ? base : "/tmp") + "/mvtest.XXXXXX";
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back(0);
    if (!mkdtemp(buf.data())) abort();
    return std::string(buf.data());
  }();
  return root;
}

std::string MakeTempDir(const std::string& hint) {
  static std::atomic<int> counter{0};
  const std::string dir = SessionRoot() + "/" + hint + std::to_string(counter++);
  mkdir(dir.c_str(), 0700);
  return dir;
}

std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  return bool(out);
}

bool WriteFile(const std::string& path, const std::string& text) {
  return WriteFile(path, std::vector<uint8_t>(text.begin(), text.end()));
}

static int Spawn(const std::vector<std::string>& argv, int outFd, bool withStderr = false,
                 const std::string& inPath = "") {
  if (argv.empty()) return -1;
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, inPath.empty() ? "/dev/null" : inPath.c_str(), O_RDONLY, 0);
  if (outFd >= 0) posix_spawn_file_actions_adddup2(&actions, outFd, 1);
  if (outFd >= 0 && withStderr) posix_spawn_file_actions_adddup2(&actions, outFd, 2);
  pid_t pid;
  const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) < 0) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int RunProgram(const std::vector<std::string>& argv, const std::string& stdoutPath,
               const std::string& stdinPath) {
  int fd = -1;
  if (!stdoutPath.empty()) {
    fd = open(stdoutPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) return -1;
  }
  const int rc = Spawn(argv, fd, false, stdinPath);
  if (fd >= 0) close(fd);
  return rc;
}

std::string RunAndCapture(const std::vector<std::string>& argv, int* status) {
  const std::string path = MakeTempDir("cap") + "/out";
  const int rc = RunProgram(argv, path);
  if (status) *status = rc;
  const auto bytes = ReadFile(path);
  unlink(path.c_str());
  return std::string(bytes.begin(), bytes.end());
}

std::string RunAndCaptureAll(const std::vector<std::string>& argv, int* status) {
  const std::string path = MakeTempDir("cap") + "/all";
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  const int rc = fd >= 0 ? Spawn(argv, fd, true) : -1;
  if (fd >= 0) close(fd);
  if (status) *status = rc;
  const auto bytes = ReadFile(path);
  unlink(path.c_str());
  return std::string(bytes.begin(), bytes.end());
}

bool HaveProgram(const std::string& name) {
  return RunProgram({"sh", "-c", "command -v \"$0\" >/dev/null", name}) == 0;
}

std::string SourceDir() {
  const char* v = getenv("MV_TEST_SOURCE_DIR");
  return v ? v : ".";
}

std::string AppDir() {
  const char* v = getenv("MORVANTA_APP_DIR");
  return v ? v : ".";
}

int ThreadCount() {
  int n = 0;
  if (DIR* d = opendir("/proc/self/task")) {
    while (dirent* e = readdir(d))
      if (e->d_name[0] != '.') ++n;
    closedir(d);
  }
  return n;
}

}  // namespace mvtest
