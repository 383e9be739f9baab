/*
 * Loads file decoder libraries from the application folder and routes media-information and
 * decoder requests to them. DecLibInit keeps the regular files named sd*.dylib that export
 * GetFileDecInfo in g_fileDecPlugins, puts the AVP library first and calls each library's own
 * DecLibInit, and DecLibRelease undoes this. Media information goes through the cache, with
 * FreshMediaInfo as the uncached lookup. ADInit and VDInit pick a library by the given FourCC, or
 * by the one the cached information names, and call its export.
 */
#include "DecodeFront.h"

#include <dirent.h>
#include <dlfcn.h>
#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

#include "AppPath.h"
#include "LogClient.h"
#include "MediaCache.h"
#include "PortTypes.h"

namespace {

// One registered file decoder library.
struct FILE_DEC_PLUGIN {
  uint32_t dwFourCC;
  char szName[64];
  // This is the dlopen handle. It is owned by the entry and closed in ReleaseAll.
  void* hLib;
};

// What a library's GetFileDecInfo points to.
struct FileDecInfo {
  uint32_t dwFourCC;
  char szName[64];
};

typedef const FileDecInfo* (*PFN_GET_FILE_DEC_INFO)();
typedef int (*PFN_DEC_LIB_INIT)(int);
typedef void (*PFN_DEC_LIB_RELEASE)();
typedef MEDIA_FILE_INFO* (*PFN_GET_MEDIA_INFO)(const wchar_t*, uint32_t);
typedef AudioDecoder* (*PFN_AD_INIT)(const wchar_t*, const DecParam*, int*, uint32_t);
typedef VideoDecoder* (*PFN_VD_INIT)(const wchar_t*, const DecParam*, int*, uint32_t);

// Libraries with this FourCC are put first, so FindLibrary and FreshMediaInfo reach them before
// any other.
const uint32_t kAvpFourCC = FourCC("AVP ");

// Filled and emptied on the main thread at start-up and shut-down only.
std::vector<FILE_DEC_PLUGIN> g_fileDecPlugins;

template <typename T>
T Export(void* lib, const char* name) {
  // A null library yields null, so callers only check the result.
  return lib ? reinterpret_cast<T>(dlsym(lib, name)) : nullptr;
}

void ReleaseAll() {
  for (const FILE_DEC_PLUGIN& p : g_fileDecPlugins) {
    // Each library's own DecLibRelease runs before its handle is closed.
    if (auto release = Export<PFN_DEC_LIB_RELEASE>(p.hLib, "DecLibRelease")) release();
    if (p.hLib) dlclose(p.hLib);
  }
  g_fileDecPlugins.clear();
}

// Only regular files are opened: dlopen of a FIFO would block.
bool IsRegularFile(const dirent* e, const std::string& path) {
  if (e->d_type == DT_REG) return true;
  // Unknown types and links fall back to stat, which follows links, so a link to a regular file is
  // accepted.
  if (e->d_type != DT_UNKNOWN && e->d_type != DT_LNK) return false;
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool IsFileDecoderName(const char* name) {
  if (strncmp(name, "sd", 2) != 0) return false;
  const char* dot = strrchr(name, '.');
  // "sdAvi.dylib" passes, but "sdAvi.dylib.bak" fails because the text after the last dot is
  // "bak".
  return dot && strcmp(dot + 1, "dylib") == 0;
}

const FILE_DEC_PLUGIN* FindLibrary(uint32_t fourcc) {
  for (const FILE_DEC_PLUGIN& p : g_fileDecPlugins)
    if (p.dwFourCC == fourcc) return &p;
  return nullptr;
}

// The FourCC of the library that the file's cached description names; 0
// when no library knows the file.
uint32_t LibraryOf(const wchar_t* path) {
  MEDIA_FILE_INFO* info = cacheGetMediaInfo(path, 0);
  if (!info) return 0;
  const uint32_t fourcc = info->dwLibFourCC;
  ReleaseMediaInfo(info);
  return fourcc;
}

template <typename Fn, typename Result>
Result* MakeDecoder(const char* exportName, const wchar_t* path, const DecParam* param, int* reserved,
                    uint32_t fourcc) {
  if (!path) return nullptr;
  // A FourCC of 0 is resolved through the cache, which may run FreshMediaInfo over every library.
  if (fourcc == 0 && (fourcc = LibraryOf(path)) == 0) return nullptr;
  const FILE_DEC_PLUGIN* lib = FindLibrary(fourcc);
  if (!lib || !lib->hLib) return nullptr;
  // Looked up on every call.
  Fn init = Export<Fn>(lib->hLib, exportName);
  return init ? init(path, param, reserved, fourcc) : nullptr;
}

// The uncached lookup through the libraries; the cache is handed this.
MEDIA_FILE_INFO* FreshMediaInfo(const wchar_t* path, uint32_t libFourCC) {
  for (const FILE_DEC_PLUGIN& p : g_fileDecPlugins) {
    if (libFourCC != 0 && p.dwFourCC != libFourCC) continue;
    auto get = Export<PFN_GET_MEDIA_INFO>(p.hLib, "GetMediaInfo");
    MEDIA_FILE_INFO* info = get ? get(path, 0) : nullptr;
    if (info) {
      // The answering library's FourCC is stamped on the record, which is what LibraryOf reads
      // back.
      info->dwLibFourCC = p.dwFourCC;
      return info;
    }
    if (libFourCC != 0) return nullptr;  // only the first library of that FourCC is asked
  }
  return nullptr;
}

}  // namespace

int DecLibInit(int) {
  Log(L"Decs Init()");
  // Libraries from an earlier call are unloaded first, so calling this twice does not register
  // anything twice.
  ReleaseAll();
  char folder[1024];
  GetAppPathA(folder, int(sizeof(folder)));
  // An empty folder path counts as a failure, just like an unopenable one.
  DIR* dir = folder[0] ? opendir(folder) : nullptr;
  if (!dir) {
    LogEx(L"Failed to InitDecs opendir(\"%s\")", folder);
    return -1;
  }
  while (const dirent* e = readdir(dir)) {
    if (!IsFileDecoderName(e->d_name)) continue;
    const std::string path = std::string(folder) + "/" + e->d_name;
    if (!IsRegularFile(e, path)) continue;
    LogEx(L"Load File Decoder Plugin [%s]", e->d_name);
    void* lib = dlopen(path.c_str(), RTLD_LAZY);
    if (!lib) continue;
    auto getInfo = Export<PFN_GET_FILE_DEC_INFO>(lib, "GetFileDecInfo");
    if (!getInfo) {
      Log(L"\t   *** Have not found File Decoder Plugin info.");
      dlclose(lib);
      continue;
    }
    const FileDecInfo* info = getInfo();
    if (!info) {
      dlclose(lib);
      continue;
    }
    Log(L"\t   @@@ File Decoder Plugin Info.");
    // The entry is zero-filled, so the copied name of at most 63 characters stays terminated.
    FILE_DEC_PLUGIN entry{};
    entry.dwFourCC = info->dwFourCC;
    // A longer name is cut to 63 characters.
    memcpy(entry.szName, info->szName, strnlen(info->szName, sizeof(entry.szName) - 1));
    entry.hLib = lib;
    if (entry.dwFourCC == kAvpFourCC)
      g_fileDecPlugins.insert(g_fileDecPlugins.begin(), entry);
    else
      g_fileDecPlugins.push_back(entry);
    // The library's own DecLibInit runs only after it has been registered.
    if (auto init = Export<PFN_DEC_LIB_INIT>(lib, "DecLibInit")) init(0);
  }
  closedir(dir);
  return 0;
}

void DecLibRelease() {
  Log(L"Decs Release()");
  ReleaseAll();
}

MEDIA_FILE_INFO* cacheGetMediaInfo(const wchar_t* path, uint32_t libFourCC) {
  return CachedMediaInfo(path, libFourCC, FreshMediaInfo);
}

void ClearMediaInfoCaches() { ClearCachePattern(); }

MEDIA_FILE_INFO* GetMediaInfo(const wchar_t* path, uint32_t libFourCC) {
  return cacheGetMediaInfo(path, libFourCC);
}

void ReleaseMediaInfo(MEDIA_FILE_INFO* info) {
  if (!info) return;
  // Records rebuilt by ReadMediaInfo have a null pfnRelease and take the AVInfoRelease path.
  if (info->pfnRelease)
    info->pfnRelease(info);
  else
    AVInfoRelease(info);
}

AudioDecoder* ADInit(const wchar_t* path, const DecParam* param, int* reserved, uint32_t libFourCC) {
  return MakeDecoder<PFN_AD_INIT, AudioDecoder>("ADInit", path, param, reserved, libFourCC);
}

VideoDecoder* VDInit(const wchar_t* path, const DecParam* param, int* reserved, uint32_t libFourCC) {
  return MakeDecoder<PFN_VD_INIT, VideoDecoder>("VDInit", path, param, reserved, libFourCC);
}

void ADRelease(AudioDecoder* decoder) { delete decoder; }
void VDRelease(VideoDecoder* decoder) { delete decoder; }
