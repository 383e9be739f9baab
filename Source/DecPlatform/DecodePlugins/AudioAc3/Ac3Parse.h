#pragma once
// Audio properties of an AC-3 stream from its first sync frame, as the
// decoder will deliver them: stereo 16-bit at the frame's sample rate.
#include "Programs/MediaInfo.h"

void parse_ac3(const unsigned char* data, int count, xAudioInfo* info, int* bitrate);
