// Fixed names: the codec names and descriptions of the tables below are the
// system's own, spelling included (the double blanks too).
#include "AviFileInfo.h"

#include <cmath>
#include <cstdio>
#include <cwchar>
#include <vector>

#include "AviReader.h"
#include "PortTypes.h"

namespace {

struct CodecNames {
  const char* fcc;
  const wchar_t* name;
  const wchar_t* desc;
};

constexpr CodecNames kVideoNames[] = {
    {"H263", L"H263 Video", L"H263 Video Stream"},   {"H264", L"H264 Video", L"H264 Video Stream"},
    {"DX50", L"DX50 Video", L"DX50 Video Stream"},   {"DIVX", L"DIVX Video", L"DIVX Video Stream"},
    {"DIV3", L"DIV3 Video", L"DIV3 Video Stream"},   {"DIV4", L"DIV4 Video", L"DIV4 Video Stream"},
    {"MPG4", L"MPG4 Video", L"MPG4 Video Stream"},   {"MP42", L"MP42 Video", L"MP42 Video Stream"},
    {"MP43", L"MP43 Video", L"MP43 Video Stream"},   {"VP31", L"VP31 Video", L"VP31 Video Stream"},
    {"VP60", L"VP60 Video", L"VP60 Video Stream"},   {"XVID", L"XVID Video", L"XVID Video Stream"},
    {"BLZ0", L"BLZ0 Video", L"BLZO Video Stream"},   {"3IV2", L"3IV2 Video", L"3IV2 Video Stream"},
    {"3IVX", L"3IVX Video", L"3IVX Video Stream"},   {"WMV3", L"WMV3 Video", L"WMV3 Video Stream"},
    {"M4S2", L"MPEG4 Video", L"MPEG4 Video Stream"}, {"DIVF", L"MPEG4 Video", L"MPEG4 V3 Video Stream"},
};

struct AudioNames {
  uint16_t tag;
  const char* fcc;
  const wchar_t* name;
  const wchar_t* desc;
};

constexpr AudioNames kAudioNames[] = {
    {0x0002, "PMMS", L"ADPCM_MS Audio", L"ADPCM_MS Audio Stream"},
    {0x0006, "PCMA", L"PCM ALAW Audio", L"PCM ALAW Stream"},
    {0x0007, "PCMM", L"PCM MULAW Audio", L"PCM MULAW"},
    {0x0011, "PMIW", L"ADPCM_IMA_WAV  Audio", L"ADPCM_IMA_WAV Audio Stream"},
    {0x0020, "PMYA", L"ADPCM_YAMAHA  Audio", L"ADPCM_YAMAHA Audio Stream"},
    {0x0022, "TSPC", L"truespeech", L"truespeech"},
    {0x0045, "PMG7", L"ADPCM_G726  Audio", L"ADPCM_G726 Audio Stream"},
    {0x0050, "MP2A", L"MPEG-2 AUDIO", L"MPEG-1 Layer-2 Audio"},
    {0x0055, "MP3 ", L"MP3 AUDIO", L"MPEG-1 Layer-3 Audio"},
    {0x0061, "PMI4", L"ADPCM_IMA_DK4 AUDIO", L"ADPCM_IMA_DK4 Audio Stream"},
    {0x0062, "PMI3", L"ADPCM_IMA_DK3 AUDIO", L"ADPCM_IMA_DK3 Audio Stream"},
    {0x0200, "PMCT", L"ADPCM_CT AUDIO", L"ADPCM_CT Audio Stream"},
    {0x2000, "AC3 ", L"AC-3 Audio", L"AC-3 Audio Stream"},
    {0x2001, "DTS ", L"DTS Audio", L"DTS Audio Stream"},
    {0x5346, "PMSW", L"ADPCM_SWF AUDIO", L"ADPCM_SWF Audio Stream"},
    {0xFFFE, "fdnu", L"UNDF AUDIO", L"UNDF Audio Stream"},
};

// Packs four characters through MakeFourCC; the string must hold at least four characters.
uint32_t Fcc(const char* s) { return MakeFourCC(s[0], s[1], s[2], s[3]); }

// kbit/s to bit/s; hostile rates never become integers out of range.
int32_t BitRate(double kbps) {
  // Rates that are not finite, zero or negative give 0, and rates at or above INT32_MAX clamp to
  // it. So 1411.2 kbit/s becomes 1411200, and 1e12 becomes INT32_MAX.
  const double bits = kbps * 1000;
  if (!std::isfinite(bits) || bits <= 0) return 0;
  return bits >= double(INT32_MAX) ? INT32_MAX : int32_t(bits);
}

double Seconds(double frames, double rate) {
  // A rate of zero or below, or a quotient that is not finite, gives 0 seconds.
  const double d = rate > 0 ? frames / rate : 0;
  return std::isfinite(d) ? d : 0;
}

void SetNames(StreamInfo& s, const wchar_t* name, const wchar_t* desc) {
  // At most 127 wide characters are copied into each field.
  wcsncpy(s.szCodecName, name, 127);
  wcsncpy(s.szCodecDesc, desc, 127);
}

StreamInfo VideoRecord(const VID_INFO& v) {
  StreamInfo s{};
  s.nType = AV_STREAM_TYPE_VIDEO;
  s.dwStreamID = v.dwStream;
  // The handler is case-folded by CaseFcc before the table lookup, so the lookup and the reported
  // FourCC use the same form.
  const uint32_t handler = CAVInfo::CaseFcc(v.dwHandler, true);
  s.dwFourCC = handler;
  bool named = false;
  for (const CodecNames& n : kVideoNames) {
    if (Fcc(n.fcc) != handler) continue;
    SetNames(s, n.name, n.desc);
    named = true;
  }
  // An RLE handler that the table lacks is split by its compression value: 1 reports mrle, and any
  // other value reports rle.
  if (!named && handler == FourCC("RLE ")) {
    const bool ms = v.bih.biCompression == 1;
    s.dwFourCC = ms ? FourCC("mrle") : FourCC("rle ");
    const wchar_t* name = ms ? L"Microsoft RLE" : L"QuickTime Animation (RLE) video";
    SetNames(s, name, name);
  } else if (!named) {
    // Any other handler is reported as its four characters, lowest byte first. Eight slots hold
    // the four characters and the terminator.
    wchar_t text[8];
    swprintf(text, 8, L"%c%c%c%c", int(handler & 0xFF), int((handler >> 8) & 0xFF),
             int((handler >> 16) & 0xFF), int(handler >> 24));
    SetNames(s, text, text);
  }
  s.videoInfo.nWidth = v.bih.biWidth;
  s.videoInfo.nHeight = v.bih.biHeight;
  s.videoInfo.dFrameRate = v.fFrameRate;
  // Duration is frames over frame rate, so 750 frames at 25 fps give 30 seconds.
  s.videoInfo.dDuration = Seconds(v.dwLength, v.fFrameRate);
  s.videoInfo.dwCompression = v.bih.biCompression;
  s.videoInfo.nBitCount = v.bih.biBitCount;
  s.dDuration = s.videoInfo.dDuration;
  s.nBitrate = BitRate(v.fKbps);
  return s;
}

bool AudioRecord(const AUD_INFO& a, StreamInfo* out) {
  StreamInfo s{};
  s.nType = AV_STREAM_TYPE_AUDIO;
  s.dwStreamID = a.dwStream;
  // Tag 1 is handled before the table lookup: 8-bit samples report PCM8, and other widths report
  // PCM.
  if (a.wFormatTag == 1) {
    const bool u8 = a.wBitsPerSample == 8;
    s.dwFourCC = u8 ? FourCC("PCM8") : FourCC("PCM ");
    SetNames(s, L"PCM Audio", u8 ? L"PCM U8 Stream" : L"PCM Stream");
  } else {
    const AudioNames* found = nullptr;
    for (const AudioNames& n : kAudioNames)
      if (n.tag == a.wFormatTag) found = &n;
    // A tag with no table entry yields no record, and the caller skips that stream.
    if (!found) return false;
    s.dwFourCC = Fcc(found->fcc);
    SetNames(s, found->name, found->desc);
  }
  // For tags 0x2000 and 0x2001 the channel count is reported as 2, whatever the header says.
  const bool twoChannels = a.wFormatTag == 0x2000 || a.wFormatTag == 0x2001;
  s.audioInfo.nSampleRate = int32_t(a.nSamplesPerSec);
  s.audioInfo.nChannels = twoChannels ? 2 : a.nChannels;
  s.audioInfo.nBitsPerSample = 16;
  // Bytes per second assume the 16-bit output set on the line above, so 2 channels at 44100 Hz
  // give 176400.
  s.audioInfo.nBytesPerSecond = int32_t(int64_t(s.audioInfo.nChannels) * a.nSamplesPerSec * 2);
  const double kbps =
      a.wFormatTag == 1 ? double(a.nChannels) * a.wBitsPerSample * a.nSamplesPerSec / 1000 : a.fKbps;
  s.nBitrate = BitRate(kbps);
  *out = s;
  return true;
}

// A stream whose frames are regularly interleaved with empty ones is
// reported at the rate of its frames with data.
void CheckFrameRate(const CIndexList& index, uint32_t frameCount, StreamInfo& s) {
  // The scan covers at most five seconds of frames, 150 at 30 fps. n counts the frames with data
  // and m counts all frames seen. When the spacing between data frames changes by more than one
  // frame, both counts restart, so only a regular pattern is measured. At 30 fps with every other
  // frame empty, frames 0..98 give n = 50 and m = 99, the loop stops early, and r = 50 * 30 / 99 =
  // 15.15.
  const double rate = s.videoInfo.dFrameRate;
  const double limit = std::floor(5 * rate + 0.5);
  uint64_t n = 0, m = 0;
  int64_t previous = -1, lastGap = -1;
  bool early = false;
  for (uint64_t f = 0; double(f) < limit && f < frameCount && f < index.Count(); ++f) {
    if (index[f].dwSize) {
      if (previous >= 0) {
        const int64_t gap = int64_t(f) - previous;
        if (lastGap >= 0 && std::llabs(gap - lastGap) > 1) n = m = 0;
        lastGap = gap;
      }
      previous = int64_t(f);
      ++n;
    }
    ++m;
    if (n > 49) {
      early = true;
      break;
    }
  }
  // The rate is trusted only after at least 21 data frames, or after the early stop at 50.
  if (!(early || n > 20) || !m) return;
  const double r = double(n) * rate / double(m);
  // Only a difference whose whole part is 2 or more replaces the rate: 15.15 against 30 does,
  // while 28.5 against 30 does not.
  if (std::fabs(std::trunc(r - rate)) >= 2) {
    s.videoInfo.dFrameRate = r;
    s.videoInfo.dDuration = s.dDuration;
  }
}

}  // namespace

MEDIA_FILE_INFO* AviFileInfo(const STREAM_READER& reader) {
  CAVIReader avi;
  if (!avi.Open(reader)) return nullptr;
  const AVI_INFO* aviInfo = avi.Info();
  std::vector<StreamInfo> records;
  for (const VID_INFO& v : aviInfo->vids) records.push_back(VideoRecord(v));
  const size_t videoCount = records.size();

  // This is the audio stream the reader selected, or null when nAud is out of range.
  const AUD_INFO* selected =
      aviInfo->nAud < aviInfo->auds.size() ? &aviInfo->auds[aviInfo->nAud] : nullptr;
  const bool mp3Vbr = avi.aud_bMP3VBR();
  const int chunks = avi.GetAudioBlockNum();
  double firstAudio = 0;
  for (const AUD_INFO& a : aviInfo->auds) {
    // This is the first audio stream with a positive duration. It stands in below for any stream
    // whose own duration is under 0.01 s.
    if (firstAudio <= 0 && a.dDuration > 0) firstAudio = a.dDuration;
  }
  for (const AUD_INFO& a : aviInfo->auds) {
    StreamInfo s{};
    if (!AudioRecord(a, &s)) continue;
    double duration = a.dDuration;
    // For MP3 of variable rate, the duration is rebuilt from the reader's audio block count at
    // 1152 samples a chunk, in whole seconds: 1000 chunks at 44100 Hz give 26. Rates of 31999 Hz
    // and below halve the result, so 1000 chunks at 22050 Hz give 52, halved to 26.
    if (mp3Vbr && selected && a.nSamplesPerSec && chunks > 0) {
      uint64_t whole = uint64_t(chunks) * 1152 / a.nSamplesPerSec;
      if (a.nSamplesPerSec <= 31999) whole /= 2;
      duration = double(whole);
    }
    if (duration < 0.01) duration = firstAudio;
    s.audioInfo.dDuration = duration;
    s.dDuration = duration;
    records.push_back(s);
  }
  // When no stream was recognised, no record is returned; nothing has been allocated yet.
  if (records.empty()) return nullptr;

  MEDIA_FILE_INFO* info = AVInfoCreate();
  ProgramInfo* program = AVInfoAddProgram(info, 1, 1);
  // Each failure after AVInfoCreate releases the record, so the caller gets either a complete
  // record or null.
  if (!program) {
    AVInfoRelease(info);
    return nullptr;
  }
  double duration = 0;
  int64_t bitrate = 0;
  for (size_t i = 0; i < records.size(); ++i) {
    StreamInfo& r = records[i];
    // The frame-rate check runs on the local copy before it is added. It applies only to the video
    // records at the front of the list, and only when the reader holds a video index.
    if (i < videoCount && avi.VideoIndex()) CheckFrameRate(*avi.VideoIndex(), avi.vid_GetLength(), r);
    StreamInfo* s = AVInfoAddStream(program, r.nType, r.dwStreamID, r.dwFourCC);
    if (!s) {
      AVInfoRelease(info);
      return nullptr;
    }
    s->dDuration = r.dDuration;
    s->nBitrate = r.nBitrate;
    s->dwFourCC = r.dwFourCC;
    wcscpy(s->szCodecName, r.szCodecName);
    wcscpy(s->szCodecDesc, r.szCodecDesc);
    if (r.nType == AV_STREAM_TYPE_VIDEO) {
      s->videoInfo = r.videoInfo;
      program->dwAudioID = r.dwStreamID;
    } else {
      s->audioInfo = r.audioInfo;
    }
    s->llStartTime = 0;
    s->llStartOffset = 0;
    // The program lasts as long as its longest stream. Its bit rate is the sum over all streams,
    // clamped to INT32_MAX below.
    duration = std::max(duration, r.dDuration);
    bitrate += r.nBitrate;
  }
  const int32_t total = bitrate > INT32_MAX ? INT32_MAX : int32_t(bitrate);
  program->dDuration = duration;
  program->nBitrate = total;
  info->dwFourCC = FourCC("AVI ");
  wcscpy(info->szFormatName, L"AVI Media File");
  wcscpy(info->szFormatDesc, L"Audio Video Interleaved");
  info->nBitrate = total;
  info->dDuration = duration;
  return info;
}
