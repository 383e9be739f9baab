// The transport stream demuxer plug-in: its tables and exports.
#include <new>

#include "DecoderHub/DecoderHub.h"
#include "DemuxPlugin.h"
#include "TSDemuxer.h"
#include "TsProbe.h"

namespace {

struct TsFile : demuxplugin::Binding<TSDemuxer> {
  static TSDemuxer* New() { return new (std::nothrow) TSDemuxer(HostCodecParsers()); }
  static MEDIA_FILE_INFO* FileInfo(STREAM_READER& reader) {
    return TSGetFileInfo(&reader, HostCodecParsers());
  }
};

}  // namespace

MV_DEMUX_PLUGIN(TsFile, L"Transport Stream", "TS  ", 15, L".ts;.tp;.trp;.m2ts")
