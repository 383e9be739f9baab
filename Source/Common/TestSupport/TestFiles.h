#pragma once
// Helpers for tests: scratch folders, whole-file reads, outside commands.
#include <cstdint>
#include <string>
#include <vector>

namespace mvtest {

// A fresh folder for this test program's run, removed at exit.
const std::string& SessionRoot();
// A new empty folder under the session root.
std::string MakeTempDir(const std::string& hint = "t");

std::vector<uint8_t> ReadFile(const std::string& path);
bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes);
bool WriteFile(const std::string& path, const std::string& text);

// Runs a program with an argument list (no shell); returns its exit status,
// -1 when it could not be run. Output goes to stdoutPath when given; input
// comes from stdinPath when given (else /dev/null).
int RunProgram(const std::vector<std::string>& argv, const std::string& stdoutPath = "",
               const std::string& stdinPath = "");
// Runs it and returns what it printed on standard output.
std::string RunAndCapture(const std::vector<std::string>& argv, int* status = nullptr);
// Runs it and returns what it printed on standard output and standard error.
std::string RunAndCaptureAll(const std::vector<std::string>& argv, int* status = nullptr);

bool HaveProgram(const std::string& name);

// The test's source folder and the application folder, from the environment.
std::string SourceDir();
std::string AppDir();

// Number of threads of this process (entries of /proc/self/task).
int ThreadCount();

}  // namespace mvtest
