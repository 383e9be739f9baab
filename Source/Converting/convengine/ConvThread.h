#pragma once
// One conversion: the settings, the output names and the worker thread that
// pulls frames from the decoders and writes them through the encoder host.
#include <pthread.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "BaseThread.h"
#include "ConvEngine.h"
#include "EncoderHost.h"

// Source durations from the decoders' stream information (0 without).
double SourceVideoDuration(const VideoDecoder* decoder);
double SourceAudioDuration(const AudioDecoder* decoder);

class ConvThread : public BaseThread {
 public:
  ConvThread(VideoDecoder* video, AudioDecoder* audio);
  ~ConvThread() override;

  int svc() override;

  void SetOutputFile(const wchar_t* path) { m_strOutput = path ? path : L""; }
  int SetEncodeParam(const EncodeParam* p);
  const EncodeParam& GetEncodeParam() const { return m_EncParam; }
  int SetSplitParam(int32_t mode, uint32_t value);
  int GetTargetCount() const {
    std::lock_guard<std::mutex> lock(m_targetsLock);
    return int(m_targets.size());
  }
  int GetTargetFileName(wchar_t* out, int index) const;
  int StartConvert(double begin, double length, QWidget* window, MC_PROGRESS_CALLBACK callback, void* user);
  int StopConvert();
  uint32_t EnablePreview(uint32_t on) {
    m_bPreview = on;
    return on;
  }
  int64_t GetEstimateDiskSpace() const;
  double ConvLength() const { return m_dConvLength; }

 private:
  struct AvState;
  struct VideoOnlyState;
  struct AudioOnlyState;
  int process();
  int process_video_only();
  int process_audio_only();
  // The steps of the loops.
  void SeekToBegin(bool withAudio);
  // With splitting, a new part when none is open; false when it could not
  // be created.
  bool OpenPartIfDue(HMEDIAFILE& file, bool withAudio);
  // Audio up to the current picture.
  void FeedAudio(AvState& s, HMEDIAFILE file);
  // Silence up to `upTo` (output clock) once the audio has ended.
  void PadWithSilence(AvState& s, int64_t upTo, HMEDIAFILE file);
  void WritePicture(AvState& s, int64_t out, HMEDIAFILE file);
  // False when the callback said stop.
  bool MeasureAndReport(AvState& s);
  bool ReportVideoOnly(VideoOnlyState& s, MEDIA_FRAME* frame);
  bool ReportAudioOnly(AudioOnlyState& s);

  // The next part name, appended to the target list.
  std::wstring CreateNewClip();
  HMEDIAFILE CreateFile(const std::wstring& name, bool withVideo, bool withAudio);
  // The first (or only) file; null after reporting result 3.
  HMEDIAFILE CreateFirstFile(bool withAudio);
  // 0, or 3 when the file could not be finished.
  int CloseFile(HMEDIAFILE& file, bool withCallback);
  // Closes the file (with the callback) and reports the result.
  int End(HMEDIAFILE& file, int result, double position, double speed, uint32_t elapsedMs);
  bool SplitDue(double position, double splitStart) const;
  // The source's frame rate, else the settings', else 25.
  double SourceFrameRate() const;
  // Sleeps while paused; false when the conversion is to end (aborted).
  bool WaitWhilePaused();
  bool Aborted() const;
  bool LengthReached(double position) const;
  // Posts (0, progress) and calls back; false when the callback said stop.
  bool Report(MC_PROGRESS_INFO& info);
  void Finish(int result, double position, double speed, uint32_t elapsedMs);
  void FailedToCreate();
  void Post(uintptr_t wParam, uintptr_t lParam) const;
  MC_PROGRESS_INFO Record(double position, MEDIA_FRAME* preview, uint32_t elapsedMs, double remainSeconds,
                          double speed) const;
  static uint32_t RelayMuxProgress(void* user, uint32_t code, uint32_t value, uint32_t info);

  VideoDecoder* m_pVideo;
  AudioDecoder* m_pAudio;
  EncodeParam m_EncParam{};
  std::wstring m_strOutput;
  QWidget* m_hWnd = nullptr;
  MC_PROGRESS_CALLBACK m_pCallback = nullptr;
  void* m_pUser = nullptr;
  std::atomic<uint32_t> m_bPreview{1};
  double m_dBegin = 0;
  double m_dLength = -1.0;
  double m_dConvLength = 0;
  pthread_mutex_t m_mutex;
  int32_t m_nSplitMode = 0;
  uint32_t m_nSplitValue = 0;
  std::vector<std::wstring> m_targets;  // the worker adds while callers read
  mutable std::mutex m_targetsLock;
};
