#pragma once
// The conversion engine (convengine.dylib): one source (a video decoder, an
// audio decoder or both) converted into one output file, or a series of part
// files, on a worker thread, through the encoder host.
#include <cstdint>

#include "EncodeParam.h"
#include "Export.h"
#include "FileDecoder/DecoderInterfaces.h"

class QWidget;

// code 0 progress (value 0..10000, info the MC_PROGRESS_INFO*; a return of 0
// stops), 1 finished (value the result, info the final record or 0 for
// result 3), 101 multiplexing progress. info is pointer-sized: it carries
// the record's address.
typedef uint32_t (*MC_PROGRESS_CALLBACK)(void* user, uint32_t code, uint32_t value, uintptr_t info);

enum {
  MC_CODE_PROGRESS = 0,
  MC_CODE_FINISHED = 1,
  MC_CODE_MUX_PROGRESS = 101,
};
enum {
  MC_RESULT_DONE = 0,
  MC_RESULT_ABORTED = 1,
  MC_RESULT_STOPPED = 2,  // the callback returned 0
  MC_RESULT_FAILED = 3,
};

struct MC_TIME {
  int32_t nHours;
  int32_t nMinutes;
  int32_t nSeconds;
  int32_t nMilliseconds;
};

struct MC_PROGRESS_INFO {
  double dConvLength;
  double dPosition;
  int32_t nPercent;
  int32_t nProgress;  // 0..10000
  MEDIA_FRAME* pPreview;
  MC_TIME tElapsed;
  MC_TIME tRemain;
  double dDone;
  double dSpeed;  // multiple of real time
};

typedef void* HMCCONVERT;

MV_CAPI HMCCONVERT MCCreate(VideoDecoder* video, AudioDecoder* audio);
MV_CAPI void MCDestroy(HMCCONVERT h);
MV_CAPI int MCSetOutputFile(HMCCONVERT h, const wchar_t* path);
MV_CAPI int MCSetEncodeParam(HMCCONVERT h, const EncodeParam* param);
MV_CAPI int MCGetEncodeParam(HMCCONVERT h, EncodeParam* out);
MV_CAPI int MCSetSplitParam(HMCCONVERT h, int32_t mode, uint32_t value);
MV_CAPI int MCGetTargetCount(HMCCONVERT h);
// out holds at least 512 characters.
MV_CAPI int MCGetTargetFileName(HMCCONVERT h, wchar_t* out, int32_t index);
// 0 started; 3 the video source has no stream information or the worker
// could not start; -1 for a null handle.
MV_CAPI int MCStart(HMCCONVERT h, double begin, double length, QWidget* window, MC_PROGRESS_CALLBACK callback,
                    void* user);
MV_CAPI int MCPause(HMCCONVERT h);
MV_CAPI int MCResume(HMCCONVERT h);
MV_CAPI int MCAbort(HMCCONVERT h, uint32_t, uint32_t);
MV_CAPI int MCStop(HMCCONVERT h, uint32_t, uint32_t);
// 258 still running after the time-out, 0 ended or never ran, -1 null.
MV_CAPI int MCWait(HMCCONVERT h, uint32_t milliseconds);
MV_CAPI uint32_t MCEnablePreview(HMCCONVERT h, uint32_t enable);
MV_CAPI int64_t MCGetEstimateDiskSpace(HMCCONVERT h);
MV_CAPI int64_t MCGetEstimateDiskSpaceEx(const EncodeParam* param, double seconds);
MV_CAPI int64_t MCGetDiskFreeSpace(const wchar_t* path);
MV_CAPI int MCSetThreadPriority();

MV_CAPI MC_TIME GetTimeData(uint32_t milliseconds);
MV_CAPI StreamInfo* PlayAudio(AudioDecoder* decoder);
MV_CAPI void YUV420_2_444(uint8_t* dst, const uint8_t* src, int width, int height);
MV_CAPI void YUV420_2_444Ex(uint8_t* dst, const uint8_t* src, int width, int height);
MV_CAPI void YUV444_2_420(uint8_t* dst, const uint8_t* src, int width, int height);
MV_CAPI MEDIA_FRAME* get_small_frame(AudioDecoder* decoder);
MV_CAPI int ConvertTo16BitsStero(int16_t* dst, int bits, int channels, const uint8_t* src, int count);
