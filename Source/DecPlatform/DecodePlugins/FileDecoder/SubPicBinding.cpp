/*
 * Binds the optional DVD sub-picture library from the application folder into five global entry
 * pointers and a handle. Loading first frees any earlier binding, so a repeated start-up does not
 * keep a second handle open. Freeing nulls the entries before closing the library, so no entry
 * points into unloaded code.
 */
#include <dlfcn.h>

#include <string>

#include "AppPath.h"
#include "LogClient.h"
#include "SubPicture.h"

PFN_ST_DVD_INIT DVDSubPicCreate = nullptr;
PFN_ST_DVD_PUT_DATA DVDSubPicPutData = nullptr;
PFN_ST_DVD_GET_NEXT_FRAME DVDSubPicGetNextFrame = nullptr;
PFN_ST_DVD_RESET DVDSubPicReset = nullptr;
PFN_ST_DVD_CLOSE DVDSubPicClose = nullptr;
void* g_hDVDLib = nullptr;

namespace {

void ClearEntries() {
  DVDSubPicCreate = nullptr;
  DVDSubPicPutData = nullptr;
  DVDSubPicGetNextFrame = nullptr;
  DVDSubPicReset = nullptr;
  DVDSubPicClose = nullptr;
}

template <typename T>
T Lookup(const char* name) {
  return reinterpret_cast<T>(dlsym(g_hDVDLib, name));
}

}  // namespace

void FreeDVDSubPlugin() {
  ClearEntries();
  if (g_hDVDLib) dlclose(g_hDVDLib);
  g_hDVDLib = nullptr;
}

void LoadDVDSubPlugin() {
  FreeDVDSubPlugin();
  char folder[1024];
  GetAppPathA(folder, int(sizeof(folder)));
  const std::string path = std::string(folder) + "/subpicdec.dylib";
  // An empty application folder skips dlopen entirely; a failed open leaves every entry null.
  g_hDVDLib = folder[0] ? dlopen(path.c_str(), RTLD_LAZY) : nullptr;
  if (!g_hDVDLib) {
    LogEx(L"***Not Found DVD Subtitle Plugin[%s]", path.c_str());
    return;
  }
  LogEx(L"Found DVD Subtitle Plugin[%s]", path.c_str());
  DVDSubPicCreate = Lookup<PFN_ST_DVD_INIT>("ST_DVDInit");
  DVDSubPicPutData = Lookup<PFN_ST_DVD_PUT_DATA>("ST_DVDPutData");
  DVDSubPicGetNextFrame = Lookup<PFN_ST_DVD_GET_NEXT_FRAME>("ST_DVDGetNextFrame");
  DVDSubPicReset = Lookup<PFN_ST_DVD_RESET>("ST_DVDReset");
  DVDSubPicClose = Lookup<PFN_ST_DVD_CLOSE>("ST_DVDClose");
  // Only a missing init entry is logged; the other entries may stay null without a message.
  if (!DVDSubPicCreate) Log(L"***Not Found DVD ST Init function");
}
