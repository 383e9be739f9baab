// The raw AC-3 file demuxer plug-in: its tables and entry points.
#include <new>

#include "AC3DecDemux.h"
#include "LogClient.h"
#include "PortTypes.h"

namespace {

const DEMUX_INFO g_DemuxInfoList[] = {
    {L"AC3 File Demuxer", FourCC("AC3 "), 15, DemuxCreate, DemuxGetMaxBlockSize, DemuxGetBlock,
     DemuxSeek, DemuxDestroy, nullptr},
    {},
};

const FILE_INFO g_FileInfos[] = {
    {L"AC3 File", FourCC("AC3 "), L".ac3", 15, GetFileInfo},
    {},
};

}  // namespace

MV_CAPI const FILE_INFO* QueryMediaInfo() { return g_FileInfos; }
MV_CAPI const DEMUX_INFO* QueryDemuxFormatList() { return g_DemuxInfoList; }

MV_CAPI MEDIA_FILE_INFO* GetFileInfo(STREAM_READER reader) { return Ac3FileInfo(reader); }

MV_CAPI void* DemuxCreate(STREAM_READER reader, uint32_t fourcc, DEMUX_STYLE style,
                          const DEMUX_PARAM*) {
  auto* demux = new (std::nothrow) AC3DecDemux();
  if (!demux) return nullptr;
  if (!demux->Open(reader, fourcc, style)) {
    const wchar_t* name = reader.hStream && reader.GetFileName ? reader.GetFileName(reader.hStream)
                                                               : nullptr;
    LogEx(L"AC3DecDemux: no four AC-3 frames from the start of [%ls].", name ? name : L"");
    delete demux;
    return nullptr;
  }
  return demux;
}

MV_CAPI int32_t DemuxGetMaxBlockSize(void* demux) {
  return demux ? static_cast<AC3DecDemux*>(demux)->GetMaxBlockSize() : 0;
}

MV_CAPI int32_t DemuxGetBlock(void* demux, MEDIA_BLOCK* block, STREAM_GET_FLAG) {
  return demux ? static_cast<AC3DecDemux*>(demux)->GetBlockData(block) : 0;
}

MV_CAPI int64_t DemuxSeek(void* demux, int64_t position, int32_t flags, uint32_t) {
  return demux ? static_cast<AC3DecDemux*>(demux)->Seek(position, flags) : -1;
}

MV_CAPI void DemuxDestroy(void* demux) { delete static_cast<AC3DecDemux*>(demux); }

MV_CAPI EXTRA_DATA* DemuxGetExtraData(void*, uint32_t) { return nullptr; }
