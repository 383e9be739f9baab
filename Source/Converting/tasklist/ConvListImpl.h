/*
 * Declares the task-list object behind the CL handle. It derives from BaseThread: svc is the
 * worker body, and the exports call the base's Start, Pause, Resume, Abort, Wait and IsActive
 * directly. Fields that the engine's callback thread shares with callers are either atomics or
 * guarded by m_lock.
 */
#pragma once
// The task list object behind the CL handle: the tasks, the worker that
// converts them through the engine, and the progress it gathers.
#include <atomic>
#include <mutex>
#include <vector>

#include "BaseThread.h"
#include "ConvEngine.h"
#include "TaskList.h"

class ConvListImpl : public BaseThread {
 public:
  ConvListImpl();
  ~ConvListImpl() override;

  int svc() override;

  void AddTask(const TaskItem& item);
  int TaskCount() const { return int(m_tasks.size()); }
  bool GetTask(int index, TaskItem* out) const;
  int Run(QWidget* window, int merge);
  void GetProgress(tagConvertProgressInfo* out);
  void SetCallback(CL_CALLBACK callback) { m_callback = callback; }
  void SetAudioLimit(double seconds) { m_audioLimit = seconds; }
  IYv12View* InitPreview(QWidget* window, const tagRECT* rect);
  void ShowPreview(int show);
  void EnablePreview(uint32_t enable);
  void DestroyPreview();

 private:
  static uint32_t EngineCallback(void* user, uint32_t code, uint32_t value, uintptr_t info);
  void OnProgress(const MC_PROGRESS_INFO* record);
  void OnFinished(uint32_t result, const MC_PROGRESS_INFO* record);
  void OnMuxProgress(uint32_t value);
  void Notify(uint32_t message, uintptr_t lParam);
  bool StopRequested() const;
  // Paused while the base's pause count is above zero.
  bool Paused() const { return PauseCount() > 0; }
  // Runs task i; its status when done.
  int RunTask(int i, bool merge);

  // Guarded by m_lock; read by GetProgress and written by the worker and the engine callbacks.
  tagConvertProgressInfo m_progress{};
  std::vector<TaskItem> m_tasks;
  double m_audioLimit = 0;
  std::mutex m_lock;
  // Non-null only while RunTask has an engine running.
  std::atomic<HMCCONVERT> m_engine{nullptr};
  bool m_merge = false;
  QWidget* m_window = nullptr;
  // Converted seconds of tasks finished earlier in this run.
  double m_finishedLength = 0;
  uint64_t m_startMs = 0;
  // Source video information of the current task; its frame rate is the fallback target in
  // OnProgress.
  xVideoInfo m_sourceInfo{};
  std::atomic<IYv12View*> m_preview{nullptr};
  // Preview enabled by default.
  std::atomic<uint32_t> m_previewOn{1};
  CL_CALLBACK m_callback = nullptr;
  std::atomic<uint32_t> m_lastResult{0};
  std::atomic<bool> m_finishedSeen{false};
};
