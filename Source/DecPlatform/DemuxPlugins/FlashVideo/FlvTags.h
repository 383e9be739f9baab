#pragma once
// FLV tags: one tag at a time into a MEDIA_BLOCK, the codec of its first
// data byte, H.264 turned into start-code form, and the search for a whole
// tag when the reader is out of step.
#include <cstdint>
#include <memory>
#include <new>
#include <set>
#include <vector>

#include "DemuxInterface.h"
#include "ReaderView.h"

constexpr int kFlvTagBufferSize = 1048576;  // block buffers and the H.264 scratch
constexpr int kFlvBlockHeader = 15;         // previous tag size + tag header
constexpr int kFlvSearchWindow = 1048576;

// A buffer of n bytes left uninitialised (a megabyte cleared for every tag
// reader would be most of the work on small files); null without memory.
inline std::unique_ptr<uint8_t[]> FlvBuffer(size_t n) {
  return std::unique_ptr<uint8_t[]>(new (std::nothrow) uint8_t[n]);
}

// One key frame of the metadata index: milliseconds and file position (of
// the tag). Ordered by time; a time already present is not added again.
struct IndexEntry {
  int64_t time;
  mutable int64_t position;  // not part of the order
  bool operator<(const IndexEntry& other) const { return time < other.time; }
};
using FlvIndex = std::set<IndexEntry>;

// Per reader of tags: the NAL length size of the H.264 stream (0 before a
// configuration record) and the scratch buffer the tag is rebuilt from.
struct FLV_STREAM_EX {
  int nalLengthSize = 0;
  std::vector<uint8_t> scratch;
};

// The FourCC and codec name of a video codec id or an audio sound format;
// 0 and null for ids without one.
uint32_t FlvVideoFourCC(int codecId, const wchar_t** name = nullptr);
uint32_t FlvAudioFourCC(int soundFormat, const wchar_t** name = nullptr);
constexpr int kFlvSoundNelly8 = 5;  // Nellymoser, 8 kHz mono

// Whether a whole audio or video tag starts at offset i of the n bytes of a
// window: its data and its trailing previous tag size inside, the trailer
// equal to DataSize + 11. The data size goes through the pointer.
bool FlvWholeTagAt(const uint8_t* window, int64_t n, int64_t i, uint32_t* dataSize = nullptr);

// The reader's position, put back at the end of a scope.
struct FlvKeepPosition {
  explicit FlvKeepPosition(const ReaderView& r) : reader(r), at(r.Pos()) {}
  ~FlvKeepPosition() { reader.Seek(at); }
  FlvKeepPosition(const FlvKeepPosition&) = delete;
  FlvKeepPosition& operator=(const FlvKeepPosition&) = delete;
  const ReaderView& reader;
  int64_t at;
};

// The offset of the first whole tag of a window, scanning from its start or
// from its end; -1 when there is none.
int64_t FlvFindWholeTag(const uint8_t* window, int64_t n, bool fromEnd);

// The 32-bit millisecond time of a tag header's four time bytes.
inline uint32_t FlvTagTime(const uint8_t* p) {
  return (uint32_t(p[3]) << 24) | (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
}

// Reads the next tag into the block, whose buffer holds `capacity` bytes;
// returns 15 + the data bytes read, or 0. A tag whose data would not fit is
// stepped over. truncated is set when the file ends inside the data,
// sequenceHeader for an AAC configuration tag.
int ReadPacket(const ReaderView& reader, MEDIA_BLOCK* block, int capacity, unsigned* truncated,
               unsigned* sequenceHeader, FLV_STREAM_EX* ex);

// The FourCC of the block's first data byte (and the key-frame bit of a
// video block); H.264 blocks are rebuilt by parse_packet_264.
uint32_t parse_packet(MEDIA_BLOCK* block, int capacity, FLV_STREAM_EX* ex);
void parse_packet_264(MEDIA_BLOCK* block, int capacity, FLV_STREAM_EX* ex);

// The first whole tag from a position on, within 1 MiB; -1 when none. The
// reader's position is kept.
int64_t FindCrectHeadForBack(const ReaderView& reader, int64_t position);
