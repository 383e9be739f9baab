// The raw AAC (ADTS, ADIF) file demuxer plug-in: its tables and exports.
#include "AACDemuxer.h"
#include "DemuxPlugin.h"
#include "LogClient.h"

namespace {

struct AacFile : demuxplugin::Binding<AACDemuxer> {
  static MEDIA_FILE_INFO* FileInfo(STREAM_READER& reader) { return AacFileInfo(reader); }
  static void OpenFailed(const STREAM_READER& reader) {
    LogEx(L"AACDemuxer: no ADTS or ADIF stream in [%ls].", demuxplugin::FileName(reader));
  }
};

}  // namespace

MV_DEMUX_PLUGIN(AacFile, L"AAC File", "AAC ", 15, L".aac")
