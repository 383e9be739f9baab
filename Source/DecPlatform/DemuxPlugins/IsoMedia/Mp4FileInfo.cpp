// Fixed names: the file-mode names and descriptions and the codec names are
// the system's own, misspellings included.
#include "Mp4FileInfo.h"

#include <cstring>
#include <cwchar>

#include "IsoCodecTags.h"
#include "Mp4Demux.h"
#include "PortTypes.h"
#include "PortUtils.h"

namespace {

// Indexed directly by MP4_FILE_MODE. Record 0 is the empty record that unknown modes fall back to.
// Only the first six of the twelve records are written out; the rest are zero-filled, so their
// FourCC is 0 and their strings are empty.
const Mp4FileModeInfo kModes[12] = {
    {0, L"", L"", L""},
    {FourCC("mp41"), L"QuickTime mp4 format", L"QuickTime/MPEG4/iPod", L".mp4;.m4a;.m4v"},
    {FourCC("mov "), L"QuickTime mov format", L"QuickTime mov", L".mov"},
    {FourCC("3gp "), L"3gp format", L"3rd Generation Partnership Project", L".3gp"},
    {FourCC("psp "), L"psp mp4 format", L"PSP/MPEG4", L".mp4"},
    {FourCC("3gp2"), L"3g2 format", L"3rd Generation Partnership Project 2", L".3g2"},
};

// A non-positive scale gives 0 seconds rather than a division by zero or a negative scale; a zero
// track or movie timescale therefore reads as zero duration.
double Seconds(int64_t units, int64_t scale) { return scale > 0 ? double(units) / double(scale) : 0; }

int32_t ClampI32(double v) {
  // NaN is caught by v != v and, like 0 and negatives, gives 0; values at or above INT32_MAX
  // saturate, e.g. 3e9 gives INT32_MAX.
  return v >= double(INT32_MAX) ? INT32_MAX : v <= 0 || v != v ? 0 : int32_t(v);
}

// The compressor name from the visual sample entry is used when it decodes to something non-empty;
// otherwise the name comes from the codec table for the stored FourCC. The description is always a
// copy of the chosen name.
void SetNames(StreamInfo* stream, const Mp4Context::TRACK& t) {
  stream->szCodecName[0] = 0;
  char name[32];
  // Copied to a local buffer so a terminator can be forced at byte 31 without relying on the
  // track's own field being terminated.
  memcpy(name, t.szCompressor, sizeof name);
  name[31] = 0;
  if (name[0]) UTF8toW(name, -1, stream->szCodecName, 128, 0);
  if (!stream->szCodecName[0]) {
    // wcsncpy leaves no terminator when the table name is 127 characters or longer, hence the
    // explicit one on the next line.
    wcsncpy(stream->szCodecName, Mp4CodecName(t.dwFourCC, t.IsVideo()), 127);
    stream->szCodecName[127] = 0;
  }
  wcscpy(stream->szCodecDesc, stream->szCodecName);
}

}  // namespace

// Modes 0 to 11 map one-to-one onto kModes; negative or larger values give null.
const Mp4FileModeInfo* GetFileModeInfo(MP4_FILE_MODE mode) {
  return mode >= 0 && mode < 12 ? &kModes[mode] : nullptr;
}

// Tests every byte offset for the four bytes "Qcel". Fewer than four bytes, or null data, gives 0.
// With length 4, only offset 0 is tried.
int bSearchQCEL(const unsigned char* data, int length) {
  if (!data || length <= 3) return 0;
  for (int i = 0; i + 4 <= length; ++i)
    if (memcmp(data + i, "Qcel", 4) == 0) return 1;
  return 0;
}

// Runs only the box walk (Init), not ReadyToDemux, so sample tables are read but no track is
// positioned. The demuxer is local, so every value is copied into the info record before
// returning.
MEDIA_FILE_INFO* Mp4GetFileInfo(const STREAM_READER& reader) {
  Mp4Demux demux;
  if (!demux.Init(reader, 0)) return nullptr;
  const Mp4Context& ctx = *demux.GetContext();
  MEDIA_FILE_INFO* info = AVInfoCreate();
  if (!info) return nullptr;
  const Mp4FileModeInfo* mode = GetFileModeInfo(ctx.nFileMode);
  // A mode outside the table is described with the empty record, so the format FourCC becomes 0.
  if (!mode) mode = &kModes[0];
  info->dwFourCC = mode->dwFourCC;
  wcsncpy(info->szFormatName, mode->szName, 63);
  wcsncpy(info->szFormatDesc, mode->szDescription, 127);
  info->dDuration = Seconds(ctx.llDuration, ctx.nTimescale);
  // Bitrate is file bytes times 8 over duration in seconds, rounded by adding 0.5. For example,
  // 1,000,000 bytes over 8 s gives 1,000,000. It is left unset when the reader has no length
  // function or the movie duration is 0.
  const int64_t length = ReaderView(reader).Length();
  if (reader.GetLength && info->dDuration > 0)
    info->nBitrate = ClampI32(double(length) * 8 / info->dDuration + 0.5);
  ProgramInfo* program = AVInfoAddProgram(info, 1, 0);
  // Without a program, the record still carries the file-level format, duration and bitrate.
  if (!program) return info;
  program->dDuration = info->dDuration;
  program->nBitrate = info->nBitrate;
  for (const auto& track : ctx.arTracks) {
    const Mp4Context::TRACK& t = *track;
    const uint32_t id = uint32_t(t.nTrackID);
    if (t.IsVideo()) {
      StreamInfo* s = AVInfoAddStream(program, AV_STREAM_TYPE_VIDEO, id, Mp4OutputFourCC(t.dwFourCC, true));
      // A failed add ends the whole track loop, but the info built so far is still returned.
      if (!s) break;
      s->dDuration = Seconds(t.llDuration, t.nTimescale);
      s->nBitrate = t.nBitrate;
      s->videoInfo.nWidth = t.nWidth;
      s->videoInfo.nHeight = t.nHeight;
      // Without time-to-sample entries there is no frame rate.
      s->videoInfo.dFrameRate = t.nRateDen ? double(t.nRateNum) / t.nRateDen : 0;
      // Derived from frame count and rate rather than from the track's timescale. For example, 4
      // frames at 24 per second gives about 0.167 s. A zero rate gives 0.
      s->videoInfo.dDuration = s->videoInfo.dFrameRate > 0 ? t.nFrameCount / s->videoInfo.dFrameRate : 0;
      s->llStartTime = 0;
      s->llStartOffset = 0;
      SetNames(s, t);
    } else if (t.IsSound()) {
      const uint32_t fourcc = Mp4OutputFourCC(t.dwFourCC, false);
      StreamInfo* s = AVInfoAddStream(program, AV_STREAM_TYPE_AUDIO, id, fourcc);
      if (!s) break;
      const double duration = Seconds(t.llDuration, t.nTimescale);
      // A sound track whose duration is 0, including one whose timescale is 0, is added and then
      // erased. It is not counted and does not become the program's audio ID.
      if (duration == 0) {
        AVInfoEraseStream(program, AV_STREAM_TYPE_AUDIO, id);
        continue;
      }
      s->dDuration = duration;
      s->nBitrate = t.nBitrate;
      s->audioInfo.dDuration = duration;
      s->audioInfo.nSampleRate = t.nSampleRate;
      s->audioInfo.nChannels = t.nChannels;
      // The reported depth is always 16, whatever the track's own bits per sample.
      s->audioInfo.nBitsPerSample = 16;
      // Byte rate follows from that fixed depth: for example, 48000 Hz stereo gives 48000 × 2 × 2
      // = 192000.
      s->audioInfo.nBytesPerSecond = ClampI32(double(t.nSampleRate) * t.nChannels * 16 / 8);
      s->llStartTime = 0;
      s->llStartOffset = 0;
      // Each kept sound track overwrites this, so the last one in the context's track order wins.
      program->dwAudioID = id;
      SetNames(s, t);
      // An AAC-labelled stream whose decoder configuration contains "Qcel" is relabelled as QCELP
      // and reported as mono. The configuration must be longer than 3 bytes, and its length is
      // capped to int for the search.
      const std::vector<uint8_t>& extra = t.pExtra[0];
      if (fourcc == FourCC("AAC ") && extra.size() > 3 &&
          bSearchQCEL(extra.data(), int(std::min<size_t>(extra.size(), INT32_MAX)))) {
        s->dwFourCC = FourCC("CELP");
        wcscpy(s->szCodecName, L"QCELP AUDIO");
        wcscpy(s->szCodecDesc, L"QCELP AUDIO");
        s->audioInfo.nChannels = 1;
      }
    }
  }
  return info;
}
