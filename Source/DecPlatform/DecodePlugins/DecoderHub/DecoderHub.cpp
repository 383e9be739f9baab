// The decoder host. Its "Have not found decoder" line on standard output is
// the system's own and goes through FixedOutput.h as it is.
#include "DecoderHub/DecoderHub.h"

#include <dirent.h>
#include <dlfcn.h>
#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

#include "AppPath.h"
#include "FixedOutput.h"
#include "LogClient.h"
#include "PortTypes.h"
#include "PortUtils.h"

namespace {

// What HAVDECODER points to: a copy of the matched table row, whose entries are called on the
// plug-in's object.
struct DecoderHandle {
  DECODER_PLUGIN_INFO info;
  void* object;
};

// Filled and emptied by the loading thread only (no locks).
std::vector<DECODER_PLUGIN_ITEM> g_registry;
// Handles of libraries that had a query export, closed by UnloadAll; a library without one is
// closed at once by LoadPlugin.
std::vector<void*> g_libraries;

std::wstring Widen(const char* text) {
  wchar_t out[1024];
  // Falls back to "?" only when conversion fails and produced nothing; whatever was converted is
  // kept.
  if (UTF8toW(text, -1, out, 1024, 0) != conversionOK && out[0] == 0) return L"?";
  return out;
}

// The four characters as wide text, cut at a zero byte.
std::wstring FourCCText(uint32_t fourcc) {
  char text[5] = {0};
  FourCCToString(fourcc, text);
  text[4] = 0;
  return Widen(text);
}

// Lets FourCCs be compared without case, with the first zero byte and all after it read as spaces:
// 'a','c','3',0 gives 'A','C','3',' '.
uint32_t UpperFourCC(uint32_t fourcc) {
  char c[4];
  bool ended = false;
  for (int i = 0; i < 4; ++i) {
    char ch = char((fourcc >> (8 * i)) & 0xFF);
    if (ch == 0) ended = true;
    if (ended) ch = ' ';
    if (ch >= 'a' && ch <= 'z') ch = char(ch - 'a' + 'A');
    c[i] = ch;
  }
  return MakeFourCC(c[0], c[1], c[2], c[3]);
}

// After every entry of equal or higher priority: equal priorities keep their
// registration order.
void Register(const DECODER_PLUGIN_INFO& info, void* library) {
  // Example: with priorities 5, 3, 3 registered, a new 3 goes last and a new 4 between the 5 and
  // the first 3.
  auto pos = g_registry.begin();
  while (pos != g_registry.end() && pos->info.nPriority >= info.nPriority) ++pos;
  DECODER_PLUGIN_ITEM item;
  item.info = info;
  item.hModule = library;
  g_registry.insert(pos, item);
}

// The name must start with lower-case "avp" and end, after its last dot, in exactly "dylib":
// "avpX.dylib.bak" is refused.
bool IsPluginName(const char* name) {
  if (strncmp(name, "avp", 3) != 0) return false;
  const char* dot = strrchr(name, '.');
  return dot && strcmp(dot + 1, "dylib") == 0;
}

// Regular files only: opening a FIFO or device named like a plug-in would
// block or worse. Entries of unknown type (some file systems) are looked up.
bool IsRegularFile(const std::string& path, unsigned char type) {
  if (type == DT_REG) return true;
  // A symbolic link counts only if stat finds a regular file behind it; a broken link fails stat
  // and is skipped.
  if (type != DT_UNKNOWN && type != DT_LNK) return false;
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// A table that does not end within this many rows is taken as damaged.
constexpr int kMaxTableRows = 4096;

// Each row is copied with its name forced to end, and every row registered points at the same
// library handle; the table ends at its first zero FourCC.
void LoadPlugin(const std::string& path, const char* name) {
  Log(L" ");
  LogEx(L"Load Decoder Plugin [%ls]", Widen(name).c_str());
  void* library = dlopen(path.c_str(), RTLD_LAZY);
  if (!library) return;
  auto query = reinterpret_cast<PFN_QUERY_AVP_INFO_LIST>(dlsym(library, AVP_QUERY_INFO_LIST_NAME));
  if (!query) {
    Log(L"\t   !!! Without Decoder Plugin Info.");
    dlclose(library);
    return;
  }
  LogEx(L"\t   %%%%%%%% Decoder Plugin Info.");
  const DECODER_PLUGIN_INFO* table = query();
  for (int i = 0; table && i < kMaxTableRows && table[i].dwFourCC != 0; ++i) {
    DECODER_PLUGIN_INFO info = table[i];
    info.szName[127] = 0;
    Register(info, library);
    LogEx(L"\t   [%ls] [%ls]", info.szName, FourCCText(info.dwFourCC).c_str());
  }
  g_libraries.push_back(library);
}

// Registry rows are cleared before the libraries holding their functions are closed.
void UnloadAll() {
  g_registry.clear();
  for (void* library : g_libraries) dlclose(library);
  g_libraries.clear();
}

template <typename Parser, typename Info>
int Parse(Parser DECODER_PLUGIN_INFO::*parser, uint32_t fourcc, MEDIA_BLOCK* block,
          PARSE_CONTEXT* context, Info* info, int* bitrate, int* reserved) {
  // Takes the first row in priority order whose FourCC matches exactly (no case folding, unlike
  // AVDecoderInit) and that has the parser; the parser's own result is dropped, so 0 only says one
  // ran.
  for (const DECODER_PLUGIN_ITEM& item : g_registry) {
    if (item.info.dwFourCC != fourcc || !(item.info.*parser)) continue;
    if (block) block->dwFourCC = fourcc;
    (item.info.*parser)(block, context, info, bitrate, reserved);
    return 0;
  }
  return -1;
}

}  // namespace

int AVInitDecodeAdapter() {
  Log(L"----------------------AVInitDecodeAdapter----------------------");
  // Unloading first lets a repeated call rebuild the registry instead of adding to it; the result
  // is 1 even when the folder is missing.
  UnloadAll();
  char app[1024] = {0};
  GetAppPathA(app, sizeof(app));
  const std::string folder = std::string(app) + "/Decoders";
  DIR* dir = opendir(folder.c_str());
  if (!dir) return 1;
  // readdir order decides the registration order, and so which of two equal-priority rows comes
  // first.
  while (const dirent* entry = readdir(dir)) {
    if (!IsPluginName(entry->d_name)) continue;
    const std::string path = folder + "/" + entry->d_name;
    if (!IsRegularFile(path, entry->d_type)) continue;
    LoadPlugin(path, entry->d_name);
  }
  closedir(dir);
  Log(L" ");
  return 1;
}

void AVUninitDecodeAdapter() {
  Log(L"--------------------------------AVUninitDecodeAdapter------------------------------------");
  UnloadAll();
}

int AVDecoderGetCount() { return int(g_registry.size()); }

// The pointer stays valid only until the registry is changed by a reload or unload.
const DECODER_PLUGIN_ITEM* AVDecoderGetItem(int index) {
  if (index < 0 || size_t(index) >= g_registry.size()) return nullptr;
  return &g_registry[size_t(index)];
}

HAVDECODER AVDecoderInit(const StreamInfo* stream, const EXTRA_DATA* extra) {
  if (!stream) return nullptr;
  if (g_registry.empty()) {
    Log(L"ERROR: Deoder Manager Without Initialize.");
    return nullptr;
  }
  // Rows are tried in priority order; a row whose Init returns null passes the stream on to the
  // next match.
  const uint32_t wanted = UpperFourCC(stream->dwFourCC);
  bool refused = false;
  for (const DECODER_PLUGIN_ITEM& item : g_registry) {
    if (UpperFourCC(item.info.dwFourCC) != wanted || !item.info.Init) continue;
    void* object = item.info.Init(stream, extra);
    if (!object) {
      refused = true;
      continue;
    }
    auto* handle = new DecoderHandle{item.info, object};
    return handle;
  }
  // The not-found line is printed only when no row had the FourCC, not when every match refused
  // the stream.
  if (!refused) {
    char text[5] = {0};
    FourCCToString(stream->dwFourCC, text);
    LogEx(L" *** Have not found decoder [%ls]", FourCCText(stream->dwFourCC).c_str());
    PrintFixedOut(" *** Have not found decoder [%s]", text);
    FlushFixedOut();
  }
  return nullptr;
}

int AVDecoderPutData(HAVDECODER handle, const MEDIA_BLOCK* block) {
  auto* h = static_cast<DecoderHandle*>(handle);
  // -1 for a null handle or a row without PutData.
  if (!h || !h->info.PutData) return -1;
  return h->info.PutData(h->object, block);
}

MEDIA_FRAME* AVDecoderGetNextFrame(HAVDECODER handle) {
  auto* h = static_cast<DecoderHandle*>(handle);
  if (!h || !h->info.GetNextFrame) return nullptr;
  return h->info.GetNextFrame(h->object);
}

void AVDecoderReset(HAVDECODER handle) {
  auto* h = static_cast<DecoderHandle*>(handle);
  if (h && h->info.Reset) h->info.Reset(h->object);
}

void AVDecoderClose(HAVDECODER handle) {
  auto* h = static_cast<DecoderHandle*>(handle);
  if (!h) return;
  // The plug-in frees its object, then the handle's own copy is freed; a null handle does nothing.
  if (h->info.Close) h->info.Close(h->object);
  delete h;
}

int AVParseVideoInfo(uint32_t fourcc, MEDIA_BLOCK* block, PARSE_CONTEXT* context,
                     xVideoInfo* info, int* bitrate, int* reserved) {
  return Parse(&DECODER_PLUGIN_INFO::ParseVideoData, fourcc, block, context, info, bitrate,
               reserved);
}

int AVParseAudioInfo(uint32_t fourcc, MEDIA_BLOCK* block, PARSE_CONTEXT* context,
                     xAudioInfo* info, int* bitrate, int* reserved) {
  return Parse(&DECODER_PLUGIN_INFO::ParseAudioData, fourcc, block, context, info, bitrate,
               reserved);
}
