#pragma once
// The media-information record of an AVI file: every video stream, then
// every audio stream whose format tag has a name.
#include "DemuxInterface.h"

MEDIA_FILE_INFO* AviFileInfo(const STREAM_READER& reader);
