// The tables of enpVideoMpeg: MPEG video and layer II encoders, elementary
// writers and the MPEG program and system stream muxers.
extern "C" {
#include <libavutil/log.h>
}

#include <cstring>
#include <mutex>

#include "Export.h"
#include "LogClient.h"
#include "MpegPlugin.h"
#include "PortTypes.h"

namespace {

// Installed as the libav log callback; any level numerically above AV_LOG_WARNING is less severe
// and is dropped, so only warnings, errors and worse reach LogEx.
void LogAvMessage(void* object, int level, const char* format, va_list args) {
  if (level > AV_LOG_WARNING) return;
  char line[1024];
  // prefix is a local that starts at 1 on every call, so each message is formatted with its
  // context prefix and never continues a previous line.
  int prefix = 1;
  // The formatted text is cut to fit the 1024-byte buffer, so one long libav message becomes at
  // most 1023 characters.
  av_log_format_line2(object, level, format, args, line, sizeof(line), &prefix);
  size_t n = strlen(line);
  while (n > 0 && (line[n - 1] == '\n' || line[n - 1] == '\r')) line[--n] = 0;
  // A message that is nothing but line breaks is empty after the trim and is not logged.
  if (n > 0) LogEx(L"%s", line);
}

// Each mode list ends with a {0, 0} entry; the muxer table below names these as the audio or video
// streams a container accepts.
constexpr ENCODER_MODE kMpvVideo[] = {{FourCC("MP1V"), 0}, {FourCC("MP2V"), 0}, {0, 0}};
constexpr ENCODER_MODE kH264Video[] = {{FourCC("H264"), 0}, {FourCC("h264"), 0}, {0, 0}};
constexpr ENCODER_MODE kMpg1Audio[] = {{FourCC("MP2A"), 0}, {0, 0}};
constexpr ENCODER_MODE kMpg1Video[] = {{FourCC("MP1V"), 0}, {0, 0}};
constexpr ENCODER_MODE kMpg2Audio[] = {{FourCC("MP2A"), 0}, {FourCC("AC3 "), 0}, {0, 0}};
constexpr ENCODER_MODE kMpg2Video[] = {{FourCC("MP2V"), 0}, {0, 0}};

// Both video entries share CreateEncoder, which chooses MPEG-1 only when the FourCC is MP1V; the
// all-zero last entry ends the table.
const ENCODER_ITEM kEncoders[] = {
    {FourCC("MP2V"), L"MPEG-2 Video", L"MPEG-2 Video(", {}, ENCODER_TYPE_VIDEO, CreateEncoder, Encode,
     DestroyEncoder, nullptr, nullptr, nullptr, MpegReviseVideoParam},
    {FourCC("MP1V"), L"MPEG-1 Video", L"MPEG-1 Video", {}, ENCODER_TYPE_VIDEO, CreateEncoder, Encode,
     DestroyEncoder, nullptr, nullptr, nullptr, MpegReviseVideoParam},
    {FourCC("MP2A"), L"MPEG-2 Audio", L"MPEG-2 Audio", {}, ENCODER_TYPE_AUDIO, Mp2ACreateEncoder, Mp2AEncode,
     Mp2ADestroyEncoder, Mp2AGetVosData, nullptr, Mp2AReviseAudioParam, nullptr},
    {0, {}, {}, {}, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
};

// The lowercase mpg2 entry uses the MPGCreateMediaFile set of functions, while MPG1 and MPG2 share
// the ...2 set; only the two elementary-stream writers set FILEFORMAT_KEEP_TIMING.
const FILEFORMAT_ITEM kMuxers[] = {
    {FourCC("MPV "), L".mpv", L"MPEG Video", L"MPEG Video File(C)", nullptr, kMpvVideo, CreateMediaFile,
     nullptr, WriteVideoPacket, CloseMediaFile, nullptr, nullptr, FILEFORMAT_KEEP_TIMING},
    {FourCC("H264"), L".264", L"H.264 Video", L"H.264(AVC) Video File(C)", nullptr, kH264Video,
     CreateMediaFile, nullptr, WriteVideoPacket, CloseMediaFile, nullptr, nullptr, FILEFORMAT_KEEP_TIMING},
    {FourCC("MPG1"), L".mpg", L"MPG1", L"MPEG-1 System File(C)", kMpg1Audio, kMpg1Video, MPGCreateMediaFile2,
     MPGWriteAudioPacket2, MPGWriteVideoPacket2, MPGCloseMediaFile2, nullptr, nullptr, 0},
    {FourCC("mpg2"), L".mpg", L"MPG2", L"MPEG-2 Program File(C Realtime Muxing)", kMpg2Audio, kMpg2Video,
     MPGCreateMediaFile, MPGWriteAudioPacket, MPGWriteVideoPacket, MPGCloseMediaFile, nullptr, nullptr, 0},
    {FourCC("MPG2"), L".mpg", L"MPG2", L"MPEG-2 Program File(C)", kMpg2Audio, kMpg2Video, MPGCreateMediaFile2,
     MPGWriteAudioPacket2, MPGWriteVideoPacket2, MPGCloseMediaFile2, nullptr, nullptr, 0},
    {0, {}, {}, {}, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0},
};

}  // namespace

// std::call_once installs the callback exactly once per process, even when both entry points are
// called at the same time from different threads.
void RouteAvLog() {
  static std::once_flag once;
  std::call_once(once, [] { av_log_set_callback(LogAvMessage); });
}

MV_CAPI const ENCODER_ITEM* ENPGetEncoders() {
  RouteAvLog();
  return kEncoders;
}

MV_CAPI const FILEFORMAT_ITEM* ENPGetFileMuxers() {
  RouteAvLog();
  return kMuxers;
}
