#pragma once
// The interface every demuxer plug-in ("Spliters/dmp*.dylib") implements and
// the records the demuxer host and its callers exchange with them.
// Plug-ins get these headers by linking the CMake target `demuxapi`.
#include <cstdint>
#include <cwchar>

#include "Export.h"
#include "MediaInfo.h"     // MEDIA_FILE_INFO, EXTRA_DATA
#include "StreamReader.h"  // STREAM_READER

// MEDIA_BLOCK::nType values (the stream types, plus two block-only kinds).
constexpr int32_t MEDIA_BLOCK_VIDEO = 2;
constexpr int32_t MEDIA_BLOCK_AUDIO = 3;
constexpr int32_t MEDIA_BLOCK_SUBPIC = 4;
constexpr int32_t MEDIA_BLOCK_METADATA = 1000;

// MEDIA_BLOCK::dwFlags
constexpr uint32_t MEDIA_BLOCK_KEYFRAME = 0x1;
// Set by a decoder object on the blocks it hands a codec while it decodes
// towards a seek target: pictures in them that no other picture refers to
// (B pictures) will not be shown, so the codec need not decode them.
constexpr uint32_t MEDIA_BLOCK_DISPOSABLE = 0x2;

// One demuxed block. Times are 100 ns units, -1 unknown. The payload is the
// bytes from nDataOffset to nDataEnd of pBuffer.
struct MEDIA_BLOCK {
  int32_t nType;
  uint32_t dwStreamID;
  uint32_t dwFourCC;
  int64_t llPTS;
  int64_t llDTS;
  unsigned char* pBuffer;  // owned by the block
  int32_t nDataEnd;        // valid bytes from the buffer start; at creation its size
  int32_t nDataOffset;     // payload start (bytes before it are the demuxer's own)
  int32_t nPayloadSize;    // nDataEnd - nDataOffset, where the demuxer sets it
  uint32_t dwFlags;
};

// Which block GetBlock delivers.
typedef int32_t STREAM_GET_FLAG;
constexpr STREAM_GET_FLAG STREAM_GET_NEXT = 0;    // the next block of any stream
constexpr STREAM_GET_FLAG STREAM_GET_STREAM = 1;  // the next block of MEDIA_BLOCK::dwStreamID

// Handed to a demuxer at creation; the file decoder passes 0.
typedef int32_t DEMUX_STYLE;

// The file decoder passes the wanted program's dwProgramID and 0.
struct DEMUX_PARAM {
  uint32_t dwProgramID;
  uint32_t dwReserved;
};

// Seek flags: the position is a time (100 ns) or a block index in the
// demuxer's own unit (0 is the start of the data).
constexpr int32_t DEMUX_SEEK_TIME = 0;
constexpr int32_t DEMUX_SEEK_TIME_ALT = 1;
constexpr int32_t DEMUX_SEEK_BLOCK = 4;

// Entry shapes. The demuxer object is opaque to everyone but its plug-in.
typedef void* (*PFN_DEMUX_CREATE)(STREAM_READER reader, uint32_t fourcc, DEMUX_STYLE style,
                                  const DEMUX_PARAM* param);
typedef int32_t (*PFN_DEMUX_GET_MAX_BLOCK_SIZE)(void* demux);
typedef int32_t (*PFN_DEMUX_GET_BLOCK)(void* demux, MEDIA_BLOCK* block, STREAM_GET_FLAG flag);
typedef int64_t (*PFN_DEMUX_SEEK)(void* demux, int64_t position, int32_t flags,
                                  uint32_t streamID);
typedef void (*PFN_DEMUX_DESTROY)(void* demux);
typedef EXTRA_DATA* (*PFN_DEMUX_GET_EXTRA_DATA)(void* demux, uint32_t streamID);
typedef MEDIA_FILE_INFO* (*PFN_GET_FILE_INFO)(STREAM_READER reader);

// One row of a plug-in's demuxer table; dwFourCC 0 ends the table.
struct DEMUX_INFO {
  wchar_t szName[128];
  uint32_t dwFourCC;  // container FourCC
  int32_t nPriority;  // higher is tried first
  PFN_DEMUX_CREATE Create;  // null when the stream is not this format
  PFN_DEMUX_GET_MAX_BLOCK_SIZE GetMaxBlockSize;
  PFN_DEMUX_GET_BLOCK GetBlock;  // 1 delivered, 0 end of data or failure
  PFN_DEMUX_SEEK Seek;           // returns the time reached (100 ns)
  PFN_DEMUX_DESTROY Destroy;
  PFN_DEMUX_GET_EXTRA_DATA GetExtraData;  // may be null; the result is the caller's
};

// One row of a plug-in's media-information table; dwFourCC 0 ends it.
struct FILE_INFO {
  wchar_t szName[128];
  uint32_t dwFourCC;
  wchar_t szExtensions[128];  // ".mpg;.mpeg;.vob"
  int32_t nPriority;
  PFN_GET_FILE_INFO GetFileInfo;  // null when not this format; the record is the caller's
};

// The host's registry entries: a table row and the library that supplied it.
struct DEMUX_ITEM {
  DEMUX_INFO info;
  void* hLibrary;
};
struct FILE_INFO_ITEM {
  FILE_INFO info;
  void* hLibrary;
};

typedef const FILE_INFO* (*PFN_QUERY_MEDIA_INFO)();
typedef const DEMUX_INFO* (*PFN_QUERY_DEMUX_FORMAT_LIST)();

// The exports of a demuxer plug-in. The host reaches the entry points only
// through the tables; each returns 0 (null) for a null object.
MV_CAPI const FILE_INFO* QueryMediaInfo();
MV_CAPI const DEMUX_INFO* QueryDemuxFormatList();
MV_CAPI MEDIA_FILE_INFO* GetFileInfo(STREAM_READER reader);
MV_CAPI void* DemuxCreate(STREAM_READER reader, uint32_t fourcc, DEMUX_STYLE style,
                          const DEMUX_PARAM* param);
MV_CAPI int32_t DemuxGetMaxBlockSize(void* demux);
MV_CAPI int32_t DemuxGetBlock(void* demux, MEDIA_BLOCK* block, STREAM_GET_FLAG flag);
MV_CAPI int64_t DemuxSeek(void* demux, int64_t position, int32_t flags, uint32_t streamID);
MV_CAPI void DemuxDestroy(void* demux);
MV_CAPI EXTRA_DATA* DemuxGetExtraData(void* demux, uint32_t streamID);
