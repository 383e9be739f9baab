// The PCM/ADPCM codec plug-in. The input starts with what a container would
// have said of the stream:
//   [0] row of the plug-in's table (its FourCC)   [1] channels
//   [2..5] sample rate, little-endian             [6] bits per sample
//   [7..8] length of the wave format record that follows, little-endian
// and the coded samples follow the record.
#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstring>
#include <vector>

#include "DecoderDriver.h"
#include "FuzzSupport.h"
#include "PcmSeedHeader.h"

namespace {
std::vector<DECODER_PLUGIN_INFO> g_rows;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_rows = mvfuzz::LoadDecoderTable("avpAudioPcm");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < kPcmHeaderBytes) return 0;
  const DECODER_PLUGIN_INFO& row = g_rows[data[0] % g_rows.size()];
  StreamInfo stream{};
  stream.nType = AV_STREAM_TYPE_AUDIO;
  stream.dwStreamID = 0x80;
  stream.dwFourCC = row.dwFourCC;
  stream.llStartTime = -1;
  stream.audioInfo.nChannels = data[1];
  stream.audioInfo.nSampleRate = int32_t(uint32_t(data[2]) | uint32_t(data[3]) << 8 |
                                         uint32_t(data[4]) << 16 | uint32_t(data[5]) << 24);
  stream.audioInfo.nBitsPerSample = data[6];
  size_t recordBytes = size_t(data[7]) | size_t(data[8]) << 8;
  recordBytes = std::min(recordBytes, size - kPcmHeaderBytes);

  // The record as a demuxer hands it over: an allocator buffer of its size.
  EXTRA_DATA* extra = nullptr;
  if (recordBytes > 0) {
    extra = AVMallocExtraData();
    MVFUZZ_CHECK(extra);
    extra->pData[0] = static_cast<unsigned char*>(AVMalloc(int(recordBytes)));
    MVFUZZ_CHECK(extra->pData[0]);
    memcpy(extra->pData[0], data + kPcmHeaderBytes, recordBytes);
    extra->nSize[0] = int32_t(recordBytes);
  }
  const size_t start = kPcmHeaderBytes + recordBytes;
  mvfuzz::ParseStreamHeader(row, data + start, size - start, &stream);
  mvfuzz::DriveDecoder(row, stream, extra, data + start, size - start);
  AVReleaseExtraData(extra);
  return 0;
}
