// Runs dvdauthor (found on PATH) in place of this process with the same
// arguments ("-x" and the author XML), so its messages on standard error
// and its exit status are the builder's to see.
#include "ToolLauncher.h"

int main(int argc, char** argv) { return RunToolInPlace("vtsforge", "dvdauthor", argc, argv); }
