#pragma once
// Fills a stream's picture size, aspect, frame rate and bit rate from the
// sequence header and sequence extension found in one payload.
#include <cstdint>

struct xVideoInfo;

// Frame rates by the sequence header's frame rate code, as numerators over
// 1001.
extern const int kMpegFrameRateTable[16];

// Walks the payload from start code to start code. Returns the slice number
// (code - 0x101, 0 or more) when picture data is reached, -1 when the payload
// holds no start code, otherwise the last start code seen (above 0xFF).
// Without a sequence header in this payload, a sequence extension builds on
// the size and bit rate already in the outputs. bitrate may be null.
int ParseMpegVideoHeader(const uint8_t* data, int size, xVideoInfo* info, int* bitrate);
