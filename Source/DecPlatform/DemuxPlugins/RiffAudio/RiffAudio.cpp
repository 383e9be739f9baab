// The WAV demuxer plug-in: its tables and exports.
#include <cstdint>

#include "DemuxPlugin.h"
#include "WaveDemuxer.h"
#include "WaveFileInfo.h"

namespace {

struct WaveFile : demuxplugin::Binding<CWaveDemuxer> {
  static MEDIA_FILE_INFO* FileInfo(STREAM_READER& reader) { return WaveFileInfo(reader); }
};

}  // namespace

MV_DEMUX_PLUGIN(WaveFile, L"WAV File", "WAV ", 15, L".wav")

// Little-endian readers; a null pointer gives all ones.
MV_CAPI uint16_t WGetLEData(const unsigned char* p) {
  return p ? uint16_t(p[0] | (p[1] << 8)) : 0xFFFF;
}
MV_CAPI uint32_t DWGetLEData(const unsigned char* p) {
  return p ? uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) |
                 (uint32_t(p[3]) << 24)
           : 0xFFFFFFFFu;
}

MV_CAPI int DllMain(void*, unsigned long, void*) { return 1; }
