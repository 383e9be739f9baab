// The media-information cache reader: a record parsed from a cache file
// must write back and read again equal, in memory and through the cache
// folder.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "CacheRecord.h"
#include "FuzzSupport.h"
#include "MediaCache.h"

namespace {

struct InfoDeleter {
  void operator()(MEDIA_FILE_INFO* p) const { AVInfoRelease(p); }
};
using InfoPtr = std::unique_ptr<MEDIA_FILE_INFO, InfoDeleter>;

// A media file the cache entries are written for.
std::string g_media;
std::wstring g_wideMedia;
FileStamp g_stamp;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  mvfuzz::UseAppFolder();
  g_media = std::string(mvfuzz::WorkFolder()) + "/media.vob";
  const uint8_t byte = 0;
  mvfuzz::WriteFileOrDie(g_media.c_str(), &byte, 1);
  MVFUZZ_CHECK(GetFileStamp(g_media, &g_stamp));
  g_wideMedia.assign(g_media.begin(), g_media.end());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The first entry's library, as the decode front asks for it.
  uint32_t library = 0;
  if (size >= 12) library = uint32_t(data[8]) | uint32_t(data[9]) << 8 | uint32_t(data[10]) << 16 |
                            uint32_t(data[11]) << 24;
  InfoPtr(ParseCacheFile(data, size, library));
  InfoPtr info(ParseCacheFile(data, size, 0));
  if (!info) return 0;

  const std::vector<uint8_t> written = BuildCacheFile(info.get());
  InfoPtr again(ParseCacheFile(written.data(), written.size(), 0));
  MVFUZZ_CHECK(again);
  MVFUZZ_CHECK(BuildCacheFile(again.get()) == written);

  MVFUZZ_CHECK(WriteCacheInfo(g_media, g_stamp, info.get()) == 1);
  InfoPtr cached(ReadCacheInfo(g_wideMedia.c_str(), 0));
  MVFUZZ_CHECK(cached);
  MVFUZZ_CHECK(BuildCacheFile(cached.get()) == written);
  return 0;
}
