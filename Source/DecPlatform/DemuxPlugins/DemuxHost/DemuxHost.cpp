#include "DemuxHost.h"

#include <dirent.h>
#include <dlfcn.h>
#include <sys/stat.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "AppPath.h"
#include "LogClient.h"
#include "MediaInfo.h"
#include "PortUtils.h"
#include "ReaderView.h"
#include "StreamReader.h"

namespace {

// Filled and emptied on the loading thread only; lookups after that.
std::vector<DEMUX_ITEM> g_DemuxerList;
std::vector<FILE_INFO_ITEM> g_MediaInfoList;
std::vector<void*> g_Libraries;  // one entry per successful dlopen kept open

struct DemuxHandle {
  void* object = nullptr;
  DEMUX_INFO info{};                // the forwarders call through this copy
  STREAM_READER* reader = nullptr;  // owned; null for AVDemuxCreate
};

struct ReaderDeleter {
  void operator()(STREAM_READER* r) const { AVIoStreamRelease(r); }
};
using ReaderPtr = std::unique_ptr<STREAM_READER, ReaderDeleter>;

// Descending priority; an entry goes behind every entry of equal priority.
template <typename Item>
void InsertByPriority(std::vector<Item>& list, const Item& item) {
  auto it = list.begin();
  while (it != list.end() && it->info.nPriority >= item.info.nPriority) ++it;
  list.insert(it, item);
}

std::string FourCCText(uint32_t fourcc) {
  char text[5] = {0};
  FourCCToString(fourcc, text);
  for (int i = 0; i < 4; ++i)
    if (text[i] < 0x20 || text[i] > 0x7e) text[i] = '?';
  return text;
}

// A regular file, or a link to one. FIFOs and devices are never opened:
// dlopen on a FIFO blocks.
bool IsRegularEntry(const std::string& folder, const dirent* entry) {
  if (entry->d_type == DT_REG) return true;
  if (entry->d_type != DT_LNK && entry->d_type != DT_UNKNOWN) return false;
  struct stat st;
  const std::string path = folder + "/" + entry->d_name;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool IsPluginName(const char* name) {
  if (strncmp(name, "dmp", 3) != 0) return false;
  const char* dot = strrchr(name, '.');
  return dot && strcmp(dot + 1, "dylib") == 0;
}

template <typename Row>
const Row* CallTable(void* symbol) {
  using Query = const Row* (*)();
  return reinterpret_cast<Query>(symbol)();
}

// Rows up to the one whose FourCC is 0; a table without an end is cut.
constexpr int kMaxTableRows = 256;

void RegisterLibrary(const std::string& folder, const char* name) {
  const std::string path = folder + "/" + name;
  Log(L" ");
  LogEx(L"Load dmpPlugin [%s]", name);
  void* library = dlopen(path.c_str(), RTLD_LAZY);
  if (!library) {
    const char* error = dlerror();
    LogEx(L"\t   !!! Failed to load[%s].", path.c_str());
    LogEx(L"\t   !!! %s.", error ? error : "");
    return;
  }
  bool kept = false;
  if (void* query = dlsym(library, "QueryMediaInfo")) {
    Log(L"\t   ### Media Info Plugin.");
    const FILE_INFO* rows = CallTable<FILE_INFO>(query);
    for (int i = 0; rows && i < kMaxTableRows && rows[i].dwFourCC != 0; ++i) {
      FILE_INFO_ITEM item{};
      item.info = rows[i];
      item.info.szName[127] = 0;
      item.info.szExtensions[127] = 0;
      item.hLibrary = library;
      InsertByPriority(g_MediaInfoList, item);
      LogEx(L"\t      [%ls] [%s] [%ls]", item.info.szName, FourCCText(item.info.dwFourCC).c_str(),
            item.info.szExtensions);
    }
    kept = true;
  } else {
    Log(L"\t   !!! Not Found Media Info Plugin.");
  }
  if (void* query = dlsym(library, "QueryDemuxFormatList")) {
    Log(L"\t   ### Demux Plugin Info.");
    const DEMUX_INFO* rows = CallTable<DEMUX_INFO>(query);
    for (int i = 0; rows && i < kMaxTableRows && rows[i].dwFourCC != 0; ++i) {
      DEMUX_ITEM item{};
      item.info = rows[i];
      item.info.szName[127] = 0;
      item.hLibrary = library;
      InsertByPriority(g_DemuxerList, item);
      LogEx(L"\t      [%ls] [%s] [%d]", item.info.szName, FourCCText(item.info.dwFourCC).c_str(),
            int(item.info.nPriority));
    }
    kept = true;
  } else {
    Log(L"\t   !!! Without Found Demux Plugin Info.");
  }
  if (kept)
    g_Libraries.push_back(library);
  else
    dlclose(library);
}

// The text from the last ".", at most 31 characters, cut at ":", lowered.
std::wstring PathExtension(const wchar_t* path) {
  const wchar_t* dot = wcsrchr(path, L'.');
  if (!dot) return std::wstring();
  std::wstring ext(dot, wcsnlen(dot, 31));
  const size_t colon = ext.find(L':');
  if (colon != std::wstring::npos) ext.resize(colon);
  for (size_t i = 1; i < ext.size(); ++i)
    if (ext[i] >= L'A' && ext[i] <= L'Z') ext[i] = ext[i] - L'A' + L'a';
  return ext;
}

MEDIA_FILE_INFO* TryEntry(const FILE_INFO_ITEM& item, STREAM_READER* reader) {
  if (!item.info.GetFileInfo) return nullptr;
  ReaderView(reader).Seek(0);
  return item.info.GetFileInfo(*reader);
}

DemuxHandle* CreateHandle(STREAM_READER* reader, uint32_t fourcc, DEMUX_STYLE style,
                          const DEMUX_PARAM* param) {
  if (!reader) return nullptr;
  for (const DEMUX_ITEM& item : g_DemuxerList) {
    if (item.info.dwFourCC != fourcc || !item.info.Create) continue;
    void* object = item.info.Create(*reader, fourcc, style, param);
    if (!object) continue;
    auto* handle = new DemuxHandle;
    handle->object = object;
    handle->info = item.info;
    return handle;
  }
  return nullptr;
}

DemuxHandle* AsHandle(DEMUX_HANDLE h) { return static_cast<DemuxHandle*>(h); }

}  // namespace

MV_CAPI int AVInitDemuxAdapter() {
  Log(L"----------------------AVInitDemuxAdapter----------------------");
  char app[1024] = {0};
  GetAppPathA(app, sizeof(app));
  const std::string folder = std::string(app) + "/Spliters";
  DIR* dir = app[0] ? opendir(folder.c_str()) : nullptr;
  if (!dir) {
    LogEx(L"AVInitDemuxAdapter: no plug-in folder [%s].", folder.c_str());
    return 1;
  }
  while (const dirent* entry = readdir(dir)) {
    if (!IsPluginName(entry->d_name) || !IsRegularEntry(folder, entry)) continue;
    RegisterLibrary(folder, entry->d_name);
  }
  closedir(dir);
  Log(L" ");
  return 1;
}

MV_CAPI void AVUninitDemuxAdapter() {
  Log(L"--------------------------------AVUninitDemuxAdapter------------------------------------");
  g_DemuxerList.clear();
  g_MediaInfoList.clear();
  for (void* library : g_Libraries) dlclose(library);
  g_Libraries.clear();
}

MV_CAPI MEDIA_FILE_INFO* AVGetMediaInfo(const wchar_t* path) {
  if (g_MediaInfoList.empty()) {
    Log(L"ERROR: File Info Mgr Without initialize.");
    return nullptr;
  }
  if (!path) return nullptr;
  ReaderPtr reader(AVIoStreamCreate(STREAM_IO_FILE, path, 0));
  if (!reader) return nullptr;

  const std::wstring ext = PathExtension(path);
  std::vector<bool> tried(g_MediaInfoList.size(), false);
  for (size_t i = 0; i < g_MediaInfoList.size(); ++i) {
    if (!wcsstr(g_MediaInfoList[i].info.szExtensions, ext.c_str())) continue;
    tried[i] = true;
    if (MEDIA_FILE_INFO* info = TryEntry(g_MediaInfoList[i], reader.get())) return info;
  }
  for (size_t i = 0; i < g_MediaInfoList.size(); ++i) {
    if (tried[i]) continue;
    if (MEDIA_FILE_INFO* info = TryEntry(g_MediaInfoList[i], reader.get())) return info;
  }
  return nullptr;
}

MV_CAPI void AVReleaseMediaInfo(MEDIA_FILE_INFO* info) { AVInfoRelease(info); }

MV_CAPI int AVGetMediaInfoSupportCount() { return int(g_MediaInfoList.size()); }

MV_CAPI const FILE_INFO_ITEM* AVGetMediaInfoSupportItem(int index) {
  if (index < 0 || size_t(index) >= g_MediaInfoList.size()) return nullptr;
  return &g_MediaInfoList[size_t(index)];
}

MV_CAPI DEMUX_HANDLE AVDemuxFileCreate(const wchar_t* path, uint32_t fourcc, DEMUX_STYLE style,
                                       const DEMUX_PARAM* param) {
  if (!path) return nullptr;
  if (fourcc == 0) {
    MEDIA_FILE_INFO* info = AVGetMediaInfo(path);
    if (!info) return nullptr;
    fourcc = info->dwFourCC;
    AVInfoRelease(info);
    if (fourcc == 0) return nullptr;
  }
  if (g_DemuxerList.empty()) {
    Log(L"ERROR: Demux Adapter Without Initialize.");
    return nullptr;
  }
  ReaderPtr reader(AVIoStreamCreate(STREAM_IO_FILE, path, 1));
  if (!reader) return nullptr;
  DemuxHandle* handle = CreateHandle(reader.get(), fourcc, style, param);
  if (!handle) return nullptr;
  handle->reader = reader.release();
  return handle;
}

MV_CAPI DEMUX_HANDLE AVDemuxCreate(STREAM_READER reader, uint32_t fourcc, DEMUX_STYLE style,
                                   const DEMUX_PARAM* param) {
  return CreateHandle(&reader, fourcc, style, param);
}

MV_CAPI int AVDemuxGetMaxBlockSize(DEMUX_HANDLE h) {
  DemuxHandle* handle = AsHandle(h);
  if (!handle || !handle->info.GetMaxBlockSize) return 0;
  return handle->info.GetMaxBlockSize(handle->object);
}

MV_CAPI int AVDemuxGetBlock(DEMUX_HANDLE h, MEDIA_BLOCK* block, STREAM_GET_FLAG flag) {
  DemuxHandle* handle = AsHandle(h);
  if (!handle || !handle->info.GetBlock) return 0;
  return handle->info.GetBlock(handle->object, block, flag);
}

MV_CAPI int64_t AVDemuxSeek(DEMUX_HANDLE h, int64_t position, int flags, uint32_t streamID) {
  DemuxHandle* handle = AsHandle(h);
  if (!handle || !handle->info.Seek) return 0;
  return handle->info.Seek(handle->object, position, flags, streamID);
}

MV_CAPI EXTRA_DATA* AVDemuxGetExtraData(DEMUX_HANDLE h, uint32_t streamID) {
  DemuxHandle* handle = AsHandle(h);
  if (!handle || !handle->info.GetExtraData) return nullptr;
  return handle->info.GetExtraData(handle->object, streamID);
}

MV_CAPI void AVDemuxDestroy(DEMUX_HANDLE h) {
  DemuxHandle* handle = AsHandle(h);
  if (!handle) return;
  if (handle->info.Destroy) handle->info.Destroy(handle->object);
  AVIoStreamRelease(handle->reader);
  delete handle;
}

MV_CAPI int AVDemuxEnableMultiThread(DEMUX_HANDLE h, uint32_t enable) {
  DemuxHandle* handle = AsHandle(h);
  if (!handle || !handle->reader) return 0;
  return EnableMultiThread(handle->reader, enable);
}

MV_CAPI void AVDemuxReleaseExtraData(EXTRA_DATA* extra) { AVReleaseExtraData(extra); }

MV_CAPI MEDIA_BLOCK* AVDemuxCreateBlock(int type, int size) {
  if (size < 0) return nullptr;
  auto* block = static_cast<MEDIA_BLOCK*>(AVMalloc(int(sizeof(MEDIA_BLOCK))));
  if (!block) return nullptr;
  memset(block, 0, sizeof(*block));
  block->pBuffer = static_cast<unsigned char*>(AVMalloc(size > 0 ? size : 1));
  if (!block->pBuffer) {
    AVFree(block);
    return nullptr;
  }
  block->nType = type;
  block->nDataEnd = size;
  return block;
}

MV_CAPI void AVDemuxDestroyBlock(MEDIA_BLOCK* block) {
  if (!block) return;
  AVFree(block->pBuffer);
  AVFree(block);
}

MV_CAPI int EnableMultiThread(STREAM_READER* reader, uint32_t enable) {
  return ReaderView(reader).EnableReadAhead(enable);
}
