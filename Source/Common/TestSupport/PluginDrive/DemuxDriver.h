#pragma once
// Drives one demuxer plug-in through its own tables over a file in memory,
// the way the demuxer host and the decoder objects call it.
#include <cstddef>
#include <cstdint>

namespace mvfuzz {

// Loads "Spliters/<plugin>" and the codec plug-ins the demuxers parse
// stream headers with. Call from LLVMFuzzerInitialize.
void InitDemuxPlugin(const char* plugin);

// Describe, create, extra data, every block of each stream, the "next
// block" pass, then seeks by time and by block, each followed by a few
// reads. `name` is the file name the reader reports. True when one of the
// plug-in's tables described the file.
bool DriveDemuxPlugin(const uint8_t* data, size_t size, const wchar_t* name);

}  // namespace mvfuzz
