// The plug-in's tables and exports. The tables point at this library's own
// functions, so that a same-named export elsewhere in the process cannot
// stand in for them.
#include <new>

#include "DemuxInterface.h"
#include "PortTypes.h"
#include "TSDemuxer.h"
#include "TsProbe.h"

namespace {

MEDIA_FILE_INFO* FileInfo(STREAM_READER reader) { return TSGetFileInfo(&reader); }

void* Create(STREAM_READER reader, uint32_t fourcc, DEMUX_STYLE style, const DEMUX_PARAM*) {
  TSDemuxer* demuxer = new (std::nothrow) TSDemuxer;
  if (!demuxer) return nullptr;
  if (!demuxer->Open(reader, fourcc, style)) {
    delete demuxer;
    return nullptr;
  }
  return demuxer;
}

int32_t MaxBlockSize(void* demux) {
  return demux ? static_cast<TSDemuxer*>(demux)->GetMaxBlockSize() : 0;
}

int32_t Block(void* demux, MEDIA_BLOCK* block, STREAM_GET_FLAG flag) {
  return demux ? static_cast<TSDemuxer*>(demux)->GetBlock(block, flag) : 0;
}

int64_t SeekTo(void* demux, int64_t position, int32_t flags, uint32_t streamID) {
  return demux ? static_cast<TSDemuxer*>(demux)->Seek(position, flags, streamID) : 0;
}

void Destroy(void* demux) { delete static_cast<TSDemuxer*>(demux); }

EXTRA_DATA* ExtraData(void* demux, uint32_t streamID) {
  return demux ? static_cast<TSDemuxer*>(demux)->GetExtraData(streamID) : nullptr;
}

const DEMUX_INFO g_DemuxInfoList[] = {
    {L"Transport Stream Demuxer", FourCC("TS  "), 15, Create, MaxBlockSize, Block, SeekTo, Destroy,
     ExtraData},
    {L"", 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
};

const FILE_INFO g_FileInfos[] = {
    {L"Transport Stream", FourCC("TS  "), L".ts;.tp;.trp;.m2ts", 15, FileInfo},
    {L"", 0, L"", 0, nullptr},
};

}  // namespace

MV_CAPI const FILE_INFO* QueryMediaInfo() { return g_FileInfos; }
MV_CAPI const DEMUX_INFO* QueryDemuxFormatList() { return g_DemuxInfoList; }

MV_CAPI MEDIA_FILE_INFO* GetFileInfo(STREAM_READER reader) { return FileInfo(reader); }
MV_CAPI void* DemuxCreate(STREAM_READER reader, uint32_t fourcc, DEMUX_STYLE style,
                          const DEMUX_PARAM* param) {
  return Create(reader, fourcc, style, param);
}
MV_CAPI int32_t DemuxGetMaxBlockSize(void* demux) { return MaxBlockSize(demux); }
MV_CAPI int32_t DemuxGetBlock(void* demux, MEDIA_BLOCK* block, STREAM_GET_FLAG flag) {
  return Block(demux, block, flag);
}
MV_CAPI int64_t DemuxSeek(void* demux, int64_t position, int32_t flags, uint32_t streamID) {
  return SeekTo(demux, position, flags, streamID);
}
MV_CAPI void DemuxDestroy(void* demux) { Destroy(demux); }
MV_CAPI EXTRA_DATA* DemuxGetExtraData(void* demux, uint32_t streamID) {
  return ExtraData(demux, streamID);
}
