// One codec plug-in (MVFUZZ_PLUGIN) over an elementary stream of media type
// MVFUZZ_MEDIA_TYPE: the header parser describes the stream as a demuxer
// would, then the decoder gets the bytes.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "DecoderDriver.h"

namespace {
std::vector<DECODER_PLUGIN_INFO> g_rows;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_rows = mvfuzz::LoadDecoderTable(MVFUZZ_PLUGIN);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const DECODER_PLUGIN_INFO& row = g_rows[0];
  mvfuzz::DriveCodecRow(row, mvfuzz::StreamOfRow(row, MVFUZZ_MEDIA_TYPE), data, size);
  return 0;
}
