#pragma once
// The media record of a WAV file.
#include "MediaInfo.h"
#include "StreamReader.h"

// Null when the stream is no usable WAV file; the record is the caller's.
MEDIA_FILE_INFO* WaveFileInfo(const STREAM_READER& reader);
