/*
 * Runs the application folder's mkisofs through ToolRunner with its standard output on a pipe.
 * ImageSize runs it once with -print-size ahead of the ImageArguments list and parses the extent
 * count. StartImage runs it again to stream the image, and the caller reads the pipe and then
 * calls EndImage on the pid.
 */
#include "ImageProgram.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "BurnerCore.h"
#include "ToolRunner.h"

namespace discburner {
namespace {

// Starts the program with its standard output on a new pipe.
bool Spawn(const std::vector<std::string>& arguments, pid_t* pid, int* readFd) {
  const std::string program = toolrun::AppProgram("mkisofs");
  toolrun::ToolRunner run;
  run.SetRead(toolrun::ToolRunner::kReadStdout);
  if (!run.Start(program, arguments)) {
    LogLine("discburner: cannot start %s", program.c_str());
    return false;
  }
  *pid = run.Release(readFd);
  return true;
}

}  // namespace

std::vector<std::string> ImageArguments(const std::string& label, const std::string& folder) {
  std::vector<std::string> args{"-dvd-video"};
  if (!label.empty()) {
    args.push_back("-V");
    args.push_back(label);
  }
  args.push_back(folder);
  return args;
}

int64_t ImageSize(const std::vector<std::string>& arguments) {
  std::vector<std::string> sizing{"-print-size"};
  sizing.insert(sizing.end(), arguments.begin(), arguments.end());
  pid_t pid = 0;
  int fd = -1;
  if (!Spawn(sizing, &pid, &fd)) return -1;
  std::string out;
  char buffer[256];
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    // Output past about 4 KiB is dropped, but reading goes on to end of file so the program never
    // stalls on a full pipe.
    if (n > 0 && out.size() < 4096) out.append(buffer, static_cast<size_t>(n));
    if (n == 0 || (n < 0 && errno != EINTR)) break;
  }
  close(fd);
  if (!EndImage(pid, false)) return -1;
  // Only the number, then a line end.
  const size_t end = out.find_last_not_of(" \r\n");
  if (end == std::string::npos) return -1;
  out.erase(end + 1);
  // At most 12 digits keeps extents * 2048 within int64. For example, "16" plus a line end trims
  // to "16", giving 32768 bytes, while 0 gives -1.
  if (out.empty() || out.size() > 12 || out.find_first_not_of("0123456789") != std::string::npos) return -1;
  const int64_t extents = strtoll(out.c_str(), nullptr, 10);
  return extents > 0 ? extents * 2048 : -1;
}

bool StartImage(const std::vector<std::string>& arguments, pid_t* pid, int* readFd) {
  return Spawn(arguments, pid, readFd);
}

bool EndImage(pid_t pid, bool stop) { return toolrun::WaitProgram(pid, stop); }

}  // namespace discburner
