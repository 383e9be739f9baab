// The worker body: three loops (audio and video, video only, audio only)
// that pull frames, interleave them by time, write them through the encoder
// host and report progress and the result.
#include <chrono>
#include <cmath>
#include <cstring>
#include <vector>

#include "ConvThread.h"
#include "LogClient.h"
#include "MsgEvent.h"
#include "PortTypes.h"

namespace {

// Marks a missing stamp on a frame and an unset time in the loop states. The fake test source also
// writes -1 for its unstamped pictures.
constexpr int64_t kNoTime = -1;
// All int64 times in the loops use this unit. At 25 fps one picture is 10000000 / 25 = 400000.
constexpr int64_t kSecond = 10000000;  // 100 ns units
// The silence is written in pieces of at most this length. At 48 kHz one piece is 1920 sample
// frames.
constexpr int kSilencePiece = 400000;  // 40 ms
// One zero buffer is shared by all silence pieces. A piece's byte count is capped to the whole
// sample frames that fit in it.
constexpr size_t kSilenceBytes = 1 << 20;

// Milliseconds cut to 32 bits. Callers subtract two readings as uint32, so the difference stays
// right across a wrap.
uint32_t NowMs() {
  using namespace std::chrono;
  return uint32_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// Finite, non-negative seconds for the time records.
uint32_t ToMs(double seconds) {
  // NaN, infinity, zero and negative values all give 0, so GetTimeData never sees them. For
  // example, 1.5 s gives 1500.
  if (!std::isfinite(seconds) || seconds <= 0) return 0;
  // 4294967 s is the largest whole-second count whose milliseconds fit in uint32; anything longer
  // saturates.
  return seconds >= 4294967.0 ? 0xFFFFFFFFu : uint32_t(seconds * 1000);
}

// PCM byte rate, for example 48000 Hz × 2 channels × 16 bits / 8 = 192000 bytes/s. A zero field
// gives 0, which the loops take as the end of the audio.
int64_t BytesPerSecond(const MEDIA_FRAME* f) {
  return int64_t(f->audio.nSampleRate) * f->audio.nChannels * f->audio.nBitsPerSample / 8;
}

// A null frame, an empty size or a missing buffer all count as no samples.
bool HasSamples(const MEDIA_FRAME* f) { return f && f->audio.nDataSize > 0 && f->audio.pData; }

// Keeps speed and remaining time to finite values.
struct Meter {
  // The clock starts when the loop's state object is built, which happens after the file is
  // created and the seek is done.
  uint32_t start = NowMs();
  // Time of the last speed measurement. The speed and remaining time below stay 0 until the first
  // measurement.
  uint32_t last = start;
  double speed = 0;
  double remain = 0;
  uint32_t Elapsed() const { return NowMs() - start; }
};

}  // namespace

// Handed to EWCloseMediaFile as a plain function, with `this` as the user pointer. It forwards the
// muxer's progress codes to the caller's callback with the caller's own user pointer.
uint32_t ConvThread::RelayMuxProgress(void* user, uint32_t code, uint32_t value, uint32_t info) {
  auto* self = static_cast<ConvThread*>(user);
  return self->m_pCallback ? self->m_pCallback(self->m_pUser, code, value, info) : 1;
}

// Having no stop event counts as aborted. Otherwise the conversion is aborted when a zero-timeout
// Wait returns 0.
bool ConvThread::Aborted() const { return !m_hStopEvent || m_hStopEvent->Wait(0) == 0; }

// Polls every 10 ms while paused and checks for abort before each sleep. It checks once more after
// the loop, so an abort seen while running also ends the conversion.
bool ConvThread::WaitWhilePaused() {
  while (State() == kPaused) {
    if (Aborted()) return false;
    SyncSleepMs(10);
  }
  return !Aborted();
}

// A length of 0.001 s or less (the default -1 included) means no limit. With a length of 3, the
// loop stops at the first pass whose position is at least 3.
bool ConvThread::LengthReached(double position) const { return m_dLength > 0.001 && position >= m_dLength; }

// wParam 0 carries progress from 0 to 10000, and wParam 100 carries the result code.
void ConvThread::Post(uintptr_t wParam, uintptr_t lParam) const {
  // Without a window nobody is named: nothing is posted.
  if (m_hWnd) PostMessage(m_hWnd, WM_CONVERT_EVENT, wParam, lParam);
}

// nProgress is in hundredths of a percent. For example, position 15 of a 60 s conversion gives
// 2500 and nPercent 25. A zero conversion length counts as complete (10000).
MC_PROGRESS_INFO ConvThread::Record(double position, MEDIA_FRAME* preview, uint32_t elapsedMs, double remain,
                                    double speed) const {
  MC_PROGRESS_INFO info;
  memset(&info, 0, sizeof(info));
  info.dConvLength = m_dConvLength;
  info.dPosition = position;
  double progress = m_dConvLength > 0 ? 10000.0 * position / m_dConvLength : 10000.0;
  if (!std::isfinite(progress) || progress < 0) progress = 0;
  info.nProgress = int32_t(std::min(10000.0, std::trunc(progress)));
  info.nPercent = info.nProgress / 100;
  // m_bPreview is atomic because EnablePreview may change it from another thread while the worker
  // runs.
  info.pPreview = m_bPreview ? preview : nullptr;
  info.tElapsed = GetTimeData(elapsedMs);
  info.tRemain = GetTimeData(ToMs(remain));
  info.dDone = position;
  info.dSpeed = std::isfinite(speed) ? speed : 0;
  return info;
}

// Callers check m_pCallback before calling this. A return of 0 from the callback makes the loop
// end with MC_RESULT_STOPPED.
bool ConvThread::Report(MC_PROGRESS_INFO& info) {
  Post(0, uintptr_t(info.nProgress));
  return m_pCallback(m_pUser, MC_CODE_PROGRESS, uint32_t(info.nProgress), reinterpret_cast<uintptr_t>(&info)) != 0;
}

// A failure takes a short path without a record. Any other result gets a record forced to the full
// length. Only MC_RESULT_DONE sends the final 10000 progress report, so stopped and aborted runs
// never show a full bar.
void ConvThread::Finish(int result, double position, double speed, uint32_t elapsedMs) {
  if (result == MC_RESULT_FAILED) {
    FailedToCreate();
    return;
  }
  // The record carries no preview and a remaining time of 0.
  MC_PROGRESS_INFO info = Record(position, nullptr, elapsedMs, 0, speed);
  info.dConvLength = info.dDone = m_dConvLength;
  info.nPercent = 100;
  info.nProgress = 10000;
  if (result == MC_RESULT_DONE) {
    Post(0, 10000);
    if (m_pCallback) m_pCallback(m_pUser, MC_CODE_PROGRESS, 10000, reinterpret_cast<uintptr_t>(&info));
  }
  Post(100, uintptr_t(result));
  if (m_pCallback) m_pCallback(m_pUser, MC_CODE_FINISHED, uint32_t(result), reinterpret_cast<uintptr_t>(&info));
}

// The result is sent with info 0, so a failed run has no progress record in its final call.
void ConvThread::FailedToCreate() {
  Post(100, MC_RESULT_FAILED);
  if (m_pCallback) m_pCallback(m_pUser, MC_CODE_FINISHED, MC_RESULT_FAILED, 0);
}

// Passes a null stream description for any stream that is not asked for or has no decoder. On
// failure it only logs; the caller reports the result.
HMEDIAFILE ConvThread::CreateFile(const std::wstring& name, bool withVideo, bool withAudio) {
  const StreamInfo* vs = withVideo && m_pVideo ? m_pVideo->GetStreamInfo() : nullptr;
  const StreamInfo* as = withAudio && m_pAudio ? m_pAudio->GetStreamInfo() : nullptr;
  HMEDIAFILE file = EWCreateMediaFile(name.c_str(), &m_EncParam, vs ? &vs->videoInfo : nullptr,
                                      as ? &as->audioInfo : nullptr);
  if (!file) LogEx(L"MovieConv::Failed to create the file [%ls].", name.c_str());
  return file;
}

// A null handle returns 0, so closing a part already closed by a split does nothing. The handle is
// nulled whether or not the close succeeded. Only the final close relays the muxer's progress.
int ConvThread::CloseFile(HMEDIAFILE& file, bool withCallback) {
  if (!file) return 0;
  const int ok = EWCloseMediaFile(file, withCallback && m_pCallback ? &ConvThread::RelayMuxProgress : nullptr,
                                  withCallback ? this : nullptr);
  file = nullptr;
  if (ok) return 0;
  Log(L"MovieConv::Failed to finish the file.");
  return MC_RESULT_FAILED;
}

// A failed close turns any result into MC_RESULT_FAILED, which Finish then reports through
// FailedToCreate.
int ConvThread::End(HMEDIAFILE& file, int result, double position, double speed, uint32_t elapsedMs) {
  if (CloseFile(file, true) != 0) result = MC_RESULT_FAILED;
  Finish(result, position, speed, elapsedMs);
  return result;
}

// Applies to mode 1 only; m_nSplitValue is in milliseconds. For example, with a value of 4000 and
// a part starting at 4.0 s: position 7.9995 gives trunc(3999.5) = 3999, which is not due yet,
// while 8.0 gives 4000, which is due.
bool ConvThread::SplitDue(double position, double splitStart) const {
  return m_nSplitMode == 1 && std::trunc((position - splitStart) * 1000) >= double(m_nSplitValue);
}

// Sets both the picture duration and the number of pictures expected. A rate must be finite and
// above 0.0001 to be taken.
double ConvThread::SourceFrameRate() const {
  const StreamInfo* vs = m_pVideo ? m_pVideo->GetStreamInfo() : nullptr;
  const double fps = vs ? vs->videoInfo.dFrameRate : 0;
  if (fps > 0.0001 && std::isfinite(fps)) return fps;
  return m_EncParam.video.dFrameRate > 0.0001 ? m_EncParam.video.dFrameRate : 25.0;
}

// With splitting, the first part already gets a generated name, which CreateNewClip also records
// as a target. Only the two loops that have video call this.
HMEDIAFILE ConvThread::CreateFirstFile(bool withAudio) {
  HMEDIAFILE file = CreateFile(m_nSplitMode == 1 ? CreateNewClip() : m_strOutput, true, withAudio);
  if (!file) FailedToCreate();
  return file;
}

// A stream shorter than 0.001 s counts as absent. If no video qualifies, the run always goes to
// the audio-only loop, which does its own checks.
int ConvThread::svc() {
  const double videoLength = SourceVideoDuration(m_pVideo);
  const double audioLength = SourceAudioDuration(m_pAudio);
  if (m_dBegin < 0) m_dBegin = 0;
  int result;
  if (!m_EncParam.bNoVideo && m_pVideo && videoLength >= 0.001) {
    if (!m_EncParam.bNoAudio && m_pAudio && audioLength >= 0.001) {
      result = process();
    } else {
      // The decoder of a zero-length audio stream is dropped and bNoAudio is set, so
      // GetEncodeParam afterwards shows the output as video only.
      if (m_pAudio && audioLength < 0.001) m_pAudio = nullptr;
      m_EncParam.bNoAudio = 1;
      result = process_video_only();
    }
  } else {
    if (m_pVideo && videoLength < 0.001) m_pVideo = nullptr;
    m_EncParam.bNoVideo = 1;
    result = process_audio_only();
  }
  Log(L"Encoding thread Exit.");
  return result;
}

// The state of the audio-and-video loop. Times are 100 ns; "source clock"
// is the decoders' own, "output clock" the file's.
struct ConvThread::AvState {
  // total = round(fps × length), for example 25 × 10 = 250 pictures. period = total / 7500,
  // clamped to 3..45: 250 pictures give 3, and 360000 pictures give 45.
  AvState(double framesPerSecond, double convLength)
      : fps(framesPerSecond),
        total(int64_t(std::trunc(fps * std::max(0.0, convLength) + 0.5))),
        period(std::min<int64_t>(45, std::max<int64_t>(3, total / 7500))),
        frameTime(int64_t(std::llround(kSecond / fps))) {}

  // The output time of the current picture: its own time moved onto the
  // audio's clock; an unstamped one follows the last picture.
  int64_t OutTime() const {
    // A stamped picture is its PTS plus videoShift, which is the latest gap between the output
    // clock and the source audio clock. An unstamped picture follows the last picture by one frame
    // time; the first unstamped picture takes the end of the audio written.
    if (!video) return kNoTime;
    if (video->llPTS != kNoTime) return video->llPTS + videoShift;
    return lastVideoOut == kNoTime ? runningAudio : lastVideoOut + frameTime;
  }
  // The output clock after `seconds` of audio in all.
  void AdvanceAudio(double seconds) {
    // Seconds are summed as a double and rounded once, so per-frame rounding does not pile up.
    // avOffset keeps the audio's start delay.
    audioSeconds += seconds;
    runningAudio = int64_t(std::llround(audioSeconds * kSecond)) + avOffset;
  }

  const double fps;
  const int64_t total;      // pictures expected
  const int64_t period;     // a report every `period` pictures
  const int64_t frameTime;  // one picture
  // The decoder's current frame, fetched again on each pass; it is null once the video has ended.
  MEDIA_FRAME* video = nullptr;  // the current picture
  // Seconds converted so far, advanced by audio bytes, by silence, or by one picture when only
  // pictures are left.
  double position = 0;
  bool audioDone = false, videoDone = false;
  int64_t lastAudioTime = kNoTime;  // source clock: start of the last audio frame
  bool offsetFixed = false;
  // Fixed at the first audio frame: how far that frame starts after the first picture on the
  // source clock.
  int64_t avOffset = 0;
  double audioSeconds = 0;   // audio written, at each frame's own byte rate
  int64_t runningAudio = 0;  // output clock: end of the audio written
  // Output clock minus source clock, as of the last audio frame written.
  int64_t videoShift = 0;
  // Absolute output time of the last picture, not relative to the part.
  int64_t lastVideoOut = kNoTime;
  int64_t partBase = 0;  // output-clock time of the part's first picture
  // Set when a part is opened. partBase is taken on the same pass, once the part's first picture
  // is known.
  bool partPending = false;
  int64_t i = 0;
  Meter meter;
  // Picture index at the last speed measurement.
  int64_t lastIndex = -1;
  // Position where the current part began.
  double splitStart = 0;
  std::vector<uint8_t> silence;
  MEDIA_FRAME silent{};
};

// Returns true when not splitting or when a file is already open. A part is only created after a
// split has closed the previous one.
bool ConvThread::OpenPartIfDue(HMEDIAFILE& file, bool withAudio) {
  if (m_nSplitMode != 1 || file) return true;
  file = CreateFile(CreateNewClip(), true, withAudio);
  return file != nullptr;
}

// Writes audio until the last written frame starts at or after the picture's stamp. For example,
// with a picture at PTS 400000 and 320000-long audio frames at 0, 320000 and 640000, the loop
// writes all three and then stops.
void ConvThread::FeedAudio(AvState& s, HMEDIAFILE file) {
  const MEDIA_FRAME* video = s.video;
  while (!s.audioDone) {
    if (!s.videoDone && video && video->llPTS != kNoTime && s.lastAudioTime != kNoTime &&
        video->llPTS <= s.lastAudioTime)
      break;
    // The length limit is checked before each audio frame.
    if (LengthReached(s.position)) break;
    MEDIA_FRAME* audio = m_pAudio->GetNextFrame();
    const int64_t bps = HasSamples(audio) ? BytesPerSecond(audio) : 0;
    // A frame with no byte rate ends the audio for the rest of the run.
    if (bps <= 0) {
      s.audioDone = true;
      break;
    }
    // An unstamped audio frame gets the source time implied by the audio written so far.
    const int64_t own = audio->llPTS != kNoTime ? audio->llPTS : s.runningAudio - s.videoShift;
    // If audio starts at 2000000 and the picture at 0, avOffset becomes 2000000, so the output
    // audio begins 0.2 s after the picture. Audio that starts earlier than the picture gives an
    // offset of 0.
    if (!s.offsetFixed) {
      s.offsetFixed = true;
      s.avOffset = (video && video->llPTS != kNoTime && video->llPTS < own) ? own - video->llPTS : 0;
      s.runningAudio = s.avOffset;
    }
    MEDIA_FRAME copy = *audio;
    // Stamps are output time minus the part base, so each part starts near 0.
    copy.llTimeStamp = copy.llPTS = s.runningAudio - s.partBase;
    EWWriteAudioData(file, &copy);
    // The duration comes from the frame's byte count at the frame's own rate.
    const double seconds = double(audio->audio.nDataSize) / double(bps);
    s.position += seconds;
    s.lastAudioTime = own;
    // Pictures stamped on the source clock after this frame are moved by the same amount this
    // frame was moved.
    s.videoShift = s.runningAudio - own;
    s.AdvanceAudio(seconds);
    // After the last picture one frame a pass, so that pause, abort and
    // progress still work.
    if (s.videoDone) break;
  }
}

// Silence uses the output's audio format, not the source's. It is written from the end of the
// audio so far up to the picture's time.
void ConvThread::PadWithSilence(AvState& s, int64_t upTo, HMEDIAFILE file) {
  // Silence up to this picture, measured on the audio written.
  const int64_t gap = upTo - s.runningAudio;
  const int rate = m_EncParam.audio.nSampleRate, channels = m_EncParam.audio.nChannels;
  const int bits = m_EncParam.audio.nBitsPerSample;
  const int64_t frameBytes = int64_t(channels) * bits / 8;
  // Nothing is written when the picture is not ahead of the audio or the output format has a zero
  // field.
  if (gap <= 0 || rate <= 0 || frameBytes <= 0) return;
  if (s.silence.empty()) s.silence.assign(kSilenceBytes, 0);
  MEDIA_FRAME& silent = s.silent;
  silent = MEDIA_FRAME{};
  silent.nType = MEDIA_FRAME_AUDIO;
  silent.audio.nSampleRate = rate;
  silent.audio.nChannels = channels;
  silent.audio.nBitsPerSample = bits;
  silent.audio.pData = s.silence.data();
  silent.audio.nBufferSize = int32_t(s.silence.size());
  const double bps = double(rate) * double(frameBytes);
  for (int64_t done = 0; done < gap;) {
    // For 48000 Hz stereo 16-bit, frameBytes is 4, and a 400000 piece gives round(1920) × 4 = 7680
    // bytes, capped to the buffer.
    const int64_t piece = std::min<int64_t>(kSilencePiece, gap - done);
    const int64_t bytes = std::min<int64_t>(int64_t(s.silence.size()) / frameBytes * frameBytes,
                                            std::llround(double(piece) * rate / kSecond) * frameBytes);
    // A gap too short to hold one sample frame ends the padding.
    if (bytes <= 0) break;
    silent.audio.nDataSize = int32_t(bytes);
    silent.nDuration = int32_t(piece);
    silent.llTimeStamp = silent.llPTS = s.runningAudio - s.partBase;
    EWWriteAudioData(file, &silent);
    // The clock advances by the bytes actually written, so runningAudio follows the sample count
    // rather than the piece length.
    s.AdvanceAudio(double(bytes) / bps);
    done += piece;
  }
  // Position advances by the whole gap, whatever was written.
  s.position += double(gap) / kSecond;
}

// The decode stamp is moved by the same amount as the PTS, so the distance between them is kept. A
// picture missing either stamp gets the PTS for both.
void ConvThread::WritePicture(AvState& s, int64_t out, HMEDIAFILE file) {
  const MEDIA_FRAME* video = s.video;
  const int64_t shifted = out - s.partBase;
  // Written as a copy whose stamps are moved.
  MEDIA_FRAME copy = *video;
  copy.llPTS = shifted;
  copy.llTimeStamp =
      video->llTimeStamp != kNoTime && video->llPTS != kNoTime ? video->llTimeStamp + (shifted - video->llPTS) : shifted;
  EWWriteVideoFrame(file, &copy);
  s.lastVideoOut = out;
}

// Measures every 2 s, every 1 s during the first 3 s, and at the last expected picture. For
// example, 100 pictures in 2000 ms at 25 fps give a speed of 100 × 1000 / 2000 / 25 = 2.0, and a
// remaining time of 0.02 s for each picture left.
bool ConvThread::MeasureAndReport(AvState& s) {
  Meter& meter = s.meter;
  const uint32_t now = NowMs();
  const uint32_t elapsed = now - meter.start, since = now - meter.last;
  if (since > 1999 || (since > 999 && elapsed < 3000) || s.i >= s.total - 1) {
    const int64_t k = s.i - 1;
    int64_t frames = k - s.lastIndex;
    // A first measurement covering a single picture is counted as 5 pictures.
    if (frames == 1 && s.i < 2) frames = 5;
    if (frames > 0 && since > 0) {
      meter.remain = double(since) / 1000.0 / double(frames) * double(std::max<int64_t>(0, s.total - k));
      meter.speed = double(frames) * 1000.0 / double(since) / s.fps;
    }
    meter.last = now;
    s.lastIndex = k;
  }
  // Because i starts at 0 and (-1) % period is -1, the first report is at i = 1. With a period of
  // 3, reports go out at i = 1, 4, 7 and so on, plus at the end.
  const bool reportTime = ((s.i - 1) % s.period == 0) || s.i >= s.total - 1;
  if (!m_pCallback || !reportTime || (s.videoDone && s.audioDone)) return true;
  MC_PROGRESS_INFO info = Record(s.position, s.video, elapsed, meter.remain, meter.speed);
  return Report(info);
}

// Audio seeks to the time the video actually reached, so both streams start together. If the video
// seek returns a negative time, the requested begin is used.
void ConvThread::SeekToBegin(bool withAudio) {
  if (m_dBegin <= 0) return;
  const double reached = m_pVideo->Seek(m_dBegin, 1);
  if (withAudio) m_pAudio->Seek(reached >= 0 ? reached : m_dBegin);
}

// Each pass runs these steps in order: pause check, end checks, reopen a part after a split, fetch
// the picture, fix the part base, audio up to the picture, silence or a picture step, write the
// picture, report, step the video, split check. A split closes the file at the end of a pass; the
// next pass opens the next part.
int ConvThread::process() {
  HMEDIAFILE file = CreateFirstFile(true);
  if (!file) return MC_RESULT_FAILED;
  SeekToBegin(true);
  AvState s(SourceFrameRate(), m_dConvLength);
  int result = MC_RESULT_DONE;
  for (;; ++s.i) {
    if (!WaitWhilePaused()) {
      result = MC_RESULT_ABORTED;
      break;
    }
    // The loop ends when the length is reached or both streams have ended.
    if (LengthReached(s.position) || (s.audioDone && s.videoDone)) break;
    if (!file) {
      if (!OpenPartIfDue(file, true)) {
        result = MC_RESULT_FAILED;
        break;
      }
      s.partPending = true;
    }
    s.video = s.videoDone ? nullptr : m_pVideo->GetFrame();
    if (!s.video) s.videoDone = true;
    if (s.partPending) {
      // The part base is the part's first picture, or the end of the audio written when there is
      // no picture.
      s.partBase = s.video ? s.OutTime() : s.runningAudio;
      s.partPending = false;
    }
    FeedAudio(s, file);
    const int64_t videoOut = s.OutTime();
    // Silence is written only while pictures remain after the audio has ended.
    if (s.audioDone && !s.videoDone && s.video)
      PadWithSilence(s, videoOut, file);
    else if (s.audioDone && !s.video)
      s.position += 1.0 / s.fps;
    if (!s.videoDone && s.video) WritePicture(s, videoOut, file);
    if (!MeasureAndReport(s)) {
      result = MC_RESULT_STOPPED;
      break;
    }
    // When Forward returns less than 1 the video is marked done, so no further frame is fetched.
    if (!s.videoDone) s.videoDone = m_pVideo->Forward(1) < 1;
    // Split parts close without the muxer callback; End closes the last part with it.
    if (SplitDue(s.position, s.splitStart)) {
      if (CloseFile(file, false) != 0) {
        result = MC_RESULT_FAILED;
        break;
      }
      s.splitStart = s.position;
    }
  }
  return End(file, result, s.position, s.meter.speed, s.meter.Elapsed());
}

// Each part of a video-only conversion starts at 0 from its own first
// stamped picture.
struct ConvThread::VideoOnlyState {
  // At 25 fps, frameTime is 400000.
  explicit VideoOnlyState(double framesPerSecond) : fps(framesPerSecond), frameTime(int64_t(std::llround(kSecond / fps))) {}

  // A copy of the picture with the part's stamps.
  MEDIA_FRAME Restamped(const MEDIA_FRAME* frame) {
    // Each part's offsets come from its first stamped picture. For example, if a part starts at
    // PTS 40000000, that picture gets 0 and the one at 40400000 gets 400000. Unstamped pictures
    // follow the last output by one frame time, starting at 0.
    const bool stamped = frame->llPTS != kNoTime;
    if (offsetPending && stamped) {
      offsetFirst = frame->llTimeStamp != kNoTime ? frame->llTimeStamp : frame->llPTS;
      offsetSecond = frame->llPTS;
      offsetPending = false;
      // Resetting lastOut makes unstamped pictures in the new part count from that part's base.
      lastOut = kNoTime;
    }
    MEDIA_FRAME copy = *frame;
    if (stamped && !offsetPending) {
      copy.llPTS = frame->llPTS - offsetSecond;
      copy.llTimeStamp = frame->llTimeStamp != kNoTime ? frame->llTimeStamp - offsetFirst : copy.llPTS;
    } else {
      copy.llPTS = copy.llTimeStamp = lastOut == kNoTime ? 0 : lastOut + frameTime;
    }
    lastOut = copy.llPTS;
    return copy;
  }
  // For a stamped picture, position is its PTS minus the first stamped PTS of the whole run, not
  // of the part. An unstamped picture adds 1/fps.
  void Advance(const MEDIA_FRAME* frame) {
    if (frame->llPTS == kNoTime) {
      position += 1.0 / fps;
      return;
    }
    if (firstTime == kNoTime) firstTime = frame->llPTS;
    position = double(frame->llPTS - firstTime) / kSecond;
  }

  const double fps;
  const int64_t frameTime;
  double position = 0;
  int64_t firstTime = kNoTime;
  bool offsetPending = true;
  int64_t offsetFirst = 0, offsetSecond = 0;
  int64_t lastOut = kNoTime;
  double splitStart = 0;
  Meter meter;
  // Position at the last speed measurement; lastReport is the time of the last report.
  double measuredPosition = 0;
  uint32_t lastReport = meter.start;
};

// Speed is seconds converted per second of wall time, measured after more than 999 ms. Reports go
// out at most once per 80 ms. Remaining time is the length left divided by the speed.
bool ConvThread::ReportVideoOnly(VideoOnlyState& s, MEDIA_FRAME* frame) {
  Meter& meter = s.meter;
  const uint32_t now = NowMs();
  if (now - meter.last > 999) {
    meter.speed = 1000.0 * (s.position - s.measuredPosition) / double(now - meter.last);
    meter.last = now;
    s.measuredPosition = s.position;
  }
  if (!m_pCallback || now - s.lastReport <= 79) return true;
  meter.remain = meter.speed > 0 ? (m_dConvLength - s.position) / meter.speed : 0;
  // No preview picture is sent for the COPY format.
  const bool copyFormat = m_EncParam.dwFileFormat == FourCC("COPY");
  MC_PROGRESS_INFO info =
      Record(s.position, copyFormat ? nullptr : frame, now - meter.start, meter.remain, meter.speed);
  s.lastReport = now;
  return Report(info);
}

// Ends at a missing frame, at the length limit, on stop or abort, or when Forward returns 0 or
// less. The last picture is written before that check. After a split, the next pass opens the next
// part before writing.
int ConvThread::process_video_only() {
  HMEDIAFILE file = CreateFirstFile(false);
  if (!file) return MC_RESULT_FAILED;
  SeekToBegin(false);
  VideoOnlyState s(SourceFrameRate());
  int result = MC_RESULT_DONE;
  for (;;) {
    if (!WaitWhilePaused()) {
      result = MC_RESULT_ABORTED;
      break;
    }
    MEDIA_FRAME* frame = m_pVideo->GetFrame();
    if (!frame || LengthReached(s.position)) break;
    if (!OpenPartIfDue(file, false)) {
      result = MC_RESULT_FAILED;
      break;
    }
    MEDIA_FRAME copy = s.Restamped(frame);
    EWWriteVideoFrame(file, &copy);
    s.Advance(frame);
    if (!ReportVideoOnly(s, frame)) {
      result = MC_RESULT_STOPPED;
      break;
    }
    if (m_pVideo->Forward(1) <= 0) break;
    if (SplitDue(s.position, s.splitStart)) {
      if (CloseFile(file, false) != 0) {
        result = MC_RESULT_FAILED;
        break;
      }
      s.offsetPending = true;  // taken from the next part's own first picture
      s.splitStart = s.position;
    }
  }
  return End(file, result, s.position, s.meter.speed, s.meter.Elapsed());
}

// Speed, remaining time and the reports of an audio-only conversion.
struct ConvThread::AudioOnlyState {
  double position = 0, measuredPosition = 0;
  // Samples are counted per sample value, across all channels.
  int64_t samples = 0, reportedSamples = 0;
  int64_t i = 0;
  Meter meter;
};

// Measures on the first two passes, and otherwise every 2 s (every 1 s during the first 3 s).
// Reports go out when i - 1 is a multiple of 30 (i = 1, 31, 61…) and more than 1000 samples have
// been written since the last report.
bool ConvThread::ReportAudioOnly(AudioOnlyState& s) {
  Meter& meter = s.meter;
  const uint32_t now = NowMs();
  const uint32_t elapsed = now - meter.start, since = now - meter.last;
  if (since > 1999 || (since > 999 && elapsed < 3000) || s.i <= 1) {
    if (since > 0) {
      meter.speed = (s.position - s.measuredPosition) / (double(since) / 1000.0);
      meter.remain = meter.speed > 0 ? (m_dConvLength - s.position) / meter.speed : 0;
    }
    meter.last = now;
    s.measuredPosition = s.position;
  }
  if (!m_pCallback || (s.i - 1) % 30 != 0 || s.samples - s.reportedSamples <= 1000) return true;
  MC_PROGRESS_INFO info = Record(s.position, nullptr, elapsed, meter.remain, meter.speed);
  s.reportedSamples = s.samples;
  return Report(info);
}

// svc also ends up here when neither stream qualifies, so the audio decoder and duration are
// checked again. Audio-only output is never split.
int ConvThread::process_audio_only() {
  if (!m_pAudio || SourceAudioDuration(m_pAudio) < 0.0001) {
    Log(L"MovieConv::Without audio decoder or zero length.");
    FailedToCreate();
    return MC_RESULT_FAILED;
  }
  HMEDIAFILE file = CreateFile(m_strOutput, false, true);
  if (!file) {
    FailedToCreate();
    return MC_RESULT_FAILED;
  }
  // Seeks even when the begin is 0.
  m_pAudio->Seek(m_dBegin);
  AudioOnlyState s;
  int result = MC_RESULT_DONE;
  for (;; ++s.i) {
    if (!WaitWhilePaused()) {
      result = MC_RESULT_ABORTED;
      break;
    }
    MEDIA_FRAME* frame = m_pAudio->GetNextFrame();
    const int64_t bps = HasSamples(frame) ? BytesPerSecond(frame) : 0;
    if (bps <= 0 || LengthReached(s.position)) break;
    // Stamped frames keep their source stamps. With a begin of 2 s and 0.5 s already written, an
    // unstamped frame gets 25000000.
    MEDIA_FRAME copy = *frame;
    // Unstamped: the time of the bytes written before it.
    if (frame->llPTS == kNoTime) copy.llPTS = copy.llTimeStamp = std::llround((m_dBegin + s.position) * kSecond);
    EWWriteAudioData(file, &copy);
    // Sizes below 8 bits per sample are not counted.
    if (frame->audio.nBitsPerSample >= 8) s.samples += frame->audio.nDataSize / (frame->audio.nBitsPerSample / 8);
    s.position += double(frame->audio.nDataSize) / double(bps);
    if (!ReportAudioOnly(s)) {
      result = MC_RESULT_STOPPED;
      break;
    }
  }
  return End(file, result, s.position, s.meter.speed, s.meter.Elapsed());
}
