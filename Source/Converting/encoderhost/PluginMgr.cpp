/*
 * Keeps the process-wide registry of encoder plug-ins and runs the encoders and muxer of one
 * output file. InitPlugins, counted by a mutex-guarded counter, scans the Encs folder beside the
 * application once. It copies each plug-in's encoder and muxer tables into static vectors, keeps
 * those libraries loaded and builds the reduced public format list; UninitPlugins undoes all of it
 * when the count drops to zero. Each instance chooses a muxer and encoders in Create and passes
 * frames through an encoder, or straight to the muxer for inline codecs. Close drains the
 * encoders, hands their codec data to the muxer and finishes the file; muxer calls are serialised
 * by the instance mutex.
 */
#include "PluginMgr.h"

#include <dirent.h>
#include <dlfcn.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "AppPath.h"
#include "LogClient.h"
#include "PortUtils.h"
#include "SyncEvent.h"

// Handles of plug-ins that gave at least one record. They stay open because the copied records
// hold their entry points and codec lists.
std::vector<void*> PluginMgr::m_arModule;
// Full records in load order; lookups take the first record with a given FourCC.
std::vector<ENCODER_ITEM> PluginMgr::m_arEncoder;
std::vector<FILEFORMAT_ITEM> PluginMgr::m_arFileFormat;
// Reduced copies built by BuildFormatInfo: zero-terminated arrays from calloc, freed by
// UninitPlugins.
ENCODER_ITEM* PluginMgr::m_pEncInfo = nullptr;
FILEFORMAT_INFO* PluginMgr::m_pFileFormatInfo = nullptr;
// Counts nested InitPlugins calls; only the first call scans and only the last uninit frees.
SafeInt PluginMgr::m_InitRefCounter;

SafeInt::SafeInt() { pthread_mutex_init(&m_mutex, nullptr); }
SafeInt::~SafeInt() { pthread_mutex_destroy(&m_mutex); }

int SafeInt::Increment() {
  CSingleLock lock(&m_mutex);
  // The lock makes the change and the returned value one step, so exactly one caller sees 1.
  return ++m_nValue;
}

int SafeInt::Decrement() {
  CSingleLock lock(&m_mutex);
  return --m_nValue;
}

namespace {

// A table that does not end within this many rows is taken as damaged.
constexpr int kMaxTableRows = 1024;
// A drain that never reports its end is cut off after this many packets.
constexpr int kMaxDrainPackets = 1 << 20;

// Wide text of a FourCC for %ls; the temporary lives to the end of the full expression that logs
// it.
#define FCC(x) FourCCTextW(x).text

std::wstring Widen(const char* text) {
  wchar_t out[1024];
  if (!text) return std::wstring();
  // When conversion reports a nonzero result but leaves nothing, "?" is logged instead of an empty
  // text.
  if (UTF8toW(text, -1, out, 1024, 0) != 0 && out[0] == 0) return L"?";
  return out;
}

bool IsPluginName(const char* name) {
  const char* dot = strrchr(name, '.');
  // Accepts names that start with enp and whose last extension is .dylib: enpx.dylib passes,
  // enpx.dylib.bak does not.
  return dot && strcmp(dot, ".dylib") == 0 && strncmp(name, "enp", 3) == 0;
}

// Opening a FIFO or a device named like a plug-in would block or worse.
bool IsRegularEntry(const std::string& path, unsigned char type) {
  // DT_REG is accepted directly. An unknown type or a link is checked with stat, which follows the
  // link; every other type is refused.
  if (type == DT_REG) return true;
  if (type != DT_UNKNOWN && type != DT_LNK) return false;
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

void LogLoaderError() {
  // dlerror returns the loader's last message and clears it; it is null when nothing failed.
  const char* error = dlerror();
  if (error) LogEx(L"%ls", Widen(error).c_str());
}

void LoadPlugin(const std::string& path) {
  void* library = dlopen(path.c_str(), RTLD_LAZY);
  if (!library) {
    LogEx(L"***Failed to Load file:[%s].", path.c_str());
    LogLoaderError();
    return;
  }
  size_t added = 0;
  auto getEncoders = reinterpret_cast<PFN_ENP_GET_ENCODERS>(dlsym(library, ENP_GET_ENCODERS_NAME));
  // Records are copied by value, but their entry points and codec lists still point into the
  // library.
  if (const ENCODER_ITEM* table = getEncoders ? getEncoders() : nullptr) {
    for (int i = 0; i < kMaxTableRows && table[i].dwFourCC != 0; ++i, ++added) {
      PluginMgr::m_arEncoder.push_back(table[i]);
      LogEx(L"Found Encoder [%ls] in [%s].", FCC(table[i].dwFourCC), path.c_str());
    }
  }
  auto getMuxers = reinterpret_cast<PFN_ENP_GET_FILE_MUXERS>(dlsym(library, ENP_GET_FILE_MUXERS_NAME));
  if (const FILEFORMAT_ITEM* table = getMuxers ? getMuxers() : nullptr) {
    for (int i = 0; i < kMaxTableRows && table[i].dwFourCC != 0; ++i, ++added) {
      PluginMgr::m_arFileFormat.push_back(table[i]);
      LogEx(L"Found Muxer[%ls] in [%s].", FCC(table[i].dwFourCC), path.c_str());
    }
  }
  // A library that gave no records is unloaded, since nothing copied refers into it.
  if (added == 0) {
    LogLoaderError();
    dlclose(library);
    LogEx(L"***Without Muxer & Encoder Info in [%s]", path.c_str());
    return;
  }
  PluginMgr::m_arModule.push_back(library);
}

template <typename Item>
void CopyNames(Item& to, const ENCODER_ITEM& from) {
  to.dwFourCC = from.dwFourCC;
  memcpy(to.szName, from.szName, sizeof(to.szName));
  memcpy(to.szDescription, from.szDescription, sizeof(to.szDescription));
  // Names are cut at 63 characters even when the plug-in did not terminate them.
  to.szName[63] = 0;
  to.szDescription[63] = 0;
}

// Pointers to the reduced copies of the listed codecs that are loaded.
std::vector<ENCODER_ITEM*> LoadedCodecs(const ENCODER_MODE* modes) {
  std::vector<ENCODER_ITEM*> out;
  // For each codec the muxer lists, takes the first reduced copy with that FourCC and leaves out
  // codecs with no loaded encoder. It needs m_pEncInfo to be built first.
  for (int i = 0; modes && i < kMaxTableRows && modes[i].dwFourCC != 0; ++i) {
    for (ENCODER_ITEM* info = PluginMgr::m_pEncInfo; info && info->dwFourCC != 0; ++info) {
      if (info->dwFourCC == modes[i].dwFourCC) {
        out.push_back(info);
        break;
      }
    }
  }
  return out;
}

ENCODER_ITEM** CopyPointers(const std::vector<ENCODER_ITEM*>& list) {
  // Returns null for an empty list, and also when calloc fails.
  if (list.empty()) return nullptr;
  auto** out = static_cast<ENCODER_ITEM**>(calloc(list.size(), sizeof(ENCODER_ITEM*)));
  if (out) memcpy(out, list.data(), list.size() * sizeof(ENCODER_ITEM*));
  return out;
}

void BuildFormatInfo() {
  const size_t n = PluginMgr::m_arEncoder.size();
  if (n > 0) {
    // n+1 zeroed rows, so the last row stays 0 and ends the array. Only the FourCC and names are
    // filled; the entry points stay null.
    PluginMgr::m_pEncInfo = static_cast<ENCODER_ITEM*>(calloc(n + 1, sizeof(ENCODER_ITEM)));
    for (size_t i = 0; PluginMgr::m_pEncInfo && i < n; ++i)
      CopyNames(PluginMgr::m_pEncInfo[i], PluginMgr::m_arEncoder[i]);
  }
  if (PluginMgr::m_arFileFormat.empty()) return;
  // One spare zeroed row ends the array. Formats skipped below leave more zero rows at the end,
  // since slots are filled in order.
  auto* infos = static_cast<FILEFORMAT_INFO*>(
      calloc(PluginMgr::m_arFileFormat.size() + 1, sizeof(FILEFORMAT_INFO)));
  if (!infos) return;
  size_t slot = 0;
  for (const FILEFORMAT_ITEM& format : PluginMgr::m_arFileFormat) {
    const std::vector<ENCODER_ITEM*> audio = LoadedCodecs(format.pAudioCodecs);
    const std::vector<ENCODER_ITEM*> video = LoadedCodecs(format.pVideoCodecs);
    // A muxer whose listed codecs have no loaded encoder is left out of the public list.
    if (audio.empty() && video.empty()) continue;
    FILEFORMAT_INFO& info = infos[slot++];
    info.dwFourCC = format.dwFourCC;
    memcpy(info.szExtension, format.szExtension, sizeof(info.szExtension));
    memcpy(info.szName, format.szName, sizeof(info.szName));
    memcpy(info.szDescription, format.szDescription, sizeof(info.szDescription));
    info.szExtension[9] = 0;
    info.szName[63] = 0;
    info.szDescription[127] = 0;
    info.nAudioEncoders = int32_t(audio.size());
    info.nVideoEncoders = int32_t(video.size());
    // These arrays point into m_pEncInfo, so they are freed together with it.
    info.ppAudioEncoders = CopyPointers(audio);
    info.ppVideoEncoders = CopyPointers(video);
  }
  PluginMgr::m_pFileFormatInfo = infos;
}

}  // namespace

int PluginMgr::InitPlugins() {
  // Nested calls only count. A failed first call (no folder) still counts, so it also needs an
  // uninit.
  if (m_InitRefCounter.Increment() > 1) return 1;
  char app[1024] = {0};
  GetAppPathA(app, sizeof(app));
  const std::string folder = std::string(app) + "/Encs/";
  DIR* dir = opendir(folder.c_str());
  if (!dir) {
    LogEx(L"EWPM::InitPlugins() failed to open the encoder dir[%s]\r\n", folder.c_str());
    return 0;
  }
  // readdir order is not defined, so which plug-in comes first for a FourCC given twice depends on
  // the file system.
  while (const dirent* entry = readdir(dir)) {
    if (!IsPluginName(entry->d_name)) continue;
    const std::string path = folder + entry->d_name;
    if (!IsRegularEntry(path, entry->d_type)) continue;
    LoadPlugin(path);
  }
  closedir(dir);
  // Built only after every plug-in is loaded, so LoadedCodecs sees all encoders.
  BuildFormatInfo();
  Log(L"End of EWPM::InitPlugins()");
  return 1;
}

void PluginMgr::UninitPlugins() {
  // Only the call that brings the count down to zero unloads.
  if (m_InitRefCounter.Decrement() >= 1) return;
  for (void* library : m_arModule) dlclose(library);
  m_arModule.clear();
  m_arEncoder.clear();
  m_arFileFormat.clear();
  if (m_pFileFormatInfo) {
    // Filled rows come first, so stopping at the first zero row frees every pointer array.
    for (FILEFORMAT_INFO* info = m_pFileFormatInfo; info->dwFourCC != 0; ++info) {
      free(info->ppAudioEncoders);
      free(info->ppVideoEncoders);
    }
    free(m_pFileFormatInfo);
    m_pFileFormatInfo = nullptr;
  }
  free(m_pEncInfo);
  m_pEncInfo = nullptr;
}

// Returns a pointer into the static vector, valid until UninitPlugins clears it.
const FILEFORMAT_ITEM* PluginMgr::FindFileFormat(const std::vector<FILEFORMAT_ITEM>& list, uint32_t fourcc) {
  for (const FILEFORMAT_ITEM& item : list)
    if (item.dwFourCC == fourcc) return &item;
  return nullptr;
}

const ENCODER_ITEM* PluginMgr::FindEncoderInfo(const std::vector<ENCODER_ITEM>& list, uint32_t fourcc) {
  for (const ENCODER_ITEM& item : list)
    if (item.dwFourCC == fourcc) return &item;
  return nullptr;
}

// Gives the inline flag of the first listed entry; 0 when the codec is not listed or the list is
// null.
int PluginMgr::IsInlineEnc(const ENCODER_MODE* modes, uint32_t fourcc) {
  for (int i = 0; modes && i < kMaxTableRows && modes[i].dwFourCC != 0; ++i)
    if (modes[i].dwFourCC == fourcc) return modes[i].bInline;
  return 0;
}

PluginMgr::PluginMgr() { pthread_mutex_init(&m_mutex, nullptr); }

// An instance destroyed with an open file still finishes it, without progress reports.
PluginMgr::~PluginMgr() {
  Close(nullptr, nullptr);
  pthread_mutex_destroy(&m_mutex);
}

void PluginMgr::DestroyEncoders() {
  // Only the handles are cleared here; Close resets the record pointers.
  if (m_hVideoEncoder && m_pVideoEncoder) m_pVideoEncoder->DestroyEncoder(m_hVideoEncoder);
  if (m_hAudioEncoder && m_pAudioEncoder) m_pAudioEncoder->DestroyEncoder(m_hAudioEncoder);
  m_hVideoEncoder = nullptr;
  m_hAudioEncoder = nullptr;
}

int PluginMgr::Create(const wchar_t* path, EncodeParam* p) {
  if (!path || !p || p->dwFileFormat == 0) return 0;
  LogEx(L"EWPM::Create [%ls]\tFile[%ls] Video[%ls] Audio[%ls].", path, FCC(p->dwFileFormat),
        FCC(p->video.dwFourCC), FCC(p->audio.dwFourCC));
  // Any earlier file of this instance is finished first.
  Close(nullptr, nullptr);

  const FILEFORMAT_ITEM* format = FindFileFormat(m_arFileFormat, p->dwFileFormat);
  if (!format) {
    LogEx(L"Without [%ls] Format Plugin.", FCC(p->dwFileFormat));
    return 0;
  }
  // A muxer with no codec list for a kind turns that kind off. p is changed, so the caller sees
  // it.
  if (!format->pAudioCodecs) {
    LogEx(L"Without audio encoder in muxer [%ls]", FCC(p->dwFileFormat));
    p->bNoAudio = 1;
  }
  if (!format->pVideoCodecs) {
    LogEx(L"Without video encoder in muxer[%ls]", FCC(p->dwFileFormat));
    p->bNoVideo = 1;
  }
  m_pFileFormat = format;

  // Any failure undoes what was made so far. No muxer exists yet at these points, so Close only
  // clears the members.
  auto fail = [this](const wchar_t* message) {
    Log(message);
    DestroyEncoders();
    Close(nullptr, nullptr);
    return 0;
  };
  wchar_t message[512];

  // Audio is revised first so that the video revision can fit the video
  // rate beside the audio rate the file will really carry.
  const ENCODER_ITEM* audio = p->bNoAudio ? nullptr : FindEncoderInfo(m_arEncoder, p->audio.dwFourCC);
  // An audio record of another type is not revised here; the type check further down rejects it.
  if (audio && audio->nType == ENCODER_TYPE_AUDIO && audio->ReviseAudioParam) {
    if (!audio->ReviseAudioParam(&p->audio)) {
      swprintf(message, 512, L"Can't revise the audio param[%dHz, %dChannels, %dbps, %dbits].",
               p->audio.nSampleRate, p->audio.nChannels, p->audio.nBitrate, p->audio.nBitsPerSample);
      return fail(message);
    }
  }

  if (!p->bNoVideo) {
    const ENCODER_ITEM* video = FindEncoderInfo(m_arEncoder, p->video.dwFourCC);
    if (!video) {
      swprintf(message, 512, L"Without [%ls] video encoder.", FCC(p->video.dwFourCC));
      return fail(message);
    }
    if (video->nType != ENCODER_TYPE_VIDEO) {
      swprintf(message, 512, L"The [%ls] encoder is not video type.", FCC(p->video.dwFourCC));
      return fail(message);
    }
    if (video->ReviseVideoParam && !video->ReviseVideoParam(p)) {
      swprintf(message, 512, L"Can't revise the video param[%dx%d, %dbps].", p->video.nWidth,
               p->video.nHeight, p->video.nBitrate);
      return fail(message);
    }
    m_pVideoEncoder = video;
    // Inline means the muxer takes raw frames, so no encoder instance is made.
    m_bVideoInline = IsInlineEnc(format->pVideoCodecs, p->video.dwFourCC);
    if (!m_bVideoInline) {
      m_hVideoEncoder = video->CreateEncoder(p->video.dwFourCC, p);
      if (!m_hVideoEncoder) return fail(L"Create video encoder failed.");
    }
  }

  if (!p->bNoAudio) {
    if (!audio) {
      swprintf(message, 512, L"Without [%ls] Audio Encoder Plugin.", FCC(p->audio.dwFourCC));
      return fail(message);
    }
    if (audio->nType != ENCODER_TYPE_AUDIO) {
      swprintf(message, 512, L"The [%ls] encoder is not audio type.", FCC(p->audio.dwFourCC));
      return fail(message);
    }
    m_pAudioEncoder = audio;
    m_bAudioInline = IsInlineEnc(format->pAudioCodecs, p->audio.dwFourCC);
    if (!m_bAudioInline) {
      m_hAudioEncoder = audio->CreateEncoder(p->audio.dwFourCC, p);
      if (!m_hAudioEncoder) return fail(L"Create audio encoder failed.");
    }
  }

  m_hMuxer = format->CreateMediaFile(path, p);
  if (!m_hMuxer) {
    swprintf(message, 512, L"Failed to create the file [%ls].", path);
    return fail(message);
  }
  // The muxer keeps timing when its format says so, or when the file has an audio encoder record
  // but no video one.
  m_bKeepTiming = (format->dwFlags & FILEFORMAT_KEEP_TIMING) || (m_pAudioEncoder && !m_pVideoEncoder);
  return 1;
}

int PluginMgr::WriteVideoFrame(const MEDIA_FRAME* frame) {
  if (!frame || !m_hMuxer || !m_pFileFormat || !m_pFileFormat->WriteVideoPacket) return 0;
  // Inline frames reach the muxer unchanged.
  if (m_bVideoInline) {
    CSingleLock lock(&m_mutex);
    return m_pFileFormat->WriteVideoPacket(m_hMuxer, frame);
  }
  if (!m_hVideoEncoder) return 0;
  MEDIA_FRAME* out = nullptr;
  // Encoding runs outside the lock, so only the muxer calls exclude each other.
  m_pVideoEncoder->Encode(m_hVideoEncoder, frame, &out, nullptr);
  CSingleLock lock(&m_mutex);
  return m_pFileFormat->WriteVideoPacket(m_hMuxer, out);
}

int PluginMgr::WriteAudioData(const MEDIA_FRAME* frame) {
  if (!frame || frame->audio.nDataSize <= 0 || !m_hMuxer || !m_pFileFormat || !m_pFileFormat->WriteAudioPacket)
    return 0;
  if (m_bAudioInline) {
    CSingleLock lock(&m_mutex);
    return m_pFileFormat->WriteAudioPacket(m_hMuxer, frame, nullptr);
  }
  if (!m_hAudioEncoder) return 0;
  MEDIA_FRAME* out = nullptr;
  int* aux = nullptr;
  m_pAudioEncoder->Encode(m_hAudioEncoder, frame, &out, &aux);
  CSingleLock lock(&m_mutex);
  // aux is whatever the encoder returned with the packet, passed to the muxer unchanged.
  return m_pFileFormat->WriteAudioPacket(m_hMuxer, out, aux);
}

// What an encoder still holds goes to the muxer, one packet per call.
void PluginMgr::Drain(bool video) {
  // Inline streams have no encoder handle, so they have nothing to drain.
  void* encoder = video ? m_hVideoEncoder : m_hAudioEncoder;
  const ENCODER_ITEM* item = video ? m_pVideoEncoder : m_pAudioEncoder;
  const bool muxerTakes = video ? m_pFileFormat->WriteVideoPacket != nullptr : m_pFileFormat->WriteAudioPacket != nullptr;
  if (!encoder || !muxerTakes) return;
  for (int i = 0; i < kMaxDrainPackets; ++i) {
    MEDIA_FRAME* out = nullptr;
    int* aux = nullptr;
    // A null input asks for one held packet. A result ≤ 0 or no packet ends the drain.
    if (item->Encode(encoder, nullptr, &out, video ? nullptr : &aux) <= 0 || !out) break;
    CSingleLock lock(&m_mutex);
    if (video)
      m_pFileFormat->WriteVideoPacket(m_hMuxer, out);
    else
      m_pFileFormat->WriteAudioPacket(m_hMuxer, out, aux);
  }
}

int PluginMgr::Close(ENC_PROGRESS_CALLBACK callback, void* user) {
  int result = 0;
  if (m_hMuxer && m_pFileFormat) {
    // The encoders' tail goes in before the muxer finishes the file.
    Drain(true);
    Drain(false);
    // Codec data is taken after the drain and passed to the muxer before it finishes the file.
    if (m_hAudioEncoder && m_pAudioEncoder->GetVosData) {
      uint8_t* data = nullptr;
      int size = 0;
      m_pAudioEncoder->GetVosData(m_hAudioEncoder, &data, &size);
      if (m_pFileFormat->SetAudioVosData) m_pFileFormat->SetAudioVosData(m_hMuxer, data, size);
    }
    if (m_hVideoEncoder && m_pVideoEncoder->GetVideoVosData) {
      uint32_t v[4] = {0, 0, 0, 0};
      m_pVideoEncoder->GetVideoVosData(m_hVideoEncoder, &v[0], &v[1], &v[2], &v[3]);
      if (m_pFileFormat->SetVideoVosData) m_pFileFormat->SetVideoVosData(m_hMuxer, v[0], v[1], v[2], v[3]);
    }
    CSingleLock lock(&m_mutex);
    // Any nonzero finish counts as 1.
    result = m_pFileFormat->CloseMediaFile(m_hMuxer, callback, user) ? 1 : 0;
  }
  // The reset runs whether or not a file was open, so Close can be repeated; a second call returns
  // 0.
  DestroyEncoders();
  m_hMuxer = nullptr;
  m_pFileFormat = nullptr;
  m_pVideoEncoder = nullptr;
  m_pAudioEncoder = nullptr;
  m_bAudioInline = 0;
  m_bVideoInline = 0;
  m_bKeepTiming = 0;
  return result;
}
