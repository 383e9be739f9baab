#pragma once
// The playback engine of both player libraries: one player thread pulls
// pictures from a video decoder and shows them in step with the sound, which
// a device thread pulls from the audio decoder. The preview build
// (MV_PREVIEW_PLAYER) drives any number of views, each through its own video
// effect handle, with the sound through an audio effect handle (volume) and
// single-frame steps; the movie build drives one view with the decoders as
// they are and posts WM_PLAYER_EVENT to its callback window.
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "BaseThread.h"
#include "FileDecoder/DecoderInterfaces.h"
#include "ImageView.h"
#include "SoundPlayer.h"
#include "TimeCodeMgr.h"

class CAudioConverter;

#ifdef MV_PREVIEW_PLAYER
// One view of the preview player with the effect handle it shows.
class VPlayerItem {
 public:
  virtual ~VPlayerItem();
  IYv12View* m_pView = nullptr;              // owned
  VideoDecoder* m_hVideoProcess = nullptr;   // owned (PCVideoRelease)
  IMAGE_RESIZE_METHOD m_nDisplayMode = IMAGE_RESIZE_FIT;
  int32_t m_nAspectFlag = 0;
};
#endif

class PlayerControl : public BaseThread {
 public:
  PlayerControl();
  ~PlayerControl() override;

  int svc() override;

  void SetDecoder(VideoDecoder* video, AudioDecoder* audio);
  void SetPlayTime(double start, double length);
  double GetPlayedTime() const { return m_dPlayedTime.load(); }
  double GetMovieLength() const;
  int Play();
  int Stop();
  void Seek(double t, uint32_t flag);
  void Update();
  int IsActivate() const;
  void SetCallbackWnd(WindowRef window);
  int SendCommand(int code, void* p1, void* p2);
  const xAudioInfo* GetOutputAudioInfo() const;
  int IsAudioFinish();
  void Reset();

  // The sound side, run on the device thread.
  static int32_t SoundPlayCB(void* user, uint8_t* buffer, int32_t bytes);
  MEDIA_FRAME* GetResampleFrame();
  // Milliseconds: the media time being heard, and the time played since the
  // last restart point.
  int64_t GetAudioPlayPTS();
  int64_t GetAudioPlayTime();
  bool HasConverter() const { return m_pConverter != nullptr; }

#ifdef MV_PREVIEW_PLAYER
  void Forward();
  int SetVolume(int volume);
  // Takes the view (already created) into the map; returns its id.
  unsigned AddView(IYv12View* view, int aspectFlag);
  unsigned CreateView(WindowRef window, const tagRECT* rect, int aspectFlag);
  void DestroyView(unsigned id);
  VPlayerItem* FindView(unsigned id) const;
  int GetForwad();
  int AddForwad(int n);
#else
  // Makes the one view in the window; false when it cannot be created.
  bool Create(WindowRef window, const tagRECT* rect);
  // Takes the view (already created) as the one view.
  void AttachView(IYv12View* view);
  IYv12View* GetView() const { return m_pView; }
  int SetDisplayResizeMode(IMAGE_RESIZE_METHOD mode);
  IMAGE_RESIZE_METHOD GetDisplayResizeMode() const { return m_nDisplayMode; }
#endif

 private:
  void SetSeek(double t, uint32_t flag);
  void GetSeek(double* t, uint32_t* flag);
  void set_update_msg();
  bool get_update_msg();
  void ShowFrame();
  void UpdateViews();
  void ClearViews();
  void OpenSound();
  void EnsureConversionBuffer(int bytes);
  void SetUpResampleFrame();
  int64_t ElapsedMs() const;
  double StartOrZero() const { return m_dPlayStart < 0 ? 0.0 : m_dPlayStart; }

  // The state of one run of the player thread.
  struct PlayRun {
    int64_t frames = 0;
    int64_t framesAtMeasure = 0;
    uint32_t lastMeasure = 0;
    double start = 0;                 // the play start the run began with
    MEDIA_FRAME* held = nullptr;      // the decoder's frame, until it moves
    double firstFrameTime = -1.0;     // seconds; below 0 unset
    double frameTime = 0;             // the shown frame's, from the first
    bool endedByItself = false;
  };
  // The steps of svc.
  void BeginRun(PlayRun& run);
  // Seeks, steps and redraws while paused; false when the thread is stopped.
  bool PauseUntilResumed(PlayRun& run);
  // One turn of the paused wait: whether the picture moved.
  bool MoveWhilePaused(PlayRun& run);
  void SeekWhilePlaying(PlayRun& run);
  // Whether the play length or the end of every stream is reached.
  bool PlayLengthReached() const;
  bool StreamsEnded(bool audioFinished) const;
  // Shows the held frame once it is due and steps the decoder; false when
  // the turn ends here.
  bool ShowDueFrame(PlayRun& run, bool audioFinished, int64_t& elapsed);
  void UpdatePlayedTime(PlayRun& run, int64_t elapsed);
  void EndRun(const PlayRun& run);

  MEDIA_FRAME m_resampleFrame{};
  VideoDecoder* m_pVideoDecoder = nullptr;
  AudioDecoder* m_pAudioDecoder = nullptr;
#ifdef MV_PREVIEW_PLAYER
  std::map<unsigned, VPlayerItem*> m_views;
  uint32_t m_nLastViewId = 10;
  mutable std::mutex m_viewsLock;
#else
  IYv12View* m_pView = nullptr;
#endif
  std::unique_ptr<SoundPlayer> m_pSound;
  uint32_t m_dwClockOrigin = 0;
  uint32_t m_dwPausedTotal = 0;
  std::atomic<double> m_dPlayedTime{0};
  double m_dPlayStart = -1;
  double m_dPlayLength = 0;
  double m_dLastSeekMovieTime = 0;
  double m_dSeekTime = -1;
  uint32_t m_dwSeekFlag = 0;
  std::mutex m_seekLock;
  WindowRef m_hCallbackWnd = nullptr;
#ifndef MV_PREVIEW_PLAYER
  IMAGE_RESIZE_METHOD m_nDisplayMode = IMAGE_RESIZE_FIT;
#endif
  std::atomic<int32_t> m_nFrameRate{0};
  std::unique_ptr<xAudioInfo> m_pOutAudioInfo;
  std::unique_ptr<CAudioConverter> m_pConverter;
  std::vector<int16_t> m_conversionBuffer;
  int32_t m_nConversionBytes = 0;
  TimeCodeMgr m_timeCodes;
  MEDIA_FRAME* m_pPendingFrame = nullptr;
  int32_t m_nPendingBytes = 0;
  int32_t m_bVideoEnded = 0;
#ifdef MV_PREVIEW_PLAYER
  int32_t m_nForward = 0;
  std::mutex m_forwardLock;
#endif
  bool m_bUpdateRequest = false;
  std::mutex m_updateLock;
};
