/*
 * Exposes the encoder host as flat C entry points. Registry setup and queries go straight to
 * PluginMgr's static tables, and each output file is a heap MediaFile handed out as an opaque
 * HMEDIAFILE. A caller creates a file, writes frames through the handle, then closes it; closing
 * both finishes and deletes the object, so the handle is dead afterwards.
 */
#include "EncoderHost.h"

#include <cstring>
#include <new>

#include "LogClient.h"
#include "MediaFile.h"
#include "PortTypes.h"
#include "PortUtils.h"

namespace {

// Turns a FourCC into a terminated four-character C string for the %s fields of the logs; the
// temporary lives until the LogEx call ends.
struct NarrowFourCC {
  explicit NarrowFourCC(uint32_t fourcc) {
    FourCCToString(fourcc, text);
    text[4] = 0;
  }
  char text[5] = {0};
};

}  // namespace

int EWInitPlugins() {
  Log(L"EWInitEncoders");
  return PluginMgr::InitPlugins();
}

void EWUninitPlugins() {
  PluginMgr::UninitPlugins();
  Log(L"EWUninitEncoders");
}

const FILEFORMAT_INFO* EWGetFileFormatInfos() { return PluginMgr::GetFileFormatInfos(); }

const FILEFORMAT_INFO* EWFindFileFormatPlugin(uint32_t fourcc) {
  if (fourcc == 0) return nullptr;
  // The walk stops at the first zero FourCC, and a null array gives null.
  for (const FILEFORMAT_INFO* info = PluginMgr::GetFileFormatInfos(); info && info->dwFourCC != 0; ++info)
    if (info->dwFourCC == fourcc) return info;
  return nullptr;
}

int EWGetEncoderInfo(uint32_t fourcc, ENCODER_ITEM* out) {
  // Searches the full records, so the copy keeps the plug-in's entry points, which the reduced
  // copies in the format infos lack.
  const ENCODER_ITEM* item = PluginMgr::FindEncoderInfo(PluginMgr::m_arEncoder, fourcc);
  if (!item || !out) return 0;
  *out = *item;
  return 1;
}

void EWDefaultEncodeParam(EncodeParam* p) {
  if (!p) return;
  // Fields not set below, such as the VBR flags, maximum bitrates and no-audio or no-video
  // switches, stay zero.
  memset(p, 0, sizeof(*p));
  p->video.dwFourCC = FourCC("XVID");
  p->video.dwInputFormat = FourCC("YV12");
  p->video.nBitCount = 12;
  p->video.nWidth = 320;
  p->video.nHeight = 240;
  p->video.dFrameRate = 24.0;
  p->video.nBitrate = 512000;
  p->video.nResizeMode = 1;
  p->audio.dwFourCC = FourCC("AAC ");
  p->audio.nSampleRate = 44100;
  p->audio.nChannels = 2;
  p->audio.nBitsPerSample = 16;
  p->audio.nBitrate = 128000;
  p->dwFileFormat = FourCC("MP4 ");
}

HMEDIAFILE EWCreateMediaFile(const wchar_t* path, const EncodeParam* p, const xVideoInfo* video,
                             const xAudioInfo* audio) {
  auto* file = new (std::nothrow) MediaFile();
  // A failed Create has already closed what it built. The object is deleted, but the settings are
  // still logged below.
  if (file && !file->Create(path, p, video, audio)) {
    delete file;
    file = nullptr;
  }
  if (p) {
    char name[2048] = {0};
    if (path) WtoUTF8(path, -1, name, sizeof(name), 0);
    LogEx(L"EWCreateMediaFile: [%s]\r\n\t\tFlie(%s), %sVideo[%s] (%dx%d) %ffps, %dbps %d %dbps rz:%d\t\t"
          L"                  %sAudio[%s] %dHz %dchannels, %dbps %d %dbps",
          name, NarrowFourCC(p->dwFileFormat).text, p->bNoVideo ? "No " : "",
          NarrowFourCC(p->video.dwFourCC).text, p->video.nWidth, p->video.nHeight, p->video.dFrameRate,
          p->video.nBitrate, p->video.bVBR, p->video.nMaxBitrate, p->video.nResizeMode,
          p->bNoAudio ? "No " : "", NarrowFourCC(p->audio.dwFourCC).text, p->audio.nSampleRate,
          p->audio.nChannels, p->audio.nBitrate, p->audio.bVBR, p->audio.nMaxBitrate);
  }
  if (video)
    LogEx(L"EWCreateMediaFile: Input Video Info: (%dx%d) %ffps, %f seconds, f[%d].", video->nWidth,
          video->nHeight, video->dFrameRate, video->dDuration, int(video->dwFlags));
  if (audio)
    LogEx(L"EWCreateMediaFile: Input Audio Info: %dHz %dchannels, %dBytes ps %dbit %.04f seconds, f[%d].",
          audio->nSampleRate, audio->nChannels, audio->nBytesPerSecond, audio->nBitsPerSample,
          audio->dDuration, int(audio->dwFlags));
  return file;
}

int EWWriteVideoFrame(HMEDIAFILE file, const MEDIA_FRAME* frame) {
  return file ? static_cast<MediaFile*>(file)->WriteVideoFrame(frame) : 0;
}

int EWWriteAudioData(HMEDIAFILE file, const MEDIA_FRAME* frame) {
  return file ? static_cast<MediaFile*>(file)->WriteAudioData(frame) : 0;
}

int EWCloseMediaFile(HMEDIAFILE file, ENC_PROGRESS_CALLBACK callback, void* user) {
  if (!file) return 0;
  auto* media = static_cast<MediaFile*>(file);
  // Close finishes the file; the destructor then calls Close again, which finds nothing open.
  const int result = media->Close(callback, user);
  delete media;
  return result;
}
