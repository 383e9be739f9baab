// The menu sub-picture compiler of the application folder: Debian's spumux
// (found on PATH) in place of this process with the same arguments; it
// reads the menu clip on standard input and writes it with its buttons on
// standard output.
#include "ToolLauncher.h"

int main(int argc, char** argv) { return RunToolInPlace("spuforge", "spumux", argc, argv); }
