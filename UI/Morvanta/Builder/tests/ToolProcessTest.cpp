// The builder's runner of outside programs: output lines as they end in
// "\n", "\r" or "\r\n" (also split across reads), the last unfinished line,
// the exit status, abort, and programs that cannot start.
#include <QProcess>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "TestFiles.h"
#include "ToolProcess.h"

namespace {

struct Relayed {
  // Stays kAborted unless Relay returns another outcome.
  toolprocess::Outcome outcome = toolprocess::kAborted;
  std::vector<std::string> lines;
  bool endedWell = false;
  bool stopped = false;  // the program no longer runs afterwards
};

// Runs the shell lines; aborted once `abortAfter` lines arrived (0: never).
Relayed Relay(const std::string& script, size_t abortAfter = 0) {
  Relayed r;
  QProcess proc;
  // Merging stderr into stdout makes the shell's error text arrive as lines too.
  proc.setProcessChannelMode(QProcess::MergedChannels);
  const QStringList args = {QStringLiteral("-c"), QString::fromStdString(script)};
  EXPECT_TRUE(toolprocess::Start(proc, QStringLiteral("/bin/sh"), args));
  // With abortAfter 0 the && makes the stop check always false; otherwise it turns true once
  // enough lines are collected.
  r.outcome = toolprocess::Relay(
      proc, [&] { return abortAfter && r.lines.size() >= abortAfter; },
      [&](const QByteArray& line) { r.lines.push_back(line.toStdString()); });
  r.endedWell = toolprocess::EndedWell(proc);
  // Read after Relay has returned, to see whether the program was left running.
  r.stopped = proc.state() == QProcess::NotRunning;
  return r;
}

struct LineCase {
  const char* name;
  const char* script;
  std::vector<std::string> lines;
};

void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }

class ToolLines : public testing::TestWithParam<LineCase> {};

TEST_P(ToolLines, AsTheyEnd) {
  const Relayed r = Relay(GetParam().script);
  EXPECT_EQ(r.outcome, toolprocess::kFinished);
  EXPECT_TRUE(r.endedWell);
  EXPECT_EQ(r.lines, GetParam().lines);
}

INSTANTIATE_TEST_SUITE_P(
    ToolProcess, ToolLines,
    testing::Values(LineCase{"AllEnds", "printf 'a\\nb\\r\\nc\\rd\\n'", {"a", "b", "c", "d"}},
                    LineCase{"EmptyLinesKept", "printf 'one\\n\\ntwo\\n'", {"one", "", "two"}},
                    LineCase{"UnfinishedLast", "printf 'x\\nlast'", {"x", "last"}},
                    LineCase{"NoOutput", "true", {}},
                    // "\r" at the end of one read and "\n" at the start of the next are one end.
                    LineCase{"CrLfAcrossReads", "printf 'x\\r'; sleep 0.3; printf '\\ny\\n'", {"x", "y"}},
                    LineCase{"CrThenTextAcrossReads", "printf 'STAT: 1\\r'; sleep 0.3; printf 'STAT: 2\\n'",
                             {"STAT: 1", "STAT: 2"}},
                    LineCase{"LastCrOnly", "printf 'a\\r'", {"a"}}),
    [](const testing::TestParamInfo<LineCase>& i) { return std::string(i.param.name); });

TEST(ToolProcess, ExitStatusIsSeen) {
  const Relayed r = Relay("echo out; exit 3");
  EXPECT_EQ(r.outcome, toolprocess::kFinished);
  EXPECT_FALSE(r.endedWell);
  EXPECT_EQ(r.lines, std::vector<std::string>{"out"});
}

TEST(ToolProcess, AbortKillsAndGivesNoFurtherLine) {
  // exec makes sleep the process itself, so stopping the process ends the sleep; "second" must not
  // be passed on after the abort even if it was already read.
  const Relayed r = Relay("echo first; echo second; exec sleep 30", 1);
  EXPECT_EQ(r.outcome, toolprocess::kAborted);
  EXPECT_EQ(r.lines, std::vector<std::string>{"first"});
  EXPECT_TRUE(r.stopped);
  EXPECT_FALSE(r.endedWell);
}

TEST(ToolProcess, ProgramsThatCannotStart) {
  const std::string dir = mvtest::MakeTempDir("tools");
  const std::string plain = dir + "/plain";
  ASSERT_TRUE(mvtest::WriteFile(plain, "#!/bin/sh\nexit 0\n"));
  // Mode 0644 leaves the script without execute permission; the loop tries an empty name, that
  // script, a directory and a missing path.
  ASSERT_EQ(chmod(plain.c_str(), 0644), 0);
  for (const std::string& program : {std::string(), plain, dir, dir + "/missing"}) {
    SCOPED_TRACE(program);
    QProcess proc;
    EXPECT_FALSE(toolprocess::Start(proc, QString::fromStdString(program), {}));
    EXPECT_EQ(proc.state(), QProcess::NotRunning);
  }
}

TEST(ToolProcess, AppProgramIsInTheApplicationFolder) {
  const char* app = getenv("MORVANTA_APP_DIR");
  ASSERT_TRUE(app && *app);
  std::string folder = app;
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  EXPECT_EQ(toolprocess::AppProgram("spuforge").toStdString(), folder + "/spuforge");
}

}  // namespace
