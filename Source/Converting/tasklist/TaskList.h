#pragma once
// The conversion task list (tasklist.dylib): tasks converted one after
// another on a worker thread through the effect processors and the
// conversion engine, or merged into one output; progress goes to a
// caller-supplied function. Exports take the list handle first.
#include <cstdint>

#include "EncodeParam.h"
#include "Export.h"
#include "FileDecoder/DecoderInterfaces.h"
#include "PortTypes.h"
#include "ProcessParam.h"

class QWidget;
class IYv12View;

enum {
  TASK_WAITING = 0,
  TASK_CONVERTING = 1,
  TASK_FINISHED = 2,  // also after an abort
  TASK_FAILED = 3,    // the sources would not open, or the engine failed
};

struct TaskItem {
  wchar_t szSourcePath[512];
  DecParam videoRequest;
  DecParam audioRequest;
  int32_t nVolume;  // percent; 100 unchanged
  int32_t nBrightness;
  int32_t nContrast;
  int32_t nSaturation;
  uint32_t dwFilterFlags;
  uint32_t dwFlipFlags;
  int32_t nDeinterlace;
  tagRECT rtCrop;  // source pixels; all 0: no crop
  void* pWatermarkSourceID;
  wchar_t szWatermarkSourceName[512];
  tagRECT rtWatermark;  // used when right and bottom are both non-zero
  int32_t nWatermarkOpacity;
  tagBITMAPINFO* pWatermarkImage;
  uint8_t* pWatermarkBits;  // null: they follow the header
  int32_t nWatermarkAlign;  // above 0: placed by alignment
  double dOutputBegin;      // -1: not set
  double dOutputEnd;        // -1: not set
  double dSourceBegin;
  double dSourceEnd;
  uint32_t dwDecoderFourCC;  // 0: from the media information
  EncodeParam encodeParam;
  wchar_t szOutputPath[512];
  int32_t nStatus;  // TASK_*
};

struct tagConvertProgressInfo {
  double dTotalLength;      // s, all tasks less what the audio limit cut
  double dConvertedLength;  // s, finished tasks and the current one's part
  double dReserved;
  int32_t nOverallPercent;
  int32_t nTaskPercent;
  int32_t nOverallProgress;  // 0..10000
  int32_t nTaskProgress;     // 0..10000
  int32_t nCurrentTask;
  int32_t nTaskCount;  // of the run: 1 when merging
  uint32_t nElapsed;   // s since CLRun
  uint32_t nRemaining;  // s, estimated; 0 until a speed is known
  double dTaskConverted;
  double dTaskLength;
  double dSpeed;
  int32_t nFrameRate;
  int32_t nCurrentFrameRate;
  int32_t nState;  // 0 before the first run, 1 running, 2 ended
};

// Messages to the callback function: 5000 progress with
// (task progress << 16) | overall progress, 5001 once when the worker ends.
enum { CL_MSG_PROGRESS = 5000, CL_MSG_END = 5001 };
typedef void (*CL_CALLBACK)(QWidget* window, uint32_t message, uintptr_t wParam, uintptr_t lParam);

typedef void* HCONVLIST;

MV_CAPI HCONVLIST CLCreate();
MV_CAPI void CLDestroy(HCONVLIST h);
MV_CAPI void CLAddTaskItem(HCONVLIST h, const TaskItem* item);
MV_CAPI int CLGetTaskCount(HCONVLIST h);
MV_CAPI int CLGetTaskItem(HCONVLIST h, int index, TaskItem* out);
MV_CAPI int CLRun(HCONVLIST h, QWidget* window, int merge);
MV_CAPI int CLPause(HCONVLIST h);
MV_CAPI int CLResume(HCONVLIST h);
MV_CAPI int CLAbort(HCONVLIST h, int, int);
// 0 ended, 258 time-out, -1 null handle.
MV_CAPI int CLWait(HCONVLIST h, uint32_t milliseconds);
MV_CAPI void CLGetProgressInfo(HCONVLIST h, tagConvertProgressInfo* out);
MV_CAPI void CLSetCallbackMsgHandler(HCONVLIST h, CL_CALLBACK callback);
MV_CAPI void CLSetAudioLimitLength(HCONVLIST h, double seconds);
// GUI thread: a preview view in the window at rect (the old one destroyed).
MV_CAPI IYv12View* CLInitPreview(HCONVLIST h, QWidget* window, const tagRECT* rect);
MV_CAPI void CLShowPreview(HCONVLIST h, int show);
MV_CAPI void CLEnablePreview(HCONVLIST h, uint32_t enable);

MV_CAPI void InitTaskItem(TaskItem* item);
MV_CAPI void InitEncParam(EncodeParam* param);
MV_CAPI void GetVideoProcessParam(VideoProcessParam& out, const TaskItem* task);
MV_CAPI void GetAudioProcessParam(AudioProcessParam& out, const TaskItem* task);
MV_CAPI VideoDecoder* EffectVideoCreate(VideoDecoder* video, TaskItem& task);
MV_CAPI AudioDecoder* EffectAudioCreate(AudioDecoder* audio, TaskItem& task);
MV_CAPI void EffectVideoDestroy(VideoDecoder* effect);
MV_CAPI void EffectAudioDestroy(AudioDecoder* effect);
MV_CAPI VideoDecoder* CreateVideoSliderDecoder(TaskItem* task);
MV_CAPI AudioDecoder* CreateAudioSliderDecoder(TaskItem* task);
MV_CAPI void CreateSliderDecoder(TaskItem* task, VideoDecoder*& video, AudioDecoder*& audio);
MV_CAPI void DestroyMergeVideoSliderDecoder(VideoDecoder* video);
MV_CAPI void DestroyMergeAudioSliderDecoder(AudioDecoder* audio);
