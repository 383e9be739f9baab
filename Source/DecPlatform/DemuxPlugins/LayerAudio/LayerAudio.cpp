// The MPEG audio file demuxer plug-in: its tables and exports.
#include "CMPGAudioDemux.h"
#include "DemuxPlugin.h"
#include "LogClient.h"

namespace {

// The binding runs CMPGAudioDemux for each row below, and FileInfo hands content probing to
// MpaFileInfo.
struct MpaFile : demuxplugin::Binding<CMPGAudioDemux> {
  static MEDIA_FILE_INFO* FileInfo(STREAM_READER& reader) { return MpaFileInfo(reader); }
  static void OpenFailed(const STREAM_READER& reader) {
    LogEx(L"CMPGAudioDemux: no chain of MPEG audio frames in [%ls].",
          demuxplugin::FileName(reader));
  }
};

}  // namespace

// All three layers open through one binding; only layers II and III have file information rows,
// found by .mpa and .mp3.
MV_DEMUX_TABLE(MpaFile, {L"MPG Lay-1 Audio File Demuxer", "MP1A", 15},
               {L"MPG Lay-2 Audio File Demuxer", "MP2A", 15},
               {L"MPG Lay-3 Audio File Demuxer", "MP3 ", 15})
MV_FILE_INFO_TABLE(MpaFile, {L"MPG Lay-2 Audio File", "MP2A", L".mpa", 15},
                   {L"MPG Lay-3 Audio File", "MP3 ", L".mp3", 15})
MV_DEMUX_EXPORTS(MpaFile)
