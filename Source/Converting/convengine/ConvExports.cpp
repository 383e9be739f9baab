// The MC functions over ConvThread handles.
#include <new>

#include "ConvThread.h"

namespace {
// A handle is the address of a ConvThread from MCCreate.
ConvThread* Conv(HMCCONVERT h) { return static_cast<ConvThread*>(h); }
}  // namespace

// The result is null when both decoders are null or when the allocation fails, because the
// allocation is nothrow.
HMCCONVERT MCCreate(VideoDecoder* video, AudioDecoder* audio) {
  if (!video && !audio) return nullptr;
  return new (std::nothrow) ConvThread(video, audio);
}

// Deleting null does nothing; the destructor stops any running conversion first.
void MCDestroy(HMCCONVERT h) { delete Conv(h); }

int MCSetOutputFile(HMCCONVERT h, const wchar_t* path) {
  if (!h) return 0;
  Conv(h)->SetOutputFile(path);
  return 1;
}

int MCSetEncodeParam(HMCCONVERT h, const EncodeParam* param) { return h ? Conv(h)->SetEncodeParam(param) : 0; }

// A null out still returns 1 for a valid handle.
int MCGetEncodeParam(HMCCONVERT h, EncodeParam* out) {
  if (!h) return 0;
  if (out) *out = Conv(h)->GetEncodeParam();
  return 1;
}

int MCSetSplitParam(HMCCONVERT h, int32_t mode, uint32_t value) { return h ? Conv(h)->SetSplitParam(mode, value) : 0; }

int MCGetTargetCount(HMCCONVERT h) { return h ? Conv(h)->GetTargetCount() : 0; }

int MCGetTargetFileName(HMCCONVERT h, wchar_t* out, int32_t index) {
  return h ? Conv(h)->GetTargetFileName(out, index) : 0;
}

// A null handle gives -1 here and in MCWait, where most other calls return 0.
int MCStart(HMCCONVERT h, double begin, double length, QWidget* window, MC_PROGRESS_CALLBACK callback, void* user) {
  return h ? Conv(h)->StartConvert(begin, length, window, callback, user) : -1;
}

int MCPause(HMCCONVERT h) { return h ? Conv(h)->Pause() : 0; }

int MCResume(HMCCONVERT h) { return h ? Conv(h)->Resume() : 0; }

int MCAbort(HMCCONVERT h, uint32_t, uint32_t) { return h ? Conv(h)->Abort() : 0; }

int MCStop(HMCCONVERT h, uint32_t, uint32_t) { return h ? Conv(h)->StopConvert() : 0; }

int MCWait(HMCCONVERT h, uint32_t milliseconds) { return h ? Conv(h)->Wait(milliseconds) : -1; }

uint32_t MCEnablePreview(HMCCONVERT h, uint32_t enable) { return h ? Conv(h)->EnablePreview(enable) : 0; }

int64_t MCGetEstimateDiskSpace(HMCCONVERT h) { return h ? Conv(h)->GetEstimateDiskSpace() : 0; }

// No disk is queried: any non-empty path gives 4294967295, and a null or empty path gives 0.
int64_t MCGetDiskFreeSpace(const wchar_t* path) { return (path && path[0]) ? int64_t(4294967295LL) : 0; }

// Does nothing and always returns 0.
int MCSetThreadPriority() { return 0; }
