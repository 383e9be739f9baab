#pragma once
// Owners for what the demuxer and decoder hosts hand out, so that every
// early return of an Open releases what was made so far.
#include <memory>

#include "DecoderHub/DecoderHub.h"
#include "DemuxHost/DemuxHost.h"
#include "Programs/MediaInfo.h"

// The stream id of a block that asks the demuxer for a block of any stream.
constexpr uint32_t kAnyStream = 0xFFFFFFFFu;

struct MediaInfoDeleter {
  void operator()(MEDIA_FILE_INFO* p) const { AVReleaseMediaInfo(p); }
};
struct DemuxDeleter {
  void operator()(void* p) const { AVDemuxDestroy(p); }
};
struct CodecDeleter {
  void operator()(void* p) const { AVDecoderClose(p); }
};
struct BlockDeleter {
  void operator()(MEDIA_BLOCK* p) const { AVDemuxDestroyBlock(p); }
};
struct ExtraDataDeleter {
  void operator()(EXTRA_DATA* p) const { AVDemuxReleaseExtraData(p); }
};
struct PictureDeleter {
  void operator()(MEDIA_FRAME* p) const { ReleaseYV12Frame(p); }
};

using MediaInfoPtr = std::unique_ptr<MEDIA_FILE_INFO, MediaInfoDeleter>;
using DemuxPtr = std::unique_ptr<void, DemuxDeleter>;
using CodecPtr = std::unique_ptr<void, CodecDeleter>;
using BlockPtr = std::unique_ptr<MEDIA_BLOCK, BlockDeleter>;
using ExtraDataPtr = std::unique_ptr<EXTRA_DATA, ExtraDataDeleter>;
using PicturePtr = std::unique_ptr<MEDIA_FRAME, PictureDeleter>;
