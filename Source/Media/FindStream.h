#pragma once
// A stream of a media-information record by its identifier, as the demuxers
// that number streams by packet id (transport streams, FLV) look them up.
#include <cstdint>

#include "MediaInfo.h"

// Over the programs in order, each program's video streams before its audio
// streams: the first stream whose dwStreamID equals id; null for a null record.
StreamInfo* FindStream(MEDIA_FILE_INFO* info, unsigned short id);
const StreamInfo* FindStream(const MEDIA_FILE_INFO* info, unsigned short id);
