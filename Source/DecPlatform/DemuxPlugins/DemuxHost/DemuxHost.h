#pragma once
// The demuxer host: loads the demuxer plug-ins of "Spliters", describes files
// and opens demuxers on them.
#include <cstdint>
#include <cwchar>

#include "DemuxInterface.h"

// A demuxer opened by the host; opaque to callers.
typedef void* DEMUX_HANDLE;

// Registration, once at start-up and at shut-down (no locks: the loading
// thread only).
MV_CAPI int AVInitDemuxAdapter();
MV_CAPI void AVUninitDemuxAdapter();

// What a file holds, or null; the caller releases the record.
MV_CAPI MEDIA_FILE_INFO* AVGetMediaInfo(const wchar_t* path);
MV_CAPI void AVReleaseMediaInfo(MEDIA_FILE_INFO* info);
MV_CAPI int AVGetMediaInfoSupportCount();
MV_CAPI const FILE_INFO_ITEM* AVGetMediaInfoSupportItem(int index);

// fourcc 0 probes the file first. The handle owns its reader.
MV_CAPI DEMUX_HANDLE AVDemuxFileCreate(const wchar_t* path, uint32_t fourcc, DEMUX_STYLE style,
                                       const DEMUX_PARAM* param);
// The reader stays the caller's and must outlive the handle.
MV_CAPI DEMUX_HANDLE AVDemuxCreate(STREAM_READER reader, uint32_t fourcc, DEMUX_STYLE style,
                                   const DEMUX_PARAM* param);
MV_CAPI int AVDemuxGetMaxBlockSize(DEMUX_HANDLE handle);
MV_CAPI int AVDemuxGetBlock(DEMUX_HANDLE handle, MEDIA_BLOCK* block, STREAM_GET_FLAG flag);
MV_CAPI int64_t AVDemuxSeek(DEMUX_HANDLE handle, int64_t position, int flags, uint32_t streamID);
MV_CAPI EXTRA_DATA* AVDemuxGetExtraData(DEMUX_HANDLE handle, uint32_t streamID);
MV_CAPI void AVDemuxDestroy(DEMUX_HANDLE handle);
// The owned reader's read-ahead switch; returns the previous state.
MV_CAPI int AVDemuxEnableMultiThread(DEMUX_HANDLE handle, uint32_t enable);
MV_CAPI void AVDemuxReleaseExtraData(EXTRA_DATA* extra);

// A cleared block of the given type with a buffer of size bytes.
MV_CAPI MEDIA_BLOCK* AVDemuxCreateBlock(int type, int size);
MV_CAPI void AVDemuxDestroyBlock(MEDIA_BLOCK* block);

// The reader's own read-ahead switch; 0 for a null reader.
MV_CAPI int EnableMultiThread(STREAM_READER* reader, uint32_t enable);
