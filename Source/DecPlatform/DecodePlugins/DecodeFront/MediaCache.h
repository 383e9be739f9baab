#pragma once
// The media-information cache: one small file per media file version in
// ".MediaCaches", a folder of the user's own (mode 0700) in the temporary
// folder. Named by the media file's name, a hash of its folder, its
// modification time and its size, so a changed file gets a new cache file
// and equal names in other folders (VOB sets) never meet.
#include <cstdint>
#include <cwchar>
#include <string>

#include "Programs/MediaInfo.h"

constexpr size_t kCacheKeep = 2000;

// The media file's version; false when it cannot be examined.
struct FileStamp {
  int64_t mtime = 0;
  int64_t size = 0;
};
bool GetFileStamp(const std::string& path, FileStamp* stamp);

// $TMPDIR, else /tmp, without trailing slashes ("/" stays "/").
std::string TempFolder();
// TempFolder() + "/.MediaCaches".
std::string CacheFolder();
// The cache folder, created when missing, opened without following links;
// -1 when it is not a folder of this user's own (logged once, unless
// logged is false).
int OpenCacheFolder(bool logged = true);
// The cache file name (no folder) for a media file (UTF-8) of that version.
std::string CacheFileName(const std::string& mediaPath, const FileStamp& stamp);

MEDIA_FILE_INFO* ReadCacheInfo(const wchar_t* path, uint32_t libFourCC);
// 1 when the file is in place; written to a temporary name and renamed.
int WriteCacheInfo(const wchar_t* path, const MEDIA_FILE_INFO* info);
int WriteCacheInfo(const std::string& mediaPath, const FileStamp& stamp, const MEDIA_FILE_INFO* info);

// Deletes the least recently used cache files beyond kCacheKeep. At load
// time logged is false: the library's log client is made ready by its
// initialisers, which run after the load-time code.
void CheckCache(bool logged = true);

// 1 when a regular file exists there.
int file_exist(const char* path);

// Legacy shapes over the above.
int sysGetTempPath(wchar_t* buffer, int capacity);
int sysGetCachePath(wchar_t* buffer, int capacity);
int sysGetCachePathA(char* buffer, int capacity);
int64_t GetFileLastModifyTime(const wchar_t* path, long long* size);
int64_t GetFileLastAccessTime(const wchar_t* path, long long* size);
// Leaves the file as it is: the pruning reads the access times the system
// keeps itself.
void SetFileAccessTime(const wchar_t* path, int64_t time);

// The uncached lookup; the decode front hands in its own, so the cache never
// calls back into the front.
using MediaProbe = MEDIA_FILE_INFO* (*)(const wchar_t* path, uint32_t libFourCC);
// The record from the cache, else the probe's, then cached; null for a null
// path or probe, or when the probe knows nothing.
MEDIA_FILE_INFO* CachedMediaInfo(const wchar_t* path, uint32_t libFourCC, MediaProbe probe);
// Builds the cache folder's pattern and deletes nothing.
void ClearCachePattern();
