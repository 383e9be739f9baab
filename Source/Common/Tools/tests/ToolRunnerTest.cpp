// The runner of outside programs: output lines as they end in "\n", "\r" or
// "\r\n" (also split across reads), the last unfinished line, the channels,
// the exit status, abort, and programs that cannot start.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "TestFiles.h"
#include "ToolRunner.h"

namespace {

// State of one run after RelayLines returns; exitCode starts at -2, a value ExitCode never gives,
// so an unset field shows.
struct Relayed {
  toolrun::ToolRunner::Outcome outcome = toolrun::ToolRunner::kAborted;
  std::vector<std::string> lines;
  bool endedWell = false;
  int exitCode = -2;
  bool stopped = false;  // the program no longer runs afterwards
};

// Runs the shell lines; aborted once `abortAfter` lines arrived (0: never).
Relayed Relay(const std::string& script, size_t abortAfter = 0,
              toolrun::ToolRunner::Read read = toolrun::ToolRunner::kReadMerged) {
  Relayed r;
  toolrun::ToolRunner run;
  run.SetRead(read);
  // /bin/sh -c runs the script as one argument, so no quoting is added by the runner.
  EXPECT_TRUE(run.Start("/bin/sh", {"-c", script}));
  // The abort check reads r.lines, which onLine fills; with abortAfter 1 the check before the
  // second line is true, so TakeLines stops and RelayLines kills the program.
  r.outcome = run.RelayLines([&] { return abortAfter && r.lines.size() >= abortAfter; },
                             [&](const std::string& line) { r.lines.push_back(line); });
  // Read after RelayLines has returned: a finished run is already reaped, and an aborted one went
  // through Kill, which clears the exited flag.
  r.endedWell = run.EndedWell();
  r.exitCode = run.ExitCode();
  r.stopped = !run.Running();
  return r;
}

// One parameterised case: a name for the test, a shell script and the exact lines it must yield,
// empty ones included.
struct LineCase {
  const char* name;
  const char* script;
  std::vector<std::string> lines;
};

// gtest uses this overload, so a failing case is shown by its name instead of a byte dump.
void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }

class ToolLines : public testing::TestWithParam<LineCase> {};

// Every case must run to its end with exit status 0 and yield exactly the listed lines.
TEST_P(ToolLines, AsTheyEnd) {
  const Relayed r = Relay(GetParam().script);
  EXPECT_EQ(r.outcome, toolrun::ToolRunner::kFinished);
  EXPECT_TRUE(r.endedWell);
  EXPECT_EQ(r.lines, GetParam().lines);
}

// Traced: 'a\nb\r\nc\rd\n' gives a, b, c, d because "\r\n" counts as one end; in LastCrOnly the
// final "\r" ends "a" once the program has ended, with no empty line after it.
INSTANTIATE_TEST_SUITE_P(
    ToolRunner, ToolLines,
    testing::Values(LineCase{"AllEnds", "printf 'a\\nb\\r\\nc\\rd\\n'", {"a", "b", "c", "d"}},
                    LineCase{"EmptyLinesKept", "printf 'one\\n\\ntwo\\n'", {"one", "", "two"}},
                    LineCase{"UnfinishedLast", "printf 'x\\nlast'", {"x", "last"}},
                    LineCase{"NoOutput", "true", {}},
                    // "\r" at the end of one read and "\n" at the start of the next are one end.
                    LineCase{"CrLfAcrossReads", "printf 'x\\r'; sleep 0.3; printf '\\ny\\n'", {"x", "y"}},
                    LineCase{"CrThenTextAcrossReads", "printf 'STAT: 1\\r'; sleep 0.3; printf 'STAT: 2\\n'",
                             {"STAT: 1", "STAT: 2"}},
                    LineCase{"LastCrOnly", "printf 'a\\r'", {"a"}},
                    // Both channels in one, in the order written.
                    LineCase{"MergedChannels", "echo out; echo err >&2; echo out2", {"out", "err", "out2"}},
                    // A program that closes its channel early is still awaited.
                    LineCase{"ChannelClosedBeforeTheEnd", "echo only; exec >&- 2>&-; sleep 0.3", {"only"}}),
    [](const testing::TestParamInfo<LineCase>& i) { return std::string(i.param.name); });

TEST(ToolRunner, ExitStatusIsSeen) {
  // A nonzero status still delivers the lines written before it and is reported as it is.
  const Relayed r = Relay("echo out; exit 3");
  EXPECT_EQ(r.outcome, toolrun::ToolRunner::kFinished);
  EXPECT_FALSE(r.endedWell);
  EXPECT_EQ(r.exitCode, 3);
  EXPECT_EQ(r.lines, std::vector<std::string>{"out"});
}

TEST(ToolRunner, AbortKillsAndGivesNoFurtherLine) {
  // exec makes the shell itself the sleeper, so the SIGKILL reaches the process the runner waits
  // on and ExitCode reports that signal.
  const Relayed r = Relay("echo first; echo second; exec sleep 30", 1);
  EXPECT_EQ(r.outcome, toolrun::ToolRunner::kAborted);
  EXPECT_EQ(r.lines, std::vector<std::string>{"first"});
  EXPECT_TRUE(r.stopped);
  EXPECT_FALSE(r.endedWell);
  EXPECT_EQ(r.exitCode, 9);  // SIGKILL
}

TEST(ToolRunner, OnlyTheChosenChannelIsRead) {
  // With one channel chosen, the other one goes to the test's own streams and is never relayed.
  EXPECT_EQ(Relay("echo out; echo err >&2", 0, toolrun::ToolRunner::kReadStderr).lines,
            std::vector<std::string>{"err"});
  EXPECT_EQ(Relay("echo out; echo err >&2", 0, toolrun::ToolRunner::kReadStdout).lines,
            std::vector<std::string>{"out"});
}

TEST(ToolRunner, InputAndOutputFiles) {
  const std::string dir = mvtest::MakeTempDir("files");
  ASSERT_TRUE(mvtest::WriteFile(dir + "/in", "from the file\n"));
  // The output file starts longer than the new content, so an exact match proves it was truncated.
  ASSERT_TRUE(mvtest::WriteFile(dir + "/out", "an older and longer text\n"));
  toolrun::ToolRunner run;
  run.SetInputFile(dir + "/in");
  run.SetOutputFile(dir + "/out");
  // cat copies the input file into the output file; only "note" on standard error, the default
  // channel, is relayed.
  ASSERT_TRUE(run.Start("/bin/sh", {"-c", "cat; echo note >&2"}));
  std::vector<std::string> lines;
  EXPECT_EQ(run.RelayLines([] { return false; }, [&](const std::string& l) { lines.push_back(l); }),
            toolrun::ToolRunner::kFinished);
  EXPECT_TRUE(run.EndedWell());
  EXPECT_EQ(lines, std::vector<std::string>{"note"});
  const std::vector<uint8_t> out = mvtest::ReadFile(dir + "/out");
  EXPECT_EQ(std::string(out.begin(), out.end()), "from the file\n");

  // Without an input file the program reads an empty input.
  toolrun::ToolRunner empty;
  empty.SetRead(toolrun::ToolRunner::kReadStdout);
  // Without an input file standard input is /dev/null, so cat ends at once with no output.
  ASSERT_TRUE(empty.Start("/bin/cat", {}));
  lines.clear();
  empty.RelayLines([] { return false; }, [&](const std::string& l) { lines.push_back(l); });
  EXPECT_TRUE(lines.empty());
  EXPECT_TRUE(empty.EndedWell());
}

TEST(ToolRunner, RawReadsAndAskedStops) {
  toolrun::ToolRunner run;
  run.SetRead(toolrun::ToolRunner::kReadStdout);
  ASSERT_TRUE(run.Start("/bin/sh", {"-c", "printf 'bytes'; exec sleep 30"}));
  char buffer[5];
  size_t got = 0;
  // A pipe read may return fewer bytes than asked, so reading repeats until all five have arrived.
  while (got < sizeof buffer) {
    const ssize_t n = read(run.ReadFd(), buffer + got, sizeof buffer - got);
    ASSERT_GT(n, 0);
    got += size_t(n);
  }
  EXPECT_EQ(std::string(buffer, sizeof buffer), "bytes");
  // Finish(true) sends SIGTERM to the sleeping program, which ends by a signal rather than by
  // itself, so Finish returns false.
  EXPECT_FALSE(run.Finish(true));
  EXPECT_FALSE(run.Running());

  toolrun::ToolRunner released;
  ASSERT_TRUE(released.Start("/bin/sh", {"-c", "exit 4"}));
  int fd = -1;
  // After Release the runner forgets the program, so its destructor neither kills nor waits for
  // it; the test waits and closes the read end.
  const pid_t pid = released.Release(&fd);
  EXPECT_FALSE(released.Running());
  int code = 0;
  // WaitProgram returns false for status 4 yet still reports the code.
  EXPECT_FALSE(toolrun::WaitProgram(pid, false, &code));
  EXPECT_EQ(code, 4);
  close(fd);
}

TEST(ToolRunner, ProgramsThatCannotStart) {
  const std::string dir = mvtest::MakeTempDir("tools");
  const std::string plain = dir + "/plain";
  ASSERT_TRUE(mvtest::WriteFile(plain, "#!/bin/sh\nexit 0\n"));
  ASSERT_EQ(chmod(plain.c_str(), 0644), 0);
  // An empty path, a file without execute permission, a directory and a missing path are each
  // refused before anything is spawned.
  for (const std::string& program : {std::string(), plain, dir, dir + "/missing"}) {
    SCOPED_TRACE(program);
    toolrun::ToolRunner run;
    EXPECT_FALSE(run.Start(program, {}));
    EXPECT_FALSE(run.Running());
  }
  toolrun::ToolRunner noInput;
  noInput.SetInputFile(dir + "/no-such-input");
  // The test expects the failed open of the missing input file to make the spawn, and so Start,
  // fail.
  EXPECT_FALSE(noInput.Start("/bin/cat", {}));
}

TEST(ToolRunner, AppProgramIsInTheApplicationFolder) {
  const char* app = getenv("MORVANTA_APP_DIR");
  ASSERT_TRUE(app && *app);
  std::string folder = app;
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  EXPECT_EQ(toolrun::AppProgram("spuforge"), folder + "/spuforge");
}

}  // namespace
