// One demuxer plug-in, named by MVFUZZ_PLUGIN; the reader reports the file
// name MVFUZZ_FILE_NAME.
#include <cstddef>
#include <cstdint>

#include "DemuxDriver.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  mvfuzz::InitDemuxPlugin(MVFUZZ_PLUGIN);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  mvfuzz::DriveDemuxPlugin(data, size, MVFUZZ_FILE_NAME);
  return 0;
}
