/*
 * Exposes the settings library as flat C functions over ConfigFile stores. A process-wide store
 * lives in g_pConfigFile: InitGlobalConfig creates it, and ShutdownGlobalConfig flushes and drops
 * it. Each g function passes that pointer to the matching handle function, so with no store it
 * returns 0 or null exactly as a null handle does. The handle functions cast the opaque pointer
 * back to ConfigFile and forward the call, turning bool results into 1 or 0, while the text
 * routines add null checks around number and Base64 helpers.
 */
#include "ConfigApi.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <memory>

#include "AppPath.h"
#include "CLocale.h"
#include "ConfigFile.h"
#include "LogClient.h"
#include "PortUtils.h"

namespace {

constexpr size_t kPathChars = 511;

std::unique_ptr<ConfigFile> g_pConfigFile;

struct LibraryBanner {
  // Runs when the library's static objects are built, before any call into it; the lines end in a
  // carriage return, not a newline.
  LibraryBanner() {
    printf("Config initializer()\r");
    printf(">>>>>>>>>>>>>>>>>>>>>=================================.\r");
    fflush(stdout);
  }
  ~LibraryBanner() {
    printf("Config finalizer()\r");
    fflush(stdout);
  }
} g_banner;

ConfigFile* Store(void* handle) { return static_cast<ConfigFile*>(handle); }

// Copies the text with its terminator or not at all: "abc" needs a size of 4 or more, and with
// size 3 the buffer is left as it was and 0 is returned, so a caller never gets a cut value.
int CopyOut(const wchar_t* text, wchar_t* buffer, int size) {
  if (!text || !buffer || size <= 0) return 0;
  const size_t len = wcslen(text);
  if (len >= size_t(size)) return 0;
  wmemcpy(buffer, text, len + 1);
  return 1;
}

}  // namespace

// Global store.

int InitGlobalConfig(const wchar_t* file, const wchar_t* root, const wchar_t* version, unsigned long flags) {
  (void)version;
  LogEx(L"InitgConfig.\r\n");
  // A relative name, such as the default "Config.xml", is joined to the application folder as app
  // + "/" + name; a name starting with "/" is kept as given.
  std::wstring path = file ? file : L"Config.xml";
  if (path.empty() || path[0] != L'/') {
    wchar_t app[kPathChars + 1] = {0};
    GetAppPath(app, int(kPathChars + 1));
    // Without an application folder a relative name cannot be placed, so the current store stays.
    if (!app[0]) return 0;
    path = std::wstring(app) + L"/" + path;
  }
  if (path.size() > kPathChars) return 0;  // a cut path would name another file
  // the store it replaces goes without being written
  g_pConfigFile.reset(new ConfigFile(path.c_str(), root ? root : L"Configures", L"1.0", flags));
  return 1;
}

int ShutdownGlobalConfig() {
  LogEx(L"ClosegConfig.\r\n");
  if (!g_pConfigFile) return 0;
  // The store is dropped even when the write fails; the result only reports whether the file was
  // replaced.
  const bool ok = g_pConfigFile->Flush();
  g_pConfigFile.reset();
  return ok ? 1 : 0;
}

int gConfigFlush() { return ConfigFlush(g_pConfigFile.get()); }
// The pointer refers to text inside the store, and it goes stale once that value is set again or
// the store is shut down.
const wchar_t* gGetConfigStrPtr(const wchar_t* key) { return ConfigGetStrPtr(g_pConfigFile.get(), key); }
int gGetConfigStr(const wchar_t* key, std::wstring& text) { return ConfigGetStr(g_pConfigFile.get(), key, text); }
int gGetConfigStrEx(const wchar_t* key, wchar_t* buffer, int size) {
  return ConfigGetStrEx(g_pConfigFile.get(), key, buffer, size);
}
int gGetConfigInt(const wchar_t* key, int* value) { return ConfigGetInt(g_pConfigFile.get(), key, value); }
int gGetConfigUint(const wchar_t* key, unsigned* value) { return ConfigGetUint(g_pConfigFile.get(), key, value); }
int gGetConfigDbl(const wchar_t* key, double* value) { return ConfigGetDbl(g_pConfigFile.get(), key, value); }
const wchar_t* gGetConfigAttribute(const wchar_t* key, const wchar_t* attribute) {
  return ConfigGetAttribute(g_pConfigFile.get(), key, attribute);
}
int gSetConfigStr(const wchar_t* key, const wchar_t* value) { return ConfigSetStr(g_pConfigFile.get(), key, value); }
int gSetConfigInt(const wchar_t* key, int value) { return ConfigSetInt(g_pConfigFile.get(), key, value); }
int gSetConfigUint(const wchar_t* key, unsigned value) { return ConfigSetUint(g_pConfigFile.get(), key, value); }
int gSetConfigDbl(const wchar_t* key, double value) { return ConfigSetDbl(g_pConfigFile.get(), key, value); }
int gSetConfigAttribute(const wchar_t* key, const wchar_t* attribute, const wchar_t* value) {
  return ConfigSetAttribute(g_pConfigFile.get(), key, attribute, value);
}

// Separate stores.

void* ConfigFileInit(const wchar_t* file, const wchar_t* root, const wchar_t*, unsigned long flags) {
  // Unlike InitGlobalConfig, the name is used as given, with no application folder joined.
  if (!file || !file[0]) return nullptr;
  return new ConfigFile(file, root ? root : L"Configures", L"1.0", flags);
}

void ConfigFileDestroy(void* handle) { delete Store(handle); }

int ConfigFlush(void* handle) { return handle && Store(handle)->Flush() ? 1 : 0; }

const wchar_t* ConfigGetStrPtr(void* handle, const wchar_t* key) {
  return handle ? Store(handle)->GetConfigStrPtr(key) : nullptr;
}

int ConfigGetStr(void* handle, const wchar_t* key, std::wstring& text) {
  return handle && Store(handle)->GetConfigStr(key, text) ? 1 : 0;
}

int ConfigGetStrEx(void* handle, const wchar_t* key, wchar_t* buffer, int size) {
  return CopyOut(ConfigGetStrPtr(handle, key), buffer, size);
}

int ConfigGetInt(void* handle, const wchar_t* key, int* value) {
  return handle && Store(handle)->GetConfigInt(key, value) ? 1 : 0;
}

int ConfigGetUint(void* handle, const wchar_t* key, unsigned* value) {
  return handle && Store(handle)->GetConfigUint(key, value) ? 1 : 0;
}

int ConfigGetDbl(void* handle, const wchar_t* key, double* value) {
  return handle && Store(handle)->GetConfigDbl(key, value) ? 1 : 0;
}

const wchar_t* ConfigGetAttribute(void* handle, const wchar_t* key, const wchar_t* attribute) {
  return handle ? Store(handle)->GetAttribute(key, attribute) : nullptr;
}

int ConfigSetStr(void* handle, const wchar_t* key, const wchar_t* value) {
  return handle ? Store(handle)->SetConfigStr(key, value) : 0;
}

int ConfigSetInt(void* handle, const wchar_t* key, int value) {
  return handle ? Store(handle)->SetConfigInt(key, value) : 0;
}

int ConfigSetUint(void* handle, const wchar_t* key, unsigned value) {
  return handle ? Store(handle)->SetConfigUint(key, value) : 0;
}

int ConfigSetDbl(void* handle, const wchar_t* key, double value) {
  return handle ? Store(handle)->SetConfigDbl(key, value) : 0;
}

int ConfigSetAttribute(void* handle, const wchar_t* key, const wchar_t* attribute, const wchar_t* value) {
  return handle ? Store(handle)->SetAttribute(key, attribute, value) : 0;
}

// Text routines.

char* UintToStr(unsigned value, char* buffer, int base) {
  if (!buffer) return buffer;
  // At most 12 characters are written, terminator included, which is room for the 10 digits of
  // 4294967295 or the 8 hex digits of 0xffffffff.
  snprintf(buffer, 12, base == 10 ? "%u" : "%x", value);
  return buffer;
}

unsigned StrToUint(const char* text, int base) {
  return text ? unsigned(strtoul_l(text, nullptr, base, CLocale())) : 0;
}

int xBase64Encode(char* out, const unsigned char* in, int length) {
  // Refused when out is null, or when in is null while length is positive.
  return out && (in || length <= 0) ? Base64Encode(out, in, length) : 0;
}

int xBase64Decode(unsigned char* out, const char* text, int length) {
  // the caller's buffer is sized for the text it hands in
  const int n = Base64Decode(out, text, length, INT_MAX);
  return n < 0 ? 0 : n;
}

void gOutput(const wchar_t*) {}
void gOutputEx(unsigned long, const wchar_t*) {}
void gOutputImg(tagBITMAPINFO*, void*) {}
