// One codec plug-in (MVFUZZ_PLUGIN) over an elementary stream of media type
// MVFUZZ_MEDIA_TYPE: the header parser describes the stream as a demuxer
// would, then the decoder gets the bytes. With MVFUZZ_MPEG2_GUARD, every
// picture buffer of libmpeg2 lies against a guard page, and inputs of odd
// size are decoded with a reset (a seek) after every picture.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "DecoderDriver.h"
#ifdef MVFUZZ_MPEG2_GUARD
#include "Mpeg2GuardAlloc.h"
#endif

namespace {
std::vector<DECODER_PLUGIN_INFO> g_rows;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
#ifdef MVFUZZ_MPEG2_GUARD
  mvtest::Mpeg2GuardAlloc::Install();
#endif
  g_rows = mvfuzz::LoadDecoderTable(MVFUZZ_PLUGIN);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const DECODER_PLUGIN_INFO& row = g_rows[0];
#ifdef MVFUZZ_MPEG2_GUARD
  const bool resetAfterFrames = (size & 1) != 0;
#else
  const bool resetAfterFrames = false;
#endif
  mvfuzz::DriveCodecRow(row, mvfuzz::StreamOfRow(row, MVFUZZ_MEDIA_TYPE), data, size, resetAfterFrames);
  return 0;
}
