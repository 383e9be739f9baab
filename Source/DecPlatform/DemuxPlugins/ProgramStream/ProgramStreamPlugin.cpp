// The program stream demuxer plug-in: its tables and exports.
#include <new>

#include "DecoderHub/DecoderHub.h"
#include "DemuxPlugin.h"
#include "MpegDemux.h"
#include "PsFileCheck.h"
#include "PsFileInfo.h"

namespace {

constexpr demuxplugin::FileFormat kPsFileFormat{L"Mpeg system", "MPG ",
                                                L".mpg;.mpeg;.vob;.dat;.mpv;.m2v", 13};

struct PsFile : demuxplugin::Binding<ps::CMPEGDemux> {
  static constexpr bool kListsExtraData = false;
  static ps::CMPEGDemux* New() { return new (std::nothrow) ps::CMPEGDemux(HostCodecParsers()); }
  static MEDIA_FILE_INFO* FileInfo(STREAM_READER& reader) {
    return ps::PsFileInfo(reader, HostCodecParsers(), kPsFileFormat.extensions);
  }
};

}  // namespace

MV_DEMUX_TABLE(PsFile, {L"Mpeg system Demuxer", "MPG ", 18})
MV_FILE_INFO_TABLE(PsFile, kPsFileFormat)
MV_DEMUX_EXPORTS(PsFile)

// The single checks of the file test, over the file's first bytes: 1 when
// the header is of that kind.
MV_CAPI int AVIHeaderJuge(const unsigned char* data, int size) {
  return data && size > 0 && ps::IsAviHeader(data, size_t(size));
}
MV_CAPI int FLVHearderJuge(const unsigned char* data, int size) {
  return data && size > 0 && ps::IsFlvHeader(data, size_t(size));
}
MV_CAPI int MP4HearderJuge(const unsigned char* data, int size) {
  return data && size > 0 && ps::IsMp4Header(data, size_t(size));
}
MV_CAPI int SWFHearderJuge(const unsigned char* data, int size) {
  return data && size > 0 && ps::IsSwfHeader(data, size_t(size));
}
MV_CAPI int MPGGenalHeard(const unsigned char* data, int size) {
  return data && size > 0 && ps::IsPackHeaderAtStart(data, size_t(size));
}

// Whether the stream list of a block holds the head of ident's family (its
// identifier with the low four bits cleared).
MV_CAPI int CheckFOURCC(const ps::MediaFcc* list, int count, unsigned ident) {
  return list && count > 0 && ps::HasFamilyHead(list, size_t(count), uint8_t(ident));
}
