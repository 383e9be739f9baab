// The MP4, 3GP and QuickTime demuxer plug-in: its tables and exports.
// Fixed names: the table rows are the system's own, misspellings included.
#include "DemuxPlugin.h"
#include "Mp4Demux.h"
#include "Mp4FileInfo.h"

namespace {

struct IsoFile : demuxplugin::Binding<Mp4Demux> {
  static MEDIA_FILE_INFO* FileInfo(STREAM_READER& reader) { return Mp4GetFileInfo(reader); }
};

}  // namespace

MV_DEMUX_TABLE(IsoFile, {L"Mp4 File demux", "mp41", 15}, {L"PSP mp4 demux", "psp ", 15},
               {L"3GP File demux", "3gp ", 15}, {L"3GP2 File demux", "3gp2", 15},
               {L"MOV File demux", "mov ", 15})
MV_FILE_INFO_TABLE(IsoFile, {L"QuickTime mp4 format", "mp41", L".mp4;.m4a;.m4v", 15},
                   {L"PSP mp4 format", "psp ", L".mp4;", 15}, {L"3GPP File", "3gp ", L".3gp;.3g2", 15},
                   {L"3GPP2 File", "3gp2", L".3g2", 15}, {L"QuicTime movie format", "mov ", L".mov", 15})
MV_DEMUX_EXPORTS(IsoFile)
