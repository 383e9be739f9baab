// The AVI demuxer plug-in: its tables and exports.
#include "AviDemux.h"
#include "AviFileInfo.h"
#include "DemuxPlugin.h"

namespace {

struct AviFile : demuxplugin::Binding<CAVIDemux> {
  static MEDIA_FILE_INFO* FileInfo(STREAM_READER& reader) { return AviFileInfo(reader); }
};

}  // namespace

MV_DEMUX_PLUGIN(AviFile, L"AVI File", "AVI ", 15, L".avi")

MV_CAPI int DllMain(void*, unsigned long, void*) { return 1; }
