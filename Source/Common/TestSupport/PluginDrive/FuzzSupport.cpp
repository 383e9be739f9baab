#include "FuzzSupport.h"

#include <dlfcn.h>
#include <sanitizer/common_interface_defs.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

// Present when a sanitizer runtime is linked (the fuzz and sanitizer builds),
// absent in the plain build of the tests.
#pragma weak __sanitizer_report_error_summary

namespace mvfuzz {

namespace {

std::string g_work;

void RemoveWork() {
  std::error_code ignored;
  if (!g_work.empty()) std::filesystem::remove_all(g_work, ignored);
}

}  // namespace

void Fail(const char* what, const char* file, int line) {
  char text[512];
  snprintf(text, sizeof(text), "fuzz harness: invariant broken at %s:%d: %s", file, line, what);
  // Also where the fuzzer sends its reports when it keeps stderr closed.
  fprintf(stderr, "%s\n", text);
  fflush(stderr);
  if (&__sanitizer_report_error_summary) __sanitizer_report_error_summary(text);
  abort();
}

const char* WorkFolder() {
  if (g_work.empty()) {
    const char* base = getenv("MVFUZZ_TMP");
    std::string pattern = std::string(base && base[0] ? base : "/tmp") + "/mvfuzz-XXXXXX";
    if (!mkdtemp(pattern.data())) Fail("mkdtemp", __FILE__, __LINE__);
    g_work = pattern;
    atexit(RemoveWork);
  }
  return g_work.c_str();
}

void UseAppFolder() {
  setenv("MORVANTA_APP_DIR", MVFUZZ_APP_DIR, 0);
  const std::string temp = std::string(WorkFolder()) + "/tmp";
  std::filesystem::create_directories(temp);
  setenv("TMPDIR", temp.c_str(), 1);
}

void* PluginExport(const char* relative, const char* name) {
  const char* app = getenv("MORVANTA_APP_DIR");
  const std::string path = std::string(app ? app : MVFUZZ_APP_DIR) + "/" + relative + ".dylib";
  void* library = dlopen(path.c_str(), RTLD_NOW);
  if (!library) {
    fprintf(stderr, "fuzz harness: %s\n", dlerror());
    Fail("plug-in loads", __FILE__, __LINE__);
  }
  void* symbol = dlsym(library, name);
  if (!symbol) Fail("plug-in exports its table", __FILE__, __LINE__);
  return symbol;
}

void Touch(const void* data, size_t size) {
  const volatile uint8_t* p = static_cast<const volatile uint8_t*>(data);
  for (size_t i = 0; i < size; ++i) (void)p[i];
}

void WriteFileOrDie(const char* path, const uint8_t* data, size_t size) {
  FILE* f = fopen(path, "wb");
  if (!f) Fail("work file opens", __FILE__, __LINE__);
  if (size && fwrite(data, 1, size, f) != size) Fail("work file written", __FILE__, __LINE__);
  if (fclose(f) != 0) Fail("work file closed", __FILE__, __LINE__);
}

std::vector<uint8_t> ReadWholeFile(const char* path) {
  std::vector<uint8_t> bytes;
  FILE* f = fopen(path, "rb");
  if (!f) return bytes;
  uint8_t chunk[65536];
  size_t n;
  while ((n = fread(chunk, 1, sizeof(chunk), f)) > 0) bytes.insert(bytes.end(), chunk, chunk + n);
  fclose(f);
  return bytes;
}

}  // namespace mvfuzz
