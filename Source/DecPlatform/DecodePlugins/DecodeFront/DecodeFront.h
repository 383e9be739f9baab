#pragma once
// The decode front: the one door through which the application, the
// slideshow sources and the conversion task list open media files. It loads
// the file decoder libraries ("sd*.dylib" beside the executable), answers
// media-information requests through its cache, and makes decoder objects in
// the library that recognised the file.
#include <cstdint>
#include <cwchar>

#include "Export.h"
#include "FileDecoder/DecoderInterfaces.h"
#include "Programs/MediaInfo.h"

// Loads the file decoder libraries and initialises each; 0 done, -1 when the
// application folder cannot be listed. The argument is not read (pass 0).
// Called again, it first releases what it loaded.
MV_CAPI int DecLibInit(int reserved);
MV_CAPI void DecLibRelease();

// The file's description, from the cache when the file is unchanged. FourCC
// 0 lets every library try, another value asks that library only. Null when
// no library knows the file. Free it with ReleaseMediaInfo.
MV_CAPI MEDIA_FILE_INFO* GetMediaInfo(const wchar_t* path, uint32_t libFourCC);
// Through the record's own release function, else AVInfoRelease; null ignored.
MV_CAPI void ReleaseMediaInfo(MEDIA_FILE_INFO* info);

// A decoder for the file's stream that the request names (the request may be
// null), made by the library with that FourCC (0: the library the cached
// description names). Null on failure and for a null path.
MV_CAPI AudioDecoder* ADInit(const wchar_t* path, const DecParam* param, int* reserved,
                             uint32_t libFourCC);
MV_CAPI VideoDecoder* VDInit(const wchar_t* path, const DecParam* param, int* reserved,
                             uint32_t libFourCC);
MV_CAPI void ADRelease(AudioDecoder* decoder);
MV_CAPI void VDRelease(VideoDecoder* decoder);

// The media-information cache (also what the file decoder library's objects
// use): the record from the cache or freshly made and then cached.
MV_CAPI MEDIA_FILE_INFO* cacheGetMediaInfo(const wchar_t* path, uint32_t libFourCC);
// Builds the cache folder's pattern and deletes nothing.
MV_CAPI void ClearMediaInfoCaches();

// Directory reading with wide names.
struct DIRW {
  uint32_t d_ino;
  uint16_t d_reclen;
  uint8_t d_type;   // DT_REG, DT_DIR (4) ...
  uint8_t d_namlen;
  wchar_t d_name[256];
  void* pDir;       // the open directory stream
};
// Null when the folder cannot be opened (or its UTF-8 path exceeds 1024 bytes).
MV_CAPI DIRW* opendirw(const wchar_t* path);
// The same record filled with the next entry; null at the end or for null.
MV_CAPI DIRW* readdirw(DIRW* dir);
MV_CAPI void closedirw(DIRW* dir);

// The text behind the last "/" or "\\"; null when there is neither.
MV_CAPI const wchar_t* GetFileName(const wchar_t* path);
MV_CAPI const char* GetFileNameA(const char* path);
