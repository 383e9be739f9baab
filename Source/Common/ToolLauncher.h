#pragma once
// The small programs of the application folder that stand for an outside
// tool: each runs the Debian program in its own place with the arguments it
// was given, so that the tool's output and exit status reach the caller.

// Replaces this process with `program` (searched on PATH) and argv[1..].
// Returns only when that failed: the reason is printed on standard error
// under the launcher's name and 127 is returned, as a shell would.
int RunToolInPlace(const char* launcher, const char* program, int argc, char** argv);
