// The raw AC-3 file demuxer plug-in: its tables and exports.
#include "AC3DecDemux.h"
#include "DemuxPlugin.h"
#include "LogClient.h"

namespace {

struct Ac3File : demuxplugin::Binding<AC3DecDemux> {
  static constexpr int64_t kSeekWithoutDemuxer = -1;
  static constexpr bool kListsExtraData = false;
  static MEDIA_FILE_INFO* FileInfo(STREAM_READER& reader) { return Ac3FileInfo(reader); }
  static void OpenFailed(const STREAM_READER& reader) {
    LogEx(L"AC3DecDemux: no four AC-3 frames from the start of [%ls].",
          demuxplugin::FileName(reader));
  }
};

}  // namespace

MV_DEMUX_PLUGIN(Ac3File, L"AC3 File", "AC3 ", 15, L".ac3")
