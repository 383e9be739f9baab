// The CL functions of tasklist.dylib over ConvListImpl.
#include <new>

#include "ConvListImpl.h"
#include "TaskList.h"

namespace {
// The handle is the ConvListImpl pointer that CLCreate returns.
ConvListImpl* Impl(HCONVLIST h) { return static_cast<ConvListImpl*>(h); }
}  // namespace

// Null on allocation failure; every export treats a null handle as doing nothing, returning 0, -1
// from CLWait or null from CLInitPreview.
MV_CAPI HCONVLIST CLCreate() { return new (std::nothrow) ConvListImpl(); }

// The destructor stops the worker and releases the preview.
MV_CAPI void CLDestroy(HCONVLIST h) { delete Impl(h); }

MV_CAPI void CLAddTaskItem(HCONVLIST h, const TaskItem* item) {
  if (h && item) Impl(h)->AddTask(*item);
}

MV_CAPI int CLGetTaskCount(HCONVLIST h) { return h ? Impl(h)->TaskCount() : 0; }

MV_CAPI int CLGetTaskItem(HCONVLIST h, int index, TaskItem* out) {
  return h && Impl(h)->GetTask(index, out) ? 1 : 0;
}

MV_CAPI int CLRun(HCONVLIST h, QWidget* window, int merge) { return h ? Impl(h)->Run(window, merge) : 0; }

MV_CAPI int CLPause(HCONVLIST h) { return h ? Impl(h)->Pause() : 0; }

MV_CAPI int CLResume(HCONVLIST h) { return h ? Impl(h)->Resume() : 0; }

// Returns 0 without aborting when no run is active; the two int arguments are ignored.
MV_CAPI int CLAbort(HCONVLIST h, int, int) { return h && Impl(h)->IsActive() ? Impl(h)->Abort() : 0; }

// Returns the base's Wait result, and -1 for a null handle.
MV_CAPI int CLWait(HCONVLIST h, uint32_t milliseconds) { return h ? Impl(h)->Wait(milliseconds) : -1; }

MV_CAPI void CLGetProgressInfo(HCONVLIST h, tagConvertProgressInfo* out) {
  if (h) Impl(h)->GetProgress(out);
}

MV_CAPI void CLSetCallbackMsgHandler(HCONVLIST h, CL_CALLBACK callback) {
  if (h) Impl(h)->SetCallback(callback);
}

MV_CAPI void CLSetAudioLimitLength(HCONVLIST h, double seconds) {
  if (h) Impl(h)->SetAudioLimit(seconds);
}

MV_CAPI IYv12View* CLInitPreview(HCONVLIST h, QWidget* window, const tagRECT* rect) {
  return h ? Impl(h)->InitPreview(window, rect) : nullptr;
}

MV_CAPI void CLShowPreview(HCONVLIST h, int show) {
  if (h) Impl(h)->ShowPreview(show);
}

MV_CAPI void CLEnablePreview(HCONVLIST h, uint32_t enable) {
  if (h) Impl(h)->EnablePreview(enable);
}
