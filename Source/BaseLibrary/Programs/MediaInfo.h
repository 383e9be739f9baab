#pragma once
// The records that describe a media file. They cross library boundaries, so
// all their memory is allocated and freed here (or through AVMalloc/AVFree).
#include <cstdint>
#include <cwchar>

#include "Export.h"

typedef int32_t AV_STREAM_TYPE;
enum {
  AV_STREAM_TYPE_VIDEO = 2,
  AV_STREAM_TYPE_AUDIO = 3,
  AV_STREAM_TYPE_SUBPIC = 4,      // demuxed blocks only
  AV_STREAM_TYPE_METADATA = 1000, // demuxed blocks only
};

typedef int32_t SUPPIC_TYPE;

// Bits of xVideoInfo/xAudioInfo dwFlags: either one set means the stream
// cannot be positioned.
enum { AV_STREAM_FLAG_NOSEEK_MASK = 0x3 };

struct xVideoInfo {
  int32_t nWidth;
  int32_t nHeight;
  double dFrameRate;
  double dDuration;
  int32_t nAspectX;  // 4 for 4:3, 16 for 16:9; 0 when square or unknown
  int32_t nAspectY;
  uint32_t dwCompression;
  int32_t nBitCount;
  uint32_t dwFlags;
};

struct xAudioInfo {
  int32_t nSampleRate;
  int32_t nChannels;
  int32_t nBitsPerSample;
  int32_t nBytesPerSecond;
  double dDuration;
  uint32_t dwFlags;
};

struct StreamInfo {
  AV_STREAM_TYPE nType;  // 2 video, 3 audio
  uint32_t dwStreamID;
  uint32_t dwFourCC;
  wchar_t szCodecName[128];
  wchar_t szCodecDesc[128];
  xVideoInfo videoInfo;
  xAudioInfo audioInfo;
  double dDuration;
  int32_t nBitrate;
  int32_t nParseState;  // 0 still to complete; -1 no codec plug-in parses it
  int64_t llStartTime;  // 100 ns; -1 unknown
  int64_t llStartOffset;
  uint8_t byReserved[8];
};

struct SubPicStreamInfo {
  SUPPIC_TYPE nType;
  uint32_t dwStreamID;
  uint32_t dwFourCC;
  uint8_t byData[768];
};

struct ChapterInfo {
  uint8_t byData[8];
};

struct ProgramInfo {
  uint32_t dwProgramNumber;
  uint32_t dwProgramID;
  uint32_t dwReserved1;
  uint32_t dwReserved2;
  double dDuration;
  int32_t nBitrate;
  int32_t nVideoCount;
  int32_t nAudioCount;
  StreamInfo* pVideoStreams;
  StreamInfo* pAudioStreams;
  uint32_t dwAudioID;
  int32_t nSubPicCount;
  SubPicStreamInfo* pSubPicStreams;
  int32_t nChapterCount;
  ChapterInfo* pChapters;
};

struct MEDIA_FILE_INFO;
typedef void (*MEDIA_INFO_RELEASE)(MEDIA_FILE_INFO* info);

struct MEDIA_FILE_INFO {
  uint32_t dwFourCC;
  wchar_t szFormatName[64];
  wchar_t szFormatDesc[128];
  uint32_t dwLibFourCC;  // the file decoder library's; 0 otherwise
  int32_t nBitrate;
  double dDuration;
  int32_t nProgramCount;
  ProgramInfo* pPrograms;
  MEDIA_INFO_RELEASE pfnRelease;  // the maker's AVInfoRelease
};

// A decoder's configuration buffers; unused entries are null and 0. The
// buffers come from AVMalloc and belong to the record.
struct EXTRA_DATA {
  unsigned char* pData[8];
  int32_t nSize[8];
};

// Every routine accepts a null record and then does nothing. Pointers into
// an array stay valid only until the next append to or removal from it.
MV_CAPI MEDIA_FILE_INFO* AVInfoCreate();
MV_CAPI void AVInfoRelease(MEDIA_FILE_INFO* info);
MV_CAPI ProgramInfo* AVInfoAddProgram(MEDIA_FILE_INFO* info, uint32_t programNumber,
                                      uint32_t programID);
// Type 2 appends to the video array, 3 to the audio array; others give null.
MV_CAPI StreamInfo* AVInfoAddStream(ProgramInfo* program, AV_STREAM_TYPE type,
                                    uint32_t streamID, uint32_t fourcc);
// 1 removed (or a type other than 2 and 3), 0 no stream with that id.
MV_CAPI int AVInfoEraseStream(ProgramInfo* program, AV_STREAM_TYPE type, uint32_t streamID);
MV_CAPI SubPicStreamInfo* AVInfoAddSubPicStream(ProgramInfo* program, SUPPIC_TYPE type,
                                                uint32_t streamID, uint32_t fourcc);
// count cleared chapter records in place of the program's chapters.
MV_CAPI void AVInfoInitChapters(ProgramInfo* program, int count);
// Deep copy; dwLibFourCC is not copied and pfnRelease is this library's.
MV_CAPI MEDIA_FILE_INFO* AVInfoClone(const MEDIA_FILE_INFO* info);

MV_CAPI void* AVMalloc(int size);
MV_CAPI void AVFree(void* block);
MV_CAPI EXTRA_DATA* AVMallocExtraData();
MV_CAPI void AVReleaseExtraData(EXTRA_DATA* data);
