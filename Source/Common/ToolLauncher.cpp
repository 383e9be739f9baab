#include "ToolLauncher.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

int RunToolInPlace(const char* launcher, const char* program, int argc, char** argv) {
  std::string name = program;
  std::vector<char*> args;
  args.reserve(static_cast<size_t>(argc > 0 ? argc : 1) + 1);
  args.push_back(name.data());
  for (int i = 1; i < argc; ++i) args.push_back(argv[i]);
  args.push_back(nullptr);
  execvp(name.c_str(), args.data());
  fprintf(stderr, "%s: cannot run %s: %s\n", launcher, program, strerror(errno));
  return 127;
}
