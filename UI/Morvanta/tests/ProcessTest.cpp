// The program as a process on the test's X server, with a fresh home,
// configuration and temporary folder: it logs, writes its configuration
// on the way out, and SIGTERM ends it cleanly.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "TestFiles.h"

namespace {

// The log is UTF-16LE with a byte-order mark per opening; ASCII is enough here.
std::string LogText(const std::string& path) {
  const std::vector<uint8_t> bytes = mvtest::ReadFile(path);
  std::string text;
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    const unsigned unit = bytes[i] | bytes[i + 1] << 8;
    if (unit == 0xFEFF) continue;
    text += unit < 0x80 ? char(unit) : '?';
  }
  return text;
}

std::string LastLine(const std::string& text) {
  std::string t = text;
  while (!t.empty() && (t.back() == '\n' || t.back() == '\r')) t.pop_back();
  const size_t nl = t.rfind('\n');
  return nl == std::string::npos ? t : t.substr(nl + 1);
}

bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

bool WaitUntil(const std::function<bool()>& done) {
  for (int i = 0; i < 3000; ++i) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

class ProgramRun : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(getenv("DISPLAY"), nullptr) << "runs on the test's X server";
    root = mvtest::MakeTempDir("run");
    home = root + "/home";
    config = home + "/.config";
    tmp = root + "/tmp";
    std::filesystem::create_directories(config);
    std::filesystem::create_directories(tmp);
    logFile = config + "/Velquor/Morvanta/Morvanta.log";
    configFile = config + "/Velquor/Morvanta/Morvanta.xml";
  }

  // Standard output goes to the file out when one is named.
  pid_t Start(const std::string& out = std::string()) {
    const std::string exe = mvtest::AppDir() + "/Morvanta";
    const pid_t pid = fork();
    if (pid == 0) {
      if (!out.empty() && !freopen(out.c_str(), "w", stdout)) _exit(125);
      setenv("HOME", home.c_str(), 1);
      setenv("XDG_CONFIG_HOME", config.c_str(), 1);
      setenv("TMPDIR", tmp.c_str(), 1);
      setenv("MORVANTA_BURN_DRIVES", "", 1);
      if (chdir(root.c_str()) != 0) _exit(126);
      execl(exe.c_str(), exe.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    return pid;
  }

  int Stop(pid_t pid, int signal) {
    kill(pid, signal);
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    return status;
  }

  std::string root, home, config, tmp, logFile, configFile;
};

TEST_F(ProgramRun, LogsWritesItsConfigurationAndEndsOnSigterm) {
  const pid_t pid = Start();
  ASSERT_GT(pid, 0);
  // The opening banner is written before the main window is made; the
  // window is made after the decoder libraries are loaded.
  ASSERT_TRUE(WaitUntil([&] { return LogText(logFile).find("*LogInit*") != std::string::npos; }));
  // Then until the start-up has stopped writing to the log: on a loaded
  // machine the signal would otherwise land while Qt builds the window.
  size_t logged = 0;
  int quiet = 0;
  ASSERT_TRUE(WaitUntil([&] {
    const size_t now = LogText(logFile).size();
    quiet = now == logged ? quiet + 1 : 0;
    logged = now;
    return quiet >= 50;
  }));
  const int status = Stop(pid, SIGTERM);
  ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);

  const std::string log = LogText(logFile);
  EXPECT_TRUE(EndsWith(LastLine(log), "]  *************************LogUninit*************************")) << LastLine(log);
  int rc = 0;
  const std::string root = mvtest::RunAndCapture({"xmllint", "--xpath", "name(/*)", configFile}, &rc);
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(root.substr(0, 10), "Configures");
  const std::string version = mvtest::RunAndCapture({"xmllint", "--xpath", "string(/*/@version)", configFile}, &rc);
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(version.substr(0, 3), "1.0");
}

// The main window reaches the X server with the new project in its title.
TEST_F(ProgramRun, ShowsTheMainWindowWithTheNewProject) {
  const pid_t pid = Start();
  ASSERT_GT(pid, 0);
  std::string tree;
  const bool shown = WaitUntil([&] {
    tree = mvtest::RunAndCapture({"xwininfo", "-root", "-tree"});
    return tree.find(" - [Untitled 01.mvproj]\"") != std::string::npos;
  });
  const int status = Stop(pid, SIGTERM);
  EXPECT_TRUE(shown) << tree;
  ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(ProgramRun, SigintEndsItTooAndTheNextRunAppends) {
  for (int run = 0; run < 2; ++run) {
    const pid_t pid = Start();
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(WaitUntil([&] {
      const std::string log = LogText(logFile);
      size_t n = 0;
      for (size_t p = log.find("*LogInit*"); p != std::string::npos; p = log.find("*LogInit*", p + 1)) ++n;
      return n == size_t(run + 1);
    }));
    const int status = Stop(pid, SIGINT);
    ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
  }
  EXPECT_TRUE(EndsWith(LastLine(LogText(logFile)), "]  *************************LogUninit*************************"));
}

// The libraries' load-time code runs before their log clients are ready:
// it logs nothing, so no client complains.
TEST_F(ProgramRun, StartsWithoutALogClientComplaint) {
  const std::string out = root + "/stdout.txt";
  const pid_t pid = Start(out);
  ASSERT_GT(pid, 0);
  ASSERT_TRUE(WaitUntil([&] { return LogText(logFile).find("*LogInit*") != std::string::npos; }));
  const int status = Stop(pid, SIGTERM);
  ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
  const std::vector<uint8_t> bytes = mvtest::ReadFile(out);
  const std::string text(bytes.begin(), bytes.end());
  EXPECT_NE(text.find("Decs initializer()"), std::string::npos) << text;
  EXPECT_NE(text.find("CheckCache ...("), std::string::npos) << text;
  EXPECT_EQ(text.find("dyLog:"), std::string::npos) << text;
}

}  // namespace
