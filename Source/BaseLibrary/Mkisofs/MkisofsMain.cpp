// Runs genisoimage (found on PATH) in place of this process with the same
// arguments, so its exit status and output are the caller's to see.
#include "ToolLauncher.h"

int main(int argc, char** argv) { return RunToolInPlace("mkisofs", "genisoimage", argc, argv); }
