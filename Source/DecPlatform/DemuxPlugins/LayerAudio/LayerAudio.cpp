// The MPEG audio file demuxer plug-in: its tables and entry points.
#include <new>

#include "CMPGAudioDemux.h"
#include "LogClient.h"
#include "PortTypes.h"

namespace {

#define MPA_DEMUX_ROW(name, fourcc)                                                         \
  {name, FourCC(fourcc), 15, DemuxCreate, DemuxGetMaxBlockSize, DemuxGetBlock, DemuxSeek, \
   DemuxDestroy, DemuxGetExtraData}

const DEMUX_INFO g_DemuxInfoList[] = {
    MPA_DEMUX_ROW(L"MPG Lay-1 Audio File Demuxer", "MP1A"),
    MPA_DEMUX_ROW(L"MPG Lay-2 Audio File Demuxer", "MP2A"),
    MPA_DEMUX_ROW(L"MPG Lay-3 Audio File Demuxer", "MP3 "),
    {},
};

#undef MPA_DEMUX_ROW

const FILE_INFO g_FileInfos[] = {
    {L"MPG Lay-2 Audio File", FourCC("MP2A"), L".mpa", 15, GetFileInfo},
    {L"MPG Lay-3 Audio File", FourCC("MP3 "), L".mp3", 15, GetFileInfo},
    {},
};

}  // namespace

MV_CAPI const FILE_INFO* QueryMediaInfo() { return g_FileInfos; }
MV_CAPI const DEMUX_INFO* QueryDemuxFormatList() { return g_DemuxInfoList; }

MV_CAPI MEDIA_FILE_INFO* GetFileInfo(STREAM_READER reader) { return MpaFileInfo(reader); }

MV_CAPI void* DemuxCreate(STREAM_READER reader, uint32_t, DEMUX_STYLE, const DEMUX_PARAM*) {
  auto* demux = new (std::nothrow) CMPGAudioDemux();
  if (!demux) return nullptr;
  if (!demux->Open(reader)) {
    const wchar_t* name = reader.hStream && reader.GetFileName ? reader.GetFileName(reader.hStream)
                                                               : nullptr;
    LogEx(L"CMPGAudioDemux: no chain of MPEG audio frames in [%ls].", name ? name : L"");
    delete demux;
    return nullptr;
  }
  return demux;
}

MV_CAPI int32_t DemuxGetMaxBlockSize(void* demux) {
  return demux ? static_cast<CMPGAudioDemux*>(demux)->GetMaxBlockSize() : 0;
}

MV_CAPI int32_t DemuxGetBlock(void* demux, MEDIA_BLOCK* block, STREAM_GET_FLAG) {
  return demux ? static_cast<CMPGAudioDemux*>(demux)->GetBlockData(block) : 0;
}

MV_CAPI int64_t DemuxSeek(void* demux, int64_t position, int32_t flags, uint32_t) {
  return demux ? static_cast<CMPGAudioDemux*>(demux)->Seek(position, flags) : 0;
}

MV_CAPI void DemuxDestroy(void* demux) {
  if (!demux) return;
  static_cast<CMPGAudioDemux*>(demux)->Close();
  delete static_cast<CMPGAudioDemux*>(demux);
}

MV_CAPI EXTRA_DATA* DemuxGetExtraData(void*, uint32_t) { return nullptr; }
