// Runs genisoimage (found on PATH) in place of this process with the same
// arguments, so its exit status and output are the caller's to see.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

int main(int argc, char** argv) {
  static char program[] = "genisoimage";
  std::vector<char*> args;
  args.reserve(static_cast<size_t>(argc) + 1);
  args.push_back(program);
  for (int i = 1; i < argc; ++i) args.push_back(argv[i]);
  args.push_back(nullptr);
  execvp(program, args.data());
  fprintf(stderr, "mkisofs: cannot run %s: %s\n", program, strerror(errno));
  return 127;
}
