#pragma once
// Media information through the decode front's cache: every decoder object
// of this library takes its file description this way.
#include <cstdint>
#include <cwchar>

#include "Programs/MediaInfo.h"

// Opens "decodefront.dylib" of the application folder, calls its
// cacheGetMediaInfo and closes it again; null when the library or the export
// is missing. The caller releases the record with AVReleaseMediaInfo.
MEDIA_FILE_INFO* CacheGetMediaInfo(const wchar_t* path, uint32_t fourcc);
