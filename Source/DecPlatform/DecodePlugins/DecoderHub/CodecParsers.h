#pragma once
// Where a demuxer asks for a stream's picture or sound details from its
// first blocks. A plug-in binds the decoder host's AVParseVideoInfo and
// AVParseAudioInfo (HostCodecParsers in DecoderHub.h); a test binds its own.
// A demuxer's core library includes this header alone and links no host.
#include <cstdint>

#include "DecoderHub/DecoderInterface.h"

// The results are the host's: 0 when a parser was called, -1 when none
// parses that FourCC. A null member counts as -1.
struct CodecParsers {
  int (*ParseVideo)(uint32_t fourcc, MEDIA_BLOCK* block, PARSE_CONTEXT* context, xVideoInfo* info,
                    int* bitrate, int* reserved);
  int (*ParseAudio)(uint32_t fourcc, MEDIA_BLOCK* block, PARSE_CONTEXT* context, xAudioInfo* info,
                    int* bitrate, int* reserved);
};
