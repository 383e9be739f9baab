#pragma once
// The media-information cache file: a version word, an entry count and
// entries of {library FourCC, payload length, payload}, all little-endian.
// The payload holds the MEDIA_FILE_INFO record (800 bytes), then for each
// program its ProgramInfo (64), its video and audio StreamInfo records (1148
// each), its sub-picture records (780 each) and its chapters (8 each), every
// field written with a fixed width; pointer fields are written as 0.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "ByteReader.h"
#include "Programs/MediaInfo.h"

constexpr uint32_t kCacheVersion = 0x00020006;
constexpr size_t kMediaInfoBytes = 800;
constexpr size_t kProgramInfoBytes = 64;
constexpr size_t kStreamInfoBytes = 1148;
constexpr size_t kSubPicInfoBytes = 780;
constexpr size_t kChapterBytes = 8;

// The payload of one record.
void WriteMediaInfo(std::vector<uint8_t>& out, const MEDIA_FILE_INFO* info);
// The whole cache file for one record.
std::vector<uint8_t> BuildCacheFile(const MEDIA_FILE_INFO* info);

// A new record (released with AVInfoRelease; its pfnRelease is null) rebuilt
// from a payload, which it must use up exactly; null when the payload is
// damaged. Every count is bounded by the bytes that remain.
MEDIA_FILE_INFO* ReadMediaInfo(ByteReader payload);
// The record of the first entry made by libFourCC (any for 0) in a cache
// file's bytes; null for a foreign version, a damaged file or no such entry.
MEDIA_FILE_INFO* ParseCacheFile(const uint8_t* data, size_t size, uint32_t libFourCC);
