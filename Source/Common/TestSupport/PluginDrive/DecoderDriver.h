#pragma once
// Drives one codec plug-in through its own table, the way the decoder host
// and the decoder objects call it.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "DecoderHub/DecoderInterface.h"

namespace mvfuzz {

// The rows of "Decoders/<plugin>"'s table. Call from LLVMFuzzerInitialize.
std::vector<DECODER_PLUGIN_INFO> LoadDecoderTable(const char* plugin);

// Runs the row's header parser over the start of the data, as a demuxer
// does while it describes a file; the stream record takes what it finds.
void ParseStreamHeader(const DECODER_PLUGIN_INFO& row, const uint8_t* data, size_t size,
                       StreamInfo* stream);

// Init, the data in blocks of changing sizes with every frame taken out
// and read whole, a Reset halfway, the rest, the end-of-stream block, Close.
// With resetAfterFrames, every frame taken out is followed by a Reset too.
void DriveDecoder(const DECODER_PLUGIN_INFO& row, const StreamInfo& stream,
                  const EXTRA_DATA* extra, const uint8_t* data, size_t size,
                  bool resetAfterFrames = false);

// The stream record a demuxer starts from for the row's codec: the type, a
// stream id, the row's FourCC and no start time.
StreamInfo StreamOfRow(const DECODER_PLUGIN_INFO& row, int32_t type);

// The header parser over the data, then the decoder over it, without extra
// data.
void DriveCodecRow(const DECODER_PLUGIN_INFO& row, StreamInfo stream, const uint8_t* data,
                   size_t size, bool resetAfterFrames = false);

}  // namespace mvfuzz
