/*
 * Keeps a list of conversion tasks and converts them on the BaseThread worker. Run resets the
 * run's progress and starts the thread. svc then calls RunTask once per task, or once for a merged
 * run. RunTask builds the sources, creates the engine and polls it for stop and pause. The engine
 * reports back through EngineCallback, which routes to OnProgress, OnFinished and OnMuxProgress;
 * these update m_progress under m_lock and pass packed values to the caller's callback. The
 * preview view and engine handle are atomics so the GUI thread can change preview settings while a
 * conversion runs.
 */
#include "ConvListImpl.h"

#include <QMetaObject>
#include <QWidget>

#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>

#include <unistd.h>

#include "AVEffect.h"
#include "DecodeFront/DecodeFront.h"
#include "ImageView.h"
#include "LogClient.h"
#include "Slideshow.h"
#include "TaskEffects.h"

namespace {

// MCWait time-out in RunTask's poll loop, so stop and pause requests reach a running engine within
// about 50 ms.
constexpr uint32_t kPollMs = 50;
// Sleep step while paused between tasks in svc: usleep(10 * 1000).
constexpr unsigned kPausedSleepMs = 10;

// Steady clock, so nElapsed is not moved by wall-clock changes.
uint64_t NowMs() {
  using namespace std::chrono;
  return uint64_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

double TaskLength(const TaskItem& t) {
  return t.dOutputEnd >= 0.001 ? t.dOutputEnd - t.dOutputBegin : t.dSourceEnd - t.dSourceBegin;
}

// Prints a line on standard output and writes it to the log.
void Trace(const char* text) {
  printf("%s\n", text);
  fflush(stdout);
  LogEx(L"%s", text);
}

}  // namespace

ConvListImpl::ConvListImpl() = default;

// DestroyPreview also runs here, so a view made by InitPreview is released even if the caller
// never destroys it.
ConvListImpl::~ConvListImpl() {
  Stop();
  DestroyPreview();
}

void ConvListImpl::AddTask(const TaskItem& item) {
  // Tasks cannot be added while the worker is active; the same item added twice is kept and
  // counted twice.
  if (IsActive()) return;
  m_tasks.push_back(item);
  std::lock_guard<std::mutex> lock(m_lock);
  // The total is only ever added to here and is not reset by Run; RunTask lowers it when the audio
  // limit cuts a task.
  m_progress.dTotalLength += TaskLength(item);
}

// Null out or an out-of-range index returns false and leaves out untouched.
bool ConvListImpl::GetTask(int index, TaskItem* out) const {
  if (!out || index < 0 || index >= int(m_tasks.size())) return false;
  *out = m_tasks[size_t(index)];
  return true;
}

// Returns 0 without starting when there are no tasks or a run is active, else Start's result.
int ConvListImpl::Run(QWidget* window, int merge) {
  if (m_tasks.empty() || IsActive()) return 0;
  m_merge = merge != 0;
  m_window = window;
  {
    std::lock_guard<std::mutex> lock(m_lock);
    // A merged run reports one task even though svc converts a single task unmerged; the count is
    // 1 either way.
    m_progress.nTaskCount = m_merge ? 1 : int(m_tasks.size());
    m_progress.dConvertedLength = 0;
    m_progress.dReserved = 0;
  }
  // Converted length starts over at 0 for each run.
  m_finishedLength = 0;
  m_startMs = NowMs();
  return Start();
}

void ConvListImpl::GetProgress(tagConvertProgressInfo* out) {
  if (!out) return;
  std::lock_guard<std::mutex> lock(m_lock);
  *out = m_progress;
}

// True when the stop event is signalled, and also when there is no stop event at all.
bool ConvListImpl::StopRequested() const { return !m_hStopEvent || m_hStopEvent->Wait(0) == 0; }

// wParam is always 0; without a callback the message is dropped.
void ConvListImpl::Notify(uint32_t message, uintptr_t lParam) {
  if (m_callback) m_callback(m_window, message, 0, lParam);
}

int ConvListImpl::svc() {
  {
    std::lock_guard<std::mutex> lock(m_lock);
    m_progress.nState = 1;
  }
  char line[256];
  snprintf(line, sizeof(line), "ConvListImpl::svc %d tasks.", int(m_tasks.size()));
  Trace(line);
  // One task is converted on its own even when merging was asked for.
  const bool merge = m_merge && m_tasks.size() != 1;
  // Merged, the loop runs once with index 0 and RunTask reads all tasks.
  const int runs = merge ? 1 : int(m_tasks.size());
  for (int i = 0; i < runs; ++i) {
    // Stop is checked before the pause wait and again after it, since a stop may arrive while
    // paused.
    if (StopRequested()) break;
    while (Paused() && !StopRequested()) usleep(kPausedSleepMs * 1000);
    if (StopRequested() || i >= int(m_tasks.size())) break;
    // In a merged run only the first task gets a status.
    m_tasks[size_t(i)].nStatus = RunTask(i, merge);
  }
  {
    std::lock_guard<std::mutex> lock(m_lock);
    // The ended state is set before CL_MSG_END, so a callback that reads progress sees state 2.
    m_progress.nState = 2;
  }
  Notify(CL_MSG_END, 0);
  Trace("ConvListImpl::svc end() ");
  return 0;
}

int ConvListImpl::RunTask(int i, bool merge) {
  // Works on a copy, so the decoder and effect calls that take the item's fields by address or
  // reference do not touch the stored list.
  TaskItem task = m_tasks[size_t(i)];
  LogEx(L"start task[%d]\r\n\t\tIn [%ls]\r\n\t\tOut[%ls]", i, task.szSourcePath, task.szOutputPath);
  printf("start task[%d]\r\n\t\tIn [%ls]\r\n\t\tOut[%ls]\n", i, task.szSourcePath, task.szOutputPath);
  // Visible through GetTask while the task runs; svc overwrites it with the result.
  m_tasks[size_t(i)].nStatus = TASK_CONVERTING;

  VideoDecoder *video = nullptr, *mergeVideo = nullptr, *videoEffect = nullptr;
  AudioDecoder *audio = nullptr, *mergeAudio = nullptr, *audioEffect = nullptr;
  VideoDecoder* useVideo = nullptr;
  AudioDecoder* useAudio = nullptr;
  // Merged: slide decoders over all tasks. COPY format: only a video decoder, no effects and no
  // audio. Otherwise decoders wrapped in effect processors. Each pointer is kept so its own
  // release runs in the cleanup.
  if (merge) {
    useVideo = mergeVideo = CreateMergeVideoSliderDecoder(m_tasks);
    useAudio = mergeAudio = CreateMergeAudioSliderDecoder(m_tasks);
  } else if (task.encodeParam.dwFileFormat == FourCC("COPY")) {
    useVideo = video = VDInit(task.szSourcePath, &task.videoRequest, nullptr, task.dwDecoderFourCC);
  } else {
    video = VDInit(task.szSourcePath, &task.videoRequest, nullptr, task.dwDecoderFourCC);
    audio = ADInit(task.szSourcePath, &task.audioRequest, nullptr, task.dwDecoderFourCC);
    useVideo = videoEffect = EffectVideoCreate(video, task);
    useAudio = audioEffect = EffectAudioCreate(audio, task);
  }

  // Reset so a failure from the previous task does not carry over; OnFinished overwrites it.
  m_lastResult = MC_RESULT_DONE;
  m_finishedSeen = false;
  HMCCONVERT engine = MCCreate(useVideo, useAudio);
  MCSetOutputFile(engine, task.szOutputPath);
  MCSetEncodeParam(engine, &task.encodeParam);
  MCEnablePreview(engine, m_previewOn);
  // Published so EnablePreview on another thread can reach the running engine.
  m_engine = engine;

  double length = 0;
  const StreamInfo* vs = useVideo ? useVideo->GetStreamInfo() : nullptr;
  m_sourceInfo = vs ? vs->videoInfo : xVideoInfo{};
  // Video duration unless video output is off; audio duration is used when that gives under 1 ms.
  if (vs && !task.encodeParam.bNoVideo) length = vs->videoInfo.dDuration;
  if (length < 0.001 && !task.encodeParam.bNoAudio && useAudio)
    if (const StreamInfo* as = useAudio->GetStreamInfo()) length = as->audioInfo.dDuration;
  // Clamped to what remains after the start and to the source range: duration 60, source 10..30
  // gives min(50, 20) = 20.
  if (!merge) length = std::min(length - task.dSourceBegin, task.dSourceEnd - task.dSourceBegin);
  const bool noVideo = task.encodeParam.bNoVideo || !useVideo;
  // Audio-only output longer than the limit is cut and the total shrinks: limit 30, length 100
  // lowers the total by 70 and converts 30 s.
  if (m_audioLimit > 0 && noVideo && length > m_audioLimit) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_progress.dTotalLength -= length - m_audioLimit;
    length = m_audioLimit;
  }
  {
    std::lock_guard<std::mutex> lock(m_lock);
    // Set before the engine starts, because OnProgress indexes m_tasks with it.
    m_progress.nCurrentTask = i;
  }
  // A merged timeline starts at 0; a single task starts at its source begin.
  const double begin = merge ? 0 : task.dSourceBegin;
  int started = -1;
  // started stays -1 when no engine was created.
  if (engine) started = MCStart(engine, begin, length, nullptr, &ConvListImpl::EngineCallback, this);
  if (started == 0) {
    bool enginePaused = false;
    // Polls as long as each 50 ms MCWait returns 258, the value CLWait documents as a time-out;
    // any other result ends polling.
    while (MCWait(engine, kPollMs) == 258) {
      if (StopRequested()) {
        // Waits for the aborted engine to finish before leaving the loop.
        MCAbort(engine, 0, 0);
        MCWait(engine, WAIT_INFINITE);
        break;
      }
      // Pause and resume are sent to the engine only on a change, once each.
      if (Paused() && !enginePaused) {
        MCPause(engine);
        enginePaused = true;
      } else if (!Paused() && enginePaused) {
        MCResume(engine);
        enginePaused = false;
      }
    }
  }
  // Also reached when the start failed or polling ended, so the engine is idle before it is
  // destroyed.
  MCWait(engine, WAIT_INFINITE);
  // Cleared before destruction so EnablePreview stops reaching this engine.
  m_engine = nullptr;
  MCDestroy(engine);
  // Engine first, then the wrappers before the decoders they wrap; pointers not used in this
  // set-up are null.
  SDVideoDestroy(mergeVideo);
  SDAudioDestroy(mergeAudio);
  PCVideoRelease(videoEffect);
  PCAudioRelease(audioEffect);
  ADRelease(audio);
  VDRelease(video);
  Trace("ConvListImpl::svc Destroy Converter OK. ");
  // Sources that would not open and conversions that failed are marked
  // failed; finished and aborted ones finished.
  if (!engine || started != 0 || m_lastResult == MC_RESULT_FAILED) return TASK_FAILED;
  return TASK_FINISHED;
}

// Static trampoline: user is the object passed to MCStart, and info is read as a progress record.
// Unknown codes are ignored, and it always returns 1.
uint32_t ConvListImpl::EngineCallback(void* user, uint32_t code, uint32_t value, uintptr_t info) {
  auto* self = static_cast<ConvListImpl*>(user);
  const auto* record = reinterpret_cast<const MC_PROGRESS_INFO*>(info);
  switch (code) {
    case MC_CODE_PROGRESS:
      self->OnProgress(record);
      break;
    case MC_CODE_FINISHED:
      self->OnFinished(value, record);
      break;
    case MC_CODE_MUX_PROGRESS:
      self->OnMuxProgress(value);
      break;
    default:
      break;
  }
  return 1;
}

void ConvListImpl::OnProgress(const MC_PROGRESS_INFO* r) {
  if (!r) return;
  // Picture frames are shown, other frame kinds clear the YUV view, and a report without a frame
  // clears the image.
  if (IYv12View* view = m_preview.load()) {
    const MEDIA_FRAME* f = r->pPreview;
    if (f)
      EVShowYUVImage(view, f->video.nKind == MEDIA_FRAME_KIND_PICTURE ? &f->video.image : nullptr);
    else
      EVShowImage(view, nullptr, nullptr);
  }
  uintptr_t packed;
  {
    std::lock_guard<std::mutex> lock(m_lock);
    tagConvertProgressInfo& p = m_progress;
    const TaskItem& task = m_tasks[size_t(p.nCurrentTask)];
    // Target rate: the encoder's, else the source's, else 10.
    double target = task.encodeParam.video.dFrameRate;
    if (target < 0.001) target = m_sourceInfo.dFrameRate >= 0.001 ? m_sourceInfo.dFrameRate : 10;
    // Earlier finished tasks plus the current position: 30 s finished and position 15 gives 45.
    p.dConvertedLength = m_finishedLength + r->dPosition;
    p.dTaskConverted = r->dPosition;
    p.dTaskLength = r->dConvLength;
    // Rounded target times speed: 25 fps at speed 1.5 gives trunc(37.5 + 0.5) = 38.
    p.nCurrentFrameRate = int32_t(std::trunc(target * r->dSpeed + 0.5));
    // A single task uses the engine's progress; otherwise it is the share of the total: 45 of 120
    // s gives 3750, clamped to 0..10000.
    if (p.nTaskCount == 1) {
      p.nOverallProgress = r->nProgress;
    } else {
      const double overall = p.dTotalLength > 0 ? std::trunc(p.dConvertedLength * 10000 / p.dTotalLength + 0.5) : 0;
      p.nOverallProgress = int32_t(std::max(0.0, std::min(10000.0, overall)));
    }
    // 3750 gives 37 percent.
    p.nOverallPercent = p.nOverallProgress / 100;
    p.nTaskPercent = r->nPercent;
    p.nTaskProgress = r->nProgress;
    // Rounded to the nearest second: 2499 ms gives 2, 2500 gives 3.
    p.nElapsed = uint32_t((NowMs() - m_startMs + 500) / 1000);
    // The last known speed is kept when a report carries none.
    if (r->dSpeed >= 0.001) p.dSpeed = r->dSpeed;
    p.nFrameRate = int32_t(std::trunc(target * p.dSpeed + 0.4));
    // No estimate before the first speed is known.
    const double remain = p.dSpeed >= 0.001 ? (p.dTotalLength - p.dConvertedLength) / p.dSpeed : 0;
    // Negative, zero or non-finite estimates become 0; huge ones saturate at UINT32_MAX.
    p.nRemaining = remain <= 0 || !std::isfinite(remain) ? 0 : remain >= double(UINT32_MAX) ? UINT32_MAX : uint32_t(remain);
    // Task progress in the high 16 bits and overall in the low 16: 2500 and 3750 give (2500 << 16)
    // | 3750; 10000 fits in 16 bits.
    packed = (uintptr_t(uint32_t(p.nTaskProgress)) << 16) | uint32_t(p.nOverallProgress);
  }
  // Sent outside the lock, so a callback may call GetProgress without locking m_lock twice.
  Notify(CL_MSG_PROGRESS, packed);
}

void ConvListImpl::OnFinished(uint32_t result, const MC_PROGRESS_INFO* r) {
  // Read by RunTask to mark the task failed.
  m_lastResult = result;
  double converted;
  int current;
  {
    std::lock_guard<std::mutex> lock(m_lock);
    // Without a record, the last reported position of the task is used.
    converted = r ? r->dPosition : m_progress.dTaskConverted;
    current = m_progress.nCurrentTask;
  }
  char line[128];
  snprintf(line, sizeof(line), "task [%d] finish len[%.02f]", current, converted);
  Trace(line);
  // Later progress of the next task counts on from this total.
  m_finishedLength += converted;
}

// The muxing value replaces task progress (percent is value / 100); overall progress is left as it
// was.
void ConvListImpl::OnMuxProgress(uint32_t value) {
  uintptr_t packed;
  {
    std::lock_guard<std::mutex> lock(m_lock);
    m_progress.nTaskProgress = int32_t(value);
    m_progress.nTaskPercent = int32_t(value / 100);
    packed = (uintptr_t(value) << 16) | uint32_t(m_progress.nOverallProgress);
  }
  Notify(CL_MSG_PROGRESS, packed);
}

IYv12View* ConvListImpl::InitPreview(QWidget* window, const tagRECT* rect) {
  // Any earlier view is released first; only one view exists at a time.
  DestroyPreview();
  IYv12View* view = EVCreate(window, rect);
  m_preview = view;
  return view;
}

void ConvListImpl::DestroyPreview() {
  // The engine's thread may be showing a frame in it: EVDestroy waits for
  // that call, and later ones find no view.
  IYv12View* view = m_preview.exchange(nullptr);
  if (view) EVDestroy(view);
}

// Does nothing when there is no view or the view has no widget.
void ConvListImpl::ShowPreview(int show) {
  char line[64];
  snprintf(line, sizeof(line), "ConvListImpl::ShowPreview %d", show);
  Trace(line);
  IYv12View* view = m_preview.load();
  QWidget* w = view ? EVGetHwnd(view) : nullptr;
  if (!w) return;
  // Widgets change on their own thread.
  const bool visible = show != 0;
  // Qt runs the functor at once on the widget's own thread and queues it from any other thread.
  QMetaObject::invokeMethod(w, [w, visible] { w->setVisible(visible); });
}

void ConvListImpl::EnablePreview(uint32_t enable) {
  char line[64];
  snprintf(line, sizeof(line), "ConvListImpl::EnablePreview %u", enable);
  Trace(line);
  // Stored for engines created later and applied at once to a running one.
  m_previewOn = enable;
  if (HMCCONVERT e = m_engine.load()) MCEnablePreview(e, enable);
}
