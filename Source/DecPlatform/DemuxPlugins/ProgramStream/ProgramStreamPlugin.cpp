// The plug-in tables and exports of the program stream demuxer.
#include <cstring>
#include <cwchar>
#include <new>

#include "DecoderHub/DecoderHub.h"
#include "DemuxInterface.h"
#include "Export.h"
#include "MpegDemux.h"
#include "PortUtils.h"
#include "PsFileCheck.h"
#include "PsPasses.h"

using ps::CMPEGDemux;

namespace {

const ps::CodecParsers kHostParsers = {AVParseVideoInfo, AVParseAudioInfo};

CMPEGDemux* AsDemux(void* demux) { return static_cast<CMPEGDemux*>(demux); }

// The extension after the last "." (empty without one), as UTF-8.
bool HasOurExtension(const wchar_t* name) {
  static const char* const kExtensions[] = {"mpg", "mpeg", "vob", "dat", "mpv", "m2v"};
  const wchar_t* dot = wcsrchr(name, L'.');
  char ext[64] = {0};
  if (dot) WtoUTF8(dot + 1, -1, ext, int(sizeof(ext)), 0);
  for (const char* e : kExtensions)
    if (strcasecmp(ext, e) == 0) return true;
  return false;
}

}  // namespace

extern "C" {

MV_EXPORT MEDIA_FILE_INFO* GetFileInfo(STREAM_READER reader) {
  if (!reader.hStream || !reader.GetFileName) return nullptr;
  const wchar_t* name = reader.GetFileName(reader.hStream);
  if (!name || !HasOurExtension(name)) return nullptr;
  CMPEGDemux demux(kHostParsers);
  if (!demux.Open(&reader, FourCC("MPG1"), 0)) return nullptr;
  return AVInfoClone(demux.GetFileInfo());
}

MV_EXPORT void* DemuxCreate(STREAM_READER reader, uint32_t fourcc, DEMUX_STYLE style,
                            const DEMUX_PARAM* /*param*/) {
  CMPEGDemux* demux = new (std::nothrow) CMPEGDemux(kHostParsers);
  if (!demux) return nullptr;
  if (!demux->Open(&reader, fourcc, style)) {
    delete demux;
    return nullptr;
  }
  return demux;
}

MV_EXPORT int32_t DemuxGetMaxBlockSize(void* demux) {
  return demux ? AsDemux(demux)->GetMaxBlockSize() : 0;
}

MV_EXPORT int32_t DemuxGetBlock(void* demux, MEDIA_BLOCK* block, STREAM_GET_FLAG flag) {
  return demux && block ? AsDemux(demux)->GetBlock(block, flag) : 0;
}

MV_EXPORT int64_t DemuxSeek(void* demux, int64_t position, int32_t flags, uint32_t streamID) {
  return demux ? AsDemux(demux)->Seek(position, flags, streamID) : 0;
}

MV_EXPORT void DemuxDestroy(void* demux) { delete AsDemux(demux); }

MV_EXPORT EXTRA_DATA* DemuxGetExtraData(void* /*demux*/, uint32_t /*streamID*/) { return nullptr; }

static const DEMUX_INFO g_DemuxInfoList[] = {
    {L"Mpeg system Demuxer", FourCC("MPG "), 18, DemuxCreate, DemuxGetMaxBlockSize, DemuxGetBlock,
     DemuxSeek, DemuxDestroy, nullptr},
    {L"", 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
};

static const FILE_INFO g_FileInfos[] = {
    {L"Mpeg system", FourCC("MPG "), L".mpg;.mpeg;.vob;.dat;.mpv;.m2v", 13, GetFileInfo},
    {L"", 0, L"", 0, nullptr},
};

MV_EXPORT const FILE_INFO* QueryMediaInfo() { return g_FileInfos; }
MV_EXPORT const DEMUX_INFO* QueryDemuxFormatList() { return g_DemuxInfoList; }

// The single checks of the file test, over the file's first bytes: 1 when
// the header is of that kind.
MV_EXPORT int AVIHeaderJuge(const unsigned char* data, int size) {
  return data && size > 0 && ps::IsAviHeader(data, size_t(size));
}
MV_EXPORT int FLVHearderJuge(const unsigned char* data, int size) {
  return data && size > 0 && ps::IsFlvHeader(data, size_t(size));
}
MV_EXPORT int MP4HearderJuge(const unsigned char* data, int size) {
  return data && size > 0 && ps::IsMp4Header(data, size_t(size));
}
MV_EXPORT int SWFHearderJuge(const unsigned char* data, int size) {
  return data && size > 0 && ps::IsSwfHeader(data, size_t(size));
}
MV_EXPORT int MPGGenalHeard(const unsigned char* data, int size) {
  return data && size > 0 && ps::IsPackHeaderAtStart(data, size_t(size));
}

// Whether the stream list of a block holds the head of ident's family (its
// identifier with the low four bits cleared).
MV_EXPORT int CheckFOURCC(const ps::MediaFcc* list, int count, unsigned ident) {
  return list && count > 0 && ps::HasFamilyHead(list, size_t(count), uint8_t(ident));
}

}  // extern "C"
