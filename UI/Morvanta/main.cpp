#include "Foundation/Startup.h"

int main(int argc, char** argv) { return MorvantaMain(argc, argv); }
