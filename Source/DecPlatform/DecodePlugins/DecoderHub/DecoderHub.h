#pragma once
// The decoder host: loads the codec plug-ins of "Decoders" in the application
// folder, creates a decoder for a stream by its FourCC and forwards to it, and
// lets demuxers complete a stream's properties from its first blocks.
#include <cstdint>

#include "DecoderHub/CodecParsers.h"
#include "DecoderHub/DecoderInterface.h"
#include "DecoderHub/MediaFrame.h"
#include "Export.h"

typedef void* HAVDECODER;

// Unloads whatever was registered, then registers every plug-in found; 1.
MV_CAPI int AVInitDecodeAdapter();
MV_CAPI void AVUninitDecodeAdapter();

// Registry entries in order: descending priority, equal priorities in
// registration order. Null out of range.
MV_CAPI int AVDecoderGetCount();
MV_CAPI const DECODER_PLUGIN_ITEM* AVDecoderGetItem(int index);

// A decoder for the stream's FourCC (case folded, padded with blanks), from
// the first matching entry whose Init accepts the stream; null otherwise.
MV_CAPI HAVDECODER AVDecoderInit(const StreamInfo* stream, const EXTRA_DATA* extra);
// The forwarders accept a null handle: -1, null, nothing.
MV_CAPI int AVDecoderPutData(HAVDECODER handle, const MEDIA_BLOCK* block);
MV_CAPI MEDIA_FRAME* AVDecoderGetNextFrame(HAVDECODER handle);
MV_CAPI void AVDecoderReset(HAVDECODER handle);
MV_CAPI void AVDecoderClose(HAVDECODER handle);

// Calls the first parser registered for exactly this FourCC (no case
// folding), after setting the block's dwFourCC: 0 when one was called, -1
// when no plug-in parses that FourCC.
MV_CAPI int AVParseVideoInfo(uint32_t fourcc, MEDIA_BLOCK* block, PARSE_CONTEXT* context,
                             xVideoInfo* info, int* bitrate, int* reserved);
MV_CAPI int AVParseAudioInfo(uint32_t fourcc, MEDIA_BLOCK* block, PARSE_CONTEXT* context,
                             xAudioInfo* info, int* bitrate, int* reserved);

// The two parsers above, for the demuxers of a plug-in that links the host.
inline CodecParsers HostCodecParsers() { return CodecParsers{AVParseVideoInfo, AVParseAudioInfo}; }
