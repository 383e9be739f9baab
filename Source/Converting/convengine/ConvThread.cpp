/*
 * ConvThread converts one source, video, audio or both, into output files. The constructor sets
 * default encode parameters and overrides size, rate and channels from the decoders' stream
 * information. SetEncodeParam copies the caller's parameters and fills zero fields from the file
 * format table and the sources. StartConvert works out the length to convert, compares the disk
 * estimate with free space, keeps the window and callback, and starts the worker. CreateNewClip
 * appends numbered names to m_targets under m_targetsLock, and GetTargetFileName reads them under
 * the same lock.
 */
#include "ConvThread.h"

#include <cmath>
#include <cstring>

#include "LogClient.h"
#include "PortTypes.h"
#include "PortUtils.h"

namespace {

// The text belongs to a temporary, so the macro is usable only inside one call's arguments.
#define FCC(x) FourCCTextW(x).text

// 36000 s, which is 10 hours, is the most that disk estimates count.
constexpr double kMaxLengthSeconds = 36000;

}  // namespace

ConvThread::ConvThread(VideoDecoder* video, AudioDecoder* audio) : m_pVideo(video), m_pAudio(audio) {
  pthread_mutex_init(&m_mutex, nullptr);
  VideoParam& v = m_EncParam.video;
  v.dwFourCC = FourCC("XVID");
  v.dwInputFormat = FourCC("YV12");
  v.nBitCount = 12;
  v.nWidth = 320;
  v.nHeight = 240;
  v.dFrameRate = 24.0;
  v.nBitrate = 512000;
  AudioParam& a = m_EncParam.audio;
  a.dwFourCC = FourCC("AAC ");
  a.nSampleRate = 22050;
  a.nChannels = 2;
  a.nBitsPerSample = 16;
  a.nBitrate = 128000;
  m_EncParam.dwFileFormat = FourCC("MP4 ");
  // Stream information, when present, replaces the default size and frame rate.
  if (const StreamInfo* info = video ? video->GetStreamInfo() : nullptr) {
    v.nWidth = info->videoInfo.nWidth;
    v.nHeight = info->videoInfo.nHeight;
    v.dFrameRate = info->videoInfo.dFrameRate;
  }
  if (const StreamInfo* info = audio ? audio->GetStreamInfo() : nullptr) {
    a.nSampleRate = info->audioInfo.nSampleRate;
    a.nChannels = info->audioInfo.nChannels;
  }
}

ConvThread::~ConvThread() {
  StopConvert();
  pthread_mutex_destroy(&m_mutex);
}

int ConvThread::SetEncodeParam(const EncodeParam* p) {
  // A null p keeps the current parameters but still runs the filling below.
  if (p) m_EncParam = *p;
  EncodeParam& e = m_EncParam;
  // The table ends at a zero FourCC. A format with no video or audio encoders sets bNoVideo or
  // bNoAudio; these flags are set here but never cleared.
  for (const FILEFORMAT_INFO* f = EWGetFileFormatInfos(); f && f->dwFourCC != 0; ++f) {
    if (f->dwFourCC != e.dwFileFormat) continue;
    if (f->nVideoEncoders <= 0) e.bNoVideo = 1;
    if (f->nAudioEncoders <= 0) e.bNoAudio = 1;
    break;
  }
  const StreamInfo* vs = m_pVideo ? m_pVideo->GetStreamInfo() : nullptr;
  const StreamInfo* as = m_pAudio ? m_pAudio->GetStreamInfo() : nullptr;
  if (vs) {
    // Only zero or unset fields take the source's values; bitrates fall back to 512000 and 64000.
    if (e.video.dFrameRate <= 0) e.video.dFrameRate = vs->videoInfo.dFrameRate;
    if (e.video.nWidth == 0) e.video.nWidth = vs->videoInfo.nWidth;
    if (e.video.nHeight == 0) e.video.nHeight = vs->videoInfo.nHeight;
    if (e.video.nBitrate == 0) e.video.nBitrate = 512000;
  }
  if (as) {
    if (e.audio.nSampleRate == 0) e.audio.nSampleRate = as->audioInfo.nSampleRate;
    if (e.audio.nChannels == 0) e.audio.nChannels = as->audioInfo.nChannels;
    if (e.audio.nBitsPerSample == 0) e.audio.nBitsPerSample = as->audioInfo.nBitsPerSample;
    if (e.audio.nBitrate == 0) e.audio.nBitrate = 64000;
  }
  // When p is given, the log shows the caller's values and not the filled ones.
  const EncodeParam& c = p ? *p : m_EncParam;
  LogEx(L"CONVWorld::SetEncodeParam: Flie format[%ls], Video[%ls] (%dx%d) %ffps, %dbps %d %dbps Resize:%d\t\t"
        L"Audio[%ls]%dchannels %dHz , %dbps %d %dbps",
        FCC(c.dwFileFormat), FCC(c.video.dwFourCC), c.video.nWidth, c.video.nHeight, c.video.dFrameRate,
        c.video.nBitrate, c.video.bVBR, c.video.nMaxBitrate, c.video.nResizeMode, FCC(c.audio.dwFourCC),
        c.audio.nChannels, c.audio.nSampleRate, c.audio.nBitrate, c.audio.bVBR, c.audio.nMaxBitrate);
  if (vs) {
    LogEx(L"CONVWorld::Source Video Info: (%dx%d) %ffps, %f seconds.", vs->videoInfo.nWidth, vs->videoInfo.nHeight,
          vs->videoInfo.dFrameRate, vs->videoInfo.dDuration);
    // A frame rate above 200, for example 1000, becomes 30.
    if (e.video.dFrameRate > 200) e.video.dFrameRate = 30.0;
  }
  if (as)
    LogEx(L"CONVWorld::Source Audio Info: %dHz %dchannels, %dbps %dbits %esecond.", as->audioInfo.nSampleRate,
          as->audioInfo.nChannels, as->audioInfo.nBytesPerSecond, as->audioInfo.nBitsPerSample,
          as->audioInfo.dDuration);
  return 1;
}

int ConvThread::SetSplitParam(int32_t mode, uint32_t value) {
  // Split settings cannot change while a conversion is running.
  if (IsActive()) return 0;
  m_nSplitMode = mode;
  m_nSplitValue = value;
  return 1;
}

int ConvThread::GetTargetFileName(wchar_t* out, int index) const {
  std::lock_guard<std::mutex> lock(m_targetsLock);
  if (!out || index < 0 || index >= int(m_targets.size())) return 0;
  // At most 511 characters are copied, and the end is always terminated.
  wcsncpy(out, m_targets[size_t(index)].c_str(), 511);
  out[511] = 0;
  return 1;
}

// The new name is the output path with _NN before the extension, where NN is the count of earlier
// targets. For example, "/out/film.mp4" gives "/out/film_00.mp4" and then "/out/film_01.mp4",
// while "/a.b/clip" gives "/a.b/clip_00".
std::wstring ConvThread::CreateNewClip() {
  // The extension is looked for in the file name only: a dot in a folder
  // name is no extension.
  const size_t slash = m_strOutput.rfind(L'/');
  size_t dot = m_strOutput.rfind(L'.');
  if (dot != std::wstring::npos && slash != std::wstring::npos && dot < slash) dot = std::wstring::npos;
  const std::wstring base = dot == std::wstring::npos ? m_strOutput : m_strOutput.substr(0, dot);
  const std::wstring ext = dot == std::wstring::npos ? std::wstring() : m_strOutput.substr(dot);
  std::lock_guard<std::mutex> lock(m_targetsLock);
  wchar_t name[512];
  swprintf(name, 512, L"%ls_%02d%ls", base.c_str(), int(m_targets.size()), ext.c_str());
  name[511] = 0;
  m_targets.push_back(name);
  // The copy is made while the lock is still held.
  return m_targets.back();
}

namespace {

double VideoDuration(const VideoDecoder* d) {
  const StreamInfo* s = d ? d->GetStreamInfo() : nullptr;
  if (!s) return 0;
  // A non-positive stream duration falls back to the whole file's duration.
  return s->videoInfo.dDuration > 0 ? s->videoInfo.dDuration : s->dDuration;
}

double AudioDuration(const AudioDecoder* d) {
  const StreamInfo* s = d ? d->GetStreamInfo() : nullptr;
  if (!s) return 0;
  return s->audioInfo.dDuration > 0 ? s->audioInfo.dDuration : s->dDuration;
}

}  // namespace

double SourceVideoDuration(const VideoDecoder* d) { return VideoDuration(d); }
double SourceAudioDuration(const AudioDecoder* d) { return AudioDuration(d); }

int64_t ConvThread::GetEstimateDiskSpace() const {
  // The length is the longer of video and audio, for parts that are not turned off; each part is
  // capped at 36000 s, so a 40000 s source counts as 36000 s.
  double length = (m_pVideo && !m_EncParam.bNoVideo) ? VideoDuration(m_pVideo) : 0;
  LogEx(L"MovieConv::EstimateDiskSpace() dLength: %0.3fs\r\n", length);
  if (m_pAudio && !m_EncParam.bNoAudio) {
    double audio = AudioDuration(m_pAudio);
    if (audio > kMaxLengthSeconds) {
      LogEx(L"Audio Length: %0.3fs\r\n", audio);
      audio = kMaxLengthSeconds;
    }
    if (audio > length) length = audio;
  }
  if (std::fabs(std::trunc(length)) > kMaxLengthSeconds) {
    LogEx(L"Length = %0.3fs\r\n", length);
    length = kMaxLengthSeconds;
  }
  return MCGetEstimateDiskSpaceEx(&m_EncParam, length);
}

int ConvThread::StartConvert(double begin, double length, QWidget* window, MC_PROGRESS_CALLBACK callback,
                             void* user) {
  m_dBegin = begin;
  m_dLength = length;
  m_dConvLength = length;
  LogEx(L"MovieConv::StartThread(): BeginTime[%0.3fs], Length[%0.3fs]", begin, length);
  if (!m_pVideo) Log(L"MovieConv::Without Video Decoder.");
  if (!m_pAudio) Log(L"MovieConv::Without Audio Decoder.");
  const StreamInfo* vs = m_pVideo ? m_pVideo->GetStreamInfo() : nullptr;
  // Video length counts only when the frame rate is above 0.0001.
  double c = (vs && vs->videoInfo.dFrameRate > 0.0001) ? VideoDuration(m_pVideo) : 0;
  c = std::max(c, AudioDuration(m_pAudio));
  // A length under 0.001 s or past the end becomes the rest of the source. For example, a 120 s
  // source with begin 30 and length 0 gives 90.
  if (m_dConvLength < 0.001 || m_dConvLength > c - begin) m_dConvLength = c - begin;
  LogEx(L"MovieConv::StartThread(): ConvLength[%0.3fs]", length);
  // A video decoder with no stream information fails here, after the lengths have already been
  // stored.
  if (m_pVideo && !vs) {
    Log(L"Failed to open file.\r\n");
    return MC_RESULT_FAILED;
  }
  Log(L"MovieConv::Estimate DiskSpace...");
  const int64_t estimate = GetEstimateDiskSpace();
  LogEx(L"MovieConv::Estimate Space[%lld Bytes];", (long long)estimate);
  const int64_t space = MCGetDiskFreeSpace(m_strOutput.c_str());
  LogEx(L"MovieConv::Disk Free Space[%lld Bytes];", (long long)space);
  // Too little space is only logged; the conversion still starts.
  if (space < estimate)
    LogEx(L"Without enough Disk space to generate file[%ls].\r\n", m_strOutput.c_str());
  m_hWnd = window;
  m_pCallback = callback;
  m_pUser = user;
  Log(L"Encoding thread Starting .");
  if (!Start()) {
    Log(L"MovieConv::StartThread(): the worker did not start.");
    // On failure the callback and window are cleared so that no caller pointers are kept.
    m_pCallback = nullptr;
    m_hWnd = nullptr;
    return MC_RESULT_FAILED;
  }
  return 0;
}

int ConvThread::StopConvert() {
  // The destructor also runs this: it aborts, then waits with no time limit for the worker to end.
  CSingleLock lock(&m_mutex);
  Abort();
  Wait(WAIT_INFINITE);
  return 0;
}

int64_t MCGetEstimateDiskSpaceEx(const EncodeParam* p, double s) {
  if (!p || s < 0.00001) return 0;
  auto rate = [](int32_t bitrate, int32_t vbr, int32_t peak) {
    int64_t r = bitrate;
    // VBR mixes 40% of the average rate with 60% of the peak; for example, 1000000 and 2000000
    // give 1600000.
    if (vbr) r = (r * 4) / 10 + (int64_t(peak) * 6) / 10;
    return r;
  };
  const int64_t total = (p->bNoVideo ? 0 : rate(p->video.nBitrate, p->video.bVBR, p->video.nMaxBitrate)) +
                        (p->bNoAudio ? 0 : rate(p->audio.nBitrate, p->audio.bVBR, p->audio.nMaxBitrate));
  // Bits per second are divided by 8 in whole numbers and then multiplied by the seconds. For
  // example, 4500000 + 128000 over 10 s gives 578500 × 10 = 5785000 bytes.
  return int64_t(std::trunc(double(total / 8) * s));
}
