#pragma once
// The media record of an MPEG program stream file.
#include "DecoderHub/CodecParsers.h"
#include "MediaInfo.h"
#include "StreamReader.h"

namespace ps {

// Only files named with one of the extensions (the plug-in table's list,
// ".mpg;.mpeg") are analysed; null when not ours. The record is the caller's.
MEDIA_FILE_INFO* PsFileInfo(const STREAM_READER& reader, const CodecParsers& parsers,
                            const wchar_t* extensions);

}  // namespace ps
