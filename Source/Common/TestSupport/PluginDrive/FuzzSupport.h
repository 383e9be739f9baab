#pragma once
// What every fuzz program shares: harness checks that abort (so the fuzzer
// reports them), the application folder of the build, plug-in tables looked
// up as the hosts look them up, and reads that make the sanitizers check
// every byte a parser hands out.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace mvfuzz {

// Prints the broken invariant and aborts.
[[noreturn]] void Fail(const char* what, const char* file, int line);

#define MVFUZZ_CHECK(cond)                                   \
  do {                                                       \
    if (!(cond)) ::mvfuzz::Fail(#cond, __FILE__, __LINE__);  \
  } while (0)

// Points MORVANTA_APP_DIR at the build's application folder unless it is
// set already, and sends the temporary folder to a fresh one of this
// process. Call once, before any library looks at either.
void UseAppFolder();
// A fresh folder of this process, removed at exit.
const char* WorkFolder();

// The named export of "<app>/<relative>.dylib" ("Spliters/dmpRiffAudio");
// aborts when the plug-in or the export is missing. The plug-in stays
// loaded.
void* PluginExport(const char* relative, const char* name);

// Reads every byte, so that a range past its buffer or already freed is
// reported where it is handed out.
void Touch(const void* data, size_t size);

// Writes a whole file; aborts when it cannot.
void WriteFileOrDie(const char* path, const uint8_t* data, size_t size);
// A file's bytes; empty when it cannot be read.
std::vector<uint8_t> ReadWholeFile(const char* path);

}  // namespace mvfuzz
