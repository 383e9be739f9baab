// The plug-in's tables and exports.
#include <new>

#include "DemuxInterface.h"
#include "PortTypes.h"
#include "TSDemuxer.h"
#include "TsProbe.h"

namespace {

const DEMUX_INFO g_DemuxInfoList[] = {
    {L"Transport Stream Demuxer", FourCC("TS  "), 15, DemuxCreate, DemuxGetMaxBlockSize,
     DemuxGetBlock, DemuxSeek, DemuxDestroy, DemuxGetExtraData},
    {L"", 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
};

const FILE_INFO g_FileInfos[] = {
    {L"Transport Stream", FourCC("TS  "), L".ts;.tp;.trp;.m2ts", 15, GetFileInfo},
    {L"", 0, L"", 0, nullptr},
};

}  // namespace

MV_CAPI const FILE_INFO* QueryMediaInfo() { return g_FileInfos; }
MV_CAPI const DEMUX_INFO* QueryDemuxFormatList() { return g_DemuxInfoList; }

MV_CAPI MEDIA_FILE_INFO* GetFileInfo(STREAM_READER reader) { return TSGetFileInfo(&reader); }

MV_CAPI void* DemuxCreate(STREAM_READER reader, uint32_t fourcc, DEMUX_STYLE style,
                          const DEMUX_PARAM* /*param*/) {
  TSDemuxer* demuxer = new (std::nothrow) TSDemuxer;
  if (!demuxer) return nullptr;
  if (!demuxer->Open(reader, fourcc, style)) {
    delete demuxer;
    return nullptr;
  }
  return demuxer;
}

MV_CAPI int32_t DemuxGetMaxBlockSize(void* demux) {
  return demux ? static_cast<TSDemuxer*>(demux)->GetMaxBlockSize() : 0;
}

MV_CAPI int32_t DemuxGetBlock(void* demux, MEDIA_BLOCK* block, STREAM_GET_FLAG flag) {
  return demux ? static_cast<TSDemuxer*>(demux)->GetBlock(block, flag) : 0;
}

MV_CAPI int64_t DemuxSeek(void* demux, int64_t position, int32_t flags, uint32_t streamID) {
  return demux ? static_cast<TSDemuxer*>(demux)->Seek(position, flags, streamID) : 0;
}

MV_CAPI void DemuxDestroy(void* demux) { delete static_cast<TSDemuxer*>(demux); }

MV_CAPI EXTRA_DATA* DemuxGetExtraData(void* demux, uint32_t streamID) {
  return demux ? static_cast<TSDemuxer*>(demux)->GetExtraData(streamID) : nullptr;
}
