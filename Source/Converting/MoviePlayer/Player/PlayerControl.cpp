/*
 * Runs playback on the player thread. Control calls such as SetDecoder, SetPlayTime, Play, Seek
 * and Stop set shared state, and svc reads it. svc runs BeginRun once, then loops through these
 * steps each turn: the paused wait, any pending seek, the end checks, showing a due frame and
 * updating the played time, and finally EndRun. Seek requests pass through
 * m_dSeekTime/m_dwSeekFlag under m_seekLock, and GetSeek takes and clears them. Repaint requests
 * pass through m_bUpdateRequest the same way. m_dPlayStart is the movie time of the play start,
 * m_dPlayedTime counts seconds from it, and m_dLastSeekMovieTime is the movie time of the last
 * restart point, from which the clock origin counts.
 */
#include "PlayerControl.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "AVEffect.h"
#include "PlayerClock.h"
#ifndef MV_PREVIEW_PLAYER
#include "MsgEvent.h"
#endif

namespace {
void SleepMs(unsigned ms) { usleep(ms * 1000u); }

// Dividing the stamp by 10000 gives milliseconds, so stamps are 100 ns ticks. The integer division
// drops sub-millisecond parts first, e.g. 12345678 becomes 1234 ms, then 1.234 s.
double FrameSeconds(const MEDIA_FRAME* frame) { return double(frame->llPTS / 10000) / 1000.0; }
}  // namespace

PlayerControl::PlayerControl() = default;

// Stop comes first so the player thread has ended before the sound, converter and views it uses
// are released.
PlayerControl::~PlayerControl() {
  Stop();
  m_pOutAudioInfo.reset();
  m_pConverter.reset();
  m_pSound.reset();
#ifdef MV_PREVIEW_PLAYER
  for (auto& entry : m_views) delete entry.second;
  m_views.clear();
  PCAudioRelease(m_pAudioDecoder);
#else
  delete m_pView;
#endif
}

void PlayerControl::SetDecoder(VideoDecoder* video, AudioDecoder* audio) {
  // Decoders are never swapped under a running or paused thread; the call is simply ignored.
  if (IsActive()) return;
  m_pVideoDecoder = video;
#ifdef MV_PREVIEW_PLAYER
  PCAudioRelease(m_pAudioDecoder);
  m_pAudioDecoder = audio ? PCAudioInit(audio, 0, 0, 0, 0) : nullptr;
  const RESIZE_PARAM aspect{0, 0, IMAGE_INTERPOLATION_NEAREST, IMAGE_RESIZE_STRETCH};
  for (auto& entry : m_views) {
    VPlayerItem* item = entry.second;
    PCVideoRelease(item->m_hVideoProcess);
    // A nonzero aspect flag gives the view's effect handle the aspect-correcting resize; zero
    // gives it none.
    item->m_hVideoProcess = PCVideoInit(video, item->m_nAspectFlag ? &aspect : nullptr, -1.0, false);
    const StreamInfo* info = item->m_hVideoProcess ? item->m_hVideoProcess->GetStreamInfo() : nullptr;
    if (info && item->m_pView) item->m_pView->SetSrcAspectRatio(info->videoInfo.nAspectX, info->videoInfo.nAspectY);
  }
#else
  m_pAudioDecoder = audio;
  const StreamInfo* info = video ? video->GetStreamInfo() : nullptr;
  if (info && m_pView) m_pView->SetSrcAspectRatio(info->videoInfo.nAspectX, info->videoInfo.nAspectY);
  // This also repaints, because SetDisplayResizeMode calls Update.
  SetDisplayResizeMode(IMAGE_RESIZE_FIT);
#endif
  // -1 marks start and length as unset. BeginRun turns an unset start into 0, and
  // PlayLengthReached ignores a length not above 0.001.
  m_dPlayStart = -1;
  m_dPlayLength = -1;
  m_dPlayedTime = 0;
}

void PlayerControl::SetPlayTime(double start, double length) {
  m_dPlayStart = start;
  const StreamInfo* info = m_pVideoDecoder ? m_pVideoDecoder->GetStreamInfo() : nullptr;
  // A length of 0 or less means play to the end of the video, e.g. duration 120 s and start 30 s
  // give 90 s. Without video stream info the old length stays.
  if (length > 0)
    m_dPlayLength = length;
  else if (info)
    m_dPlayLength = info->videoInfo.dDuration - start;
}

double PlayerControl::GetMovieLength() const {
  const StreamInfo* v = m_pVideoDecoder ? m_pVideoDecoder->GetStreamInfo() : nullptr;
  const StreamInfo* a = m_pAudioDecoder ? m_pAudioDecoder->GetStreamInfo() : nullptr;
  const double video = v ? v->videoInfo.dDuration : 0.0;
  const double audio = a ? a->audioInfo.dDuration : 0.0;
  // The longer stream decides the length; a missing stream counts as 0.
  return video > audio ? video : audio;
}

int PlayerControl::Play() {
  // Returns 1 when there is nothing to play, and 0 after starting the thread; a paused player is
  // resumed instead.
  if (!m_pVideoDecoder && !m_pAudioDecoder) {
    printf("Player::Play() error.\r\n");
    return 1;
  }
  if (State() == kPaused) {
    printf("Player hasn't be call after pause..\r\n");
    return Resume();
  }
  Start();
  return 0;
}

int PlayerControl::Stop() {
  Abort();
  // Waits without limit for svc to return, so the views are cleared only after the thread can no
  // longer paint them.
  const int result = Wait(WAIT_INFINITE);
  ClearViews();
  return result;
}

void PlayerControl::Seek(double t, uint32_t flag) {
  if (!m_pVideoDecoder && !m_pAudioDecoder) return;
  // When idle, the decoder is moved and the frame shown right away, so the picture changes without
  // the thread. The played time comes from where the decoder landed, which can differ from t.
  if (!IsActive()) {
    // An unset play start counts as 0.
    const double start = StartOrZero();
    if (m_pVideoDecoder) {
      const double landed = m_pVideoDecoder->Seek(start + t, flag);
      ShowFrame();
      m_dPlayedTime = landed - start;
      m_dLastSeekMovieTime = landed;
    } else {
      m_dPlayedTime = t;
      m_dLastSeekMovieTime = t + start;
    }
  }
  // The seek stays queued either way, so a running thread (or the first turn of the next run)
  // applies it.
  SetSeek(t, flag);
}

int PlayerControl::IsActivate() const {
  const int state = State();
  // 1 running, 2 paused, 0 otherwise.
  return state == kRunning ? 1 : state == kPaused ? 2 : 0;
}

int PlayerControl::SendCommand(int code, void*, void*) {
  // Only code 2050 is answered, with the rate UpdatePlayedTime last measured.
  if (code == 2050) return m_nFrameRate.load();
  return 0;
}

void PlayerControl::SetSeek(double t, uint32_t flag) {
  // A newer request overwrites one not yet taken, so only the latest seek counts.
  std::lock_guard<std::mutex> hold(m_seekLock);
  m_dSeekTime = t;
  m_dwSeekFlag = flag;
}

void PlayerControl::GetSeek(double* t, uint32_t* flag) {
  std::lock_guard<std::mutex> hold(m_seekLock);
  *t = m_dSeekTime;
  *flag = m_dwSeekFlag;
  // -1 means no seek pending, which is why callers test t > -0.001.
  m_dSeekTime = -1;
  m_dwSeekFlag = 0;
}

void PlayerControl::set_update_msg() {
  std::lock_guard<std::mutex> hold(m_updateLock);
  m_bUpdateRequest = true;
}

bool PlayerControl::get_update_msg() {
  std::lock_guard<std::mutex> hold(m_updateLock);
  const bool request = m_bUpdateRequest;
  // Clearing on read makes one request cause one repaint.
  m_bUpdateRequest = false;
  return request;
}

#ifdef MV_PREVIEW_PLAYER
void PlayerControl::Forward() {
  // Steps are queued only while paused with video; MoveWhilePaused takes them one per turn.
  if (State() == kPaused && m_pVideoDecoder) AddForwad(1);
}

int PlayerControl::SetVolume(int volume) {
  if (!m_pAudioDecoder) return 0;
  PCSetVolum(m_pAudioDecoder, volume);
  return volume;
}

int PlayerControl::GetForwad() {
  std::lock_guard<std::mutex> hold(m_forwardLock);
  return m_nForward;
}

int PlayerControl::AddForwad(int n) {
  std::lock_guard<std::mutex> hold(m_forwardLock);
  m_nForward += n;
  // Clamped so the -1 after each consumed step can never make the count negative.
  if (m_nForward < 0) m_nForward = 0;
  return m_nForward;
}
#endif

// The player thread.
int PlayerControl::svc() {
  PlayRun run;
  BeginRun(run);
  // Wait(0) returning 0 means the stop event is set, as PauseUntilResumed also reads it.
  while (m_hStopEvent && m_hStopEvent->Wait(0) != 0) {
    // A false return means the thread was stopped while paused.
    if (State() == kPaused && !PauseUntilResumed(run)) break;
    SeekWhilePlaying(run);
    if (PlayLengthReached()) {
      run.endedByItself = true;
      break;
    }
    // Computed once per turn so StreamsEnded and ShowDueFrame judge the same state.
    const bool audioFinished = m_pSound && m_pAudioDecoder && IsAudioFinish();
    if (StreamsEnded(audioFinished)) {
      run.endedByItself = true;
      break;
    }
    int64_t elapsed = GetAudioPlayTime();
    // A false turn (frame not due, or video just ended) skips the played-time update. With nothing
    // to show the turn still counts, so audio-only playback advances from the clock.
    if (!ShowDueFrame(run, audioFinished, elapsed)) continue;
    UpdatePlayedTime(run, elapsed);
  }
  EndRun(run);
  return 0;
}

// The start position, the sound output and the clocks.
void PlayerControl::BeginRun(PlayRun& run) {
  // Clears converter samples, time codes and partly delivered sound left from any earlier run.
  Reset();
  m_bVideoEnded = 0;
  m_pOutAudioInfo.reset();
  if (m_pAudioDecoder) {
    const StreamInfo* info = m_pAudioDecoder->GetStreamInfo();
    // A copy, because OpenSound rewrites it to the converted format.
    m_pOutAudioInfo = std::make_unique<xAudioInfo>(info ? info->audioInfo : xAudioInfo{});
  }
  m_dPlayedTime = 0;
  m_dLastSeekMovieTime = 0;

  // Any start at or above 0, within a 0.001 tolerance, is honoured. The audio follows the position
  // the video landed on, so both streams start together.
  if (m_dPlayStart >= -0.001) {
    double position = m_dPlayStart;
    if (m_pVideoDecoder) {
#ifdef MV_PREVIEW_PLAYER
      m_pVideoDecoder->Seek(m_dPlayStart, 1u);
      position = m_pVideoDecoder->GetOffset();
#else
      position = m_pVideoDecoder->Seek(m_dPlayStart, 1u);
#endif
    }
    if (m_pAudioDecoder) m_pAudioDecoder->Seek(position);
    m_dLastSeekMovieTime = position;
  } else {
    m_dPlayStart = 0;
  }

  printf("Player::svc ...\r\n");
  // OpenSound makes a new converter only if the format needs one.
  m_pConverter.reset();
  if (m_pAudioDecoder) OpenSound();

  m_dwClockOrigin = PlayerSystemMs();
  m_dwPausedTotal = 0;
  run.lastMeasure = m_dwClockOrigin;
  run.start = m_dPlayStart;
  // Worked case: start unset (0), the decoder left at offset 25 s by an idle seek, and a held
  // frame at 25.04 s. firstFrameTime becomes 25.04 − 25 = 0.04, so that frame's frameTime is 25 s.
  run.held = m_pVideoDecoder ? m_pVideoDecoder->GetFrame() : nullptr;
  // The stamp the play start would have, not that of the held frame: after
  // a seek made while idle the held frame lies further on, and the played
  // time must not restart at 0 there. Never below 0, which reads as unset.
  run.firstFrameTime =
      run.held && run.held->llPTS >= 0
          ? std::max(0.0, FrameSeconds(run.held) - (m_pVideoDecoder->GetOffset() - m_dPlayStart))
          : -1.0;
}

// Paused: seeks and steps move the picture at once; the sound follows on
// resume.
bool PlayerControl::PauseUntilResumed(PlayRun& run) {
  const uint32_t pauseStart = PlayerSystemMs();
  // The device is paused while waiting; polling every 10 ms lets seeks, steps and repaints act
  // meanwhile.
  if (m_pSound) m_pSound->Pause();
  bool moved = false;
  SleepMs(10);
  while (State() == kPaused) {
    if (MoveWhilePaused(run)) moved = true;
    SleepMs(10);
  }
  // Stopped while paused: the sound is not resumed.
  if (m_hStopEvent->Wait(0) == 0) return false;
  double t = -1;
  uint32_t flag = 0;
  // Picks up a seek that arrived between the last poll and the resume.
  GetSeek(&t, &flag);
  if (t > -0.001) {
    if (m_pVideoDecoder) {
      m_pVideoDecoder->Seek(m_dPlayStart + t, flag);
      m_dLastSeekMovieTime = m_pVideoDecoder->GetOffset();
      m_bVideoEnded = 0;
      run.held = nullptr;
    } else {
      m_dLastSeekMovieTime = m_dPlayStart + t;
    }
    moved = true;
  }
  // Unsigned subtraction stays right across the 32-bit clock wrap.
  m_dwPausedTotal += PlayerSystemMs() - pauseStart;
  // After any move, the sound restarts from the new picture position with fresh converter and time
  // codes, and the clock restarts there.
  if (moved) {
    if (m_pSound && m_pAudioDecoder) m_pAudioDecoder->Seek(m_dLastSeekMovieTime);
    if (m_pSound) m_pSound->Stop();
    Reset();
    m_dwClockOrigin = PlayerSystemMs();
    m_dwPausedTotal = 0;
  }
  if (m_pAudioDecoder && m_pSound) m_pSound->Play();
  return true;
}

bool PlayerControl::MoveWhilePaused(PlayRun& run) {
  bool moved = false;
  double t = -1;
  uint32_t flag = 0;
  GetSeek(&t, &flag);
  // A seek takes priority over a step within the same turn.
  if (t > -0.001) {
    if (m_pVideoDecoder) {
      const double landed = m_pVideoDecoder->Seek(m_dPlayStart + t, flag);
      run.held = nullptr;  // frames live only until the decoder moves
      ShowFrame();
      m_bVideoEnded = 0;
      m_dPlayedTime = landed - m_dPlayStart;
    } else {
      m_dPlayedTime = t;
    }
    m_dLastSeekMovieTime = m_dPlayStart + m_dPlayedTime;
    moved = true;
  }
#ifdef MV_PREVIEW_PLAYER
  else if (GetForwad() > 0) {
    if (m_pVideoDecoder) {
      // The count of frames advanced feeds the frame-rate measure.
      const int n = m_pVideoDecoder->Forward(1);
      run.held = nullptr;
      ShowFrame();
      run.frames += n;
      m_dPlayedTime = m_pVideoDecoder->GetOffset() - m_dPlayStart;
      m_dLastSeekMovieTime = m_dPlayedTime + m_dPlayStart;
      moved = true;
    }
    // The step is consumed even without video, so it cannot stay queued.
    AddForwad(-1);
  }
#endif
  if (get_update_msg()) {
#ifdef MV_PREVIEW_PLAYER
    ShowFrame();
    UpdateViews();
#else
    if (m_pVideoDecoder && m_pView) {
      ShowFrame();
      UpdateViews();
    }
#endif
  }
  return moved;
}

// A seek while playing: a restart point.
void PlayerControl::SeekWhilePlaying(PlayRun& run) {
  double t = -1;
  uint32_t flag = 0;
  GetSeek(&t, &flag);
  if (t <= -0.001) return;
  const bool sound = m_pAudioDecoder && m_pSound;
  // The device stops and the buffers reset before the decoders move, so the callback never mixes
  // sound from both positions.
  if (sound) {
    m_pSound->Stop();
    Reset();
  }
  if (m_pVideoDecoder) {
    m_pVideoDecoder->Seek(m_dPlayStart + t, flag);
    m_bVideoEnded = 0;
    t = m_pVideoDecoder->GetOffset() - m_dPlayStart;
    run.held = nullptr;
  }
  m_dLastSeekMovieTime = t + m_dPlayStart;
  if (sound) {
    // Audio is moved to where the video landed, not to the requested time.
    m_pAudioDecoder->Seek(m_dLastSeekMovieTime);
    m_pAudioDecoder->GetOffset();
    m_pSound->Play();
  }
  m_dPlayedTime = t;
  m_dwClockOrigin = PlayerSystemMs();
  m_dwPausedTotal = 0;
#ifndef MV_PREVIEW_PLAYER
  double pending = -1;
  {
    std::lock_guard<std::mutex> hold(m_seekLock);
    pending = m_dSeekTime;
  }
  printf("m_dSeekTime = %f m_dLastSeekMovieTime = %f\r\n", pending, m_dLastSeekMovieTime);
#endif
}

bool PlayerControl::PlayLengthReached() const {
  // Example: length 90 s with 89.9995 s played gives 89.9995 + 0.001 ≥ 90, so playback ends.
  if (!(m_dPlayLength > 0.001 && m_dPlayedTime + 0.001 >= m_dPlayLength)) return false;
  printf("PlayedTime >= PlayLength  %f, %f Exit.\r\n", m_dPlayedTime.load(), m_dPlayLength - m_dPlayStart);
  return true;
}

bool PlayerControl::StreamsEnded(bool audioFinished) const {
  // Each stream present must be finished. Having no sound device counts as finished even when
  // there is an audio decoder.
  if (!((!m_pVideoDecoder || m_bVideoEnded) && (!m_pSound || audioFinished))) return false;
#ifndef MV_PREVIEW_PLAYER
  printf("finish\r\n");
#endif
  return true;
}

// The held frame is shown when the sound (or, without it, the clock) has
// reached its time.
bool PlayerControl::ShowDueFrame(PlayRun& run, bool audioFinished, int64_t& elapsed) {
#ifdef MV_PREVIEW_PLAYER
  const bool nothingToShow = m_bVideoEnded || !m_pVideoDecoder;
#else
  const bool nothingToShow = m_bVideoEnded || !m_pVideoDecoder || !m_pView;
#endif
  // Returning true here lets UpdatePlayedTime run, which is how audio-only playback advances.
  if (nothingToShow) {
    SleepMs(30);
    return true;
  }
  if (!run.held) run.held = m_pVideoDecoder->GetFrame();
  // A missing frame marks the video as ended; StreamsEnded can then end the run on the next turn.
  if (!run.held) {
#ifdef MV_PREVIEW_PLAYER
    printf("GetVideiFrame() is nil .. exit.\r\n");
#else
    printf("GetVideoFrame() is nil .. exit.\r\n");
#endif
    m_bVideoEnded = 1;
    SleepMs(30);
    return false;
  }
  const int64_t frameMs = run.held->llPTS / 10000;
  const double frameSeconds = double(frameMs) / 1000.0;
#ifdef MV_PREVIEW_PLAYER
  // The preview build accepts a negative first stamp; the movie build waits for a frame with a
  // non-negative one.
  if (run.firstFrameTime < 0) run.firstFrameTime = frameSeconds;
#else
  if (run.firstFrameTime < 0 && run.held->llPTS >= 0) run.firstFrameTime = frameSeconds;
#endif
  run.frameTime = frameSeconds - run.firstFrameTime;
  bool due;
  // With live sound, a frame is due once its millisecond stamp is reached by the heard stamp.
  if (m_pAudioDecoder && m_pSound && !audioFinished) {
    due = frameMs <= GetAudioPlayPTS();
  } else {
    // Once the sound has finished, its play time stops advancing, so the clock takes over.
    if (audioFinished) elapsed = ElapsedMs();
    // Example: play start 0, restart point 5 s and frameTime 5.5 s give (5.5 − 5) × 1000 + 0.5 →
    // 500, so the frame is due at 500 ms elapsed.
    due = elapsed >= int64_t((run.frameTime - m_dLastSeekMovieTime + m_dPlayStart) * 1000.0 + 0.5);
  }
  if (!due) {
    SleepMs(1);
    return false;
  }
  ShowFrame();
  const int n = m_pVideoDecoder->Forward(1);
  run.frames += n;
  run.held = nullptr;
  // Stepping fewer than one frame marks the video as ended.
  if (n < 1) {
    printf("Failed to Forward().\r\n");
    m_bVideoEnded = 1;
    return false;
  }
  return true;
}

// The frame rate over the last two seconds and the played time.
void PlayerControl::UpdatePlayedTime(PlayRun& run, int64_t elapsed) {
  const uint32_t now = PlayerSystemMs();
  // Measured at least every 2000 ms, e.g. 50 frames over 2000 ms round to 25.
  if (now - run.lastMeasure > 1999) {
    m_nFrameRate = int32_t(double(run.frames - run.framesAtMeasure) * 1000.0 / double(now - run.lastMeasure) + 0.5);
    run.lastMeasure = now;
    run.framesAtMeasure = run.frames;
  }
  if (m_pVideoDecoder) {
    // run.start is the play start the run began with, so this equals frameTime unless the play
    // start changed during the run.
    m_dPlayedTime = run.frameTime - m_dPlayStart + run.start;
  } else {
    // Audio-only: elapsed since the restart point, added to its movie time, e.g. 1500 ms after 30
    // s gives 31.5 s.
    run.frameTime = double(elapsed) / 1000.0 + m_dLastSeekMovieTime;
    m_dPlayedTime = run.frameTime - run.start;
  }
#ifndef MV_PREVIEW_PLAYER
  PostMessage(m_hCallbackWnd, WM_PLAYER_EVENT, 1, 0);
#endif
}

void PlayerControl::EndRun(const PlayRun& run) {
#ifdef MV_PREVIEW_PLAYER
  printf("Player::svc End.\r\n");
#endif
  if (m_pSound) m_pSound->Close();
#ifndef MV_PREVIEW_PLAYER
  // The end event goes out only when playback finished by itself, not when Stop ended it.
  if (run.endedByItself) PostMessage(m_hCallbackWnd, WM_PLAYER_EVENT, 2, 0);
#else
  (void)run;
#endif
}
