/*
 * Allocates, frees and copies the planar YV12 picture frames declared in MediaFrame.h, and wraps
 * demuxed blocks as packet frames. A picture from CreateYV12Frame keeps every plane in one
 * malloc'd buffer that starts at pY. For that reason ReleaseYV12Frame frees only pY and then the
 * record, so it must be given only pictures from CreateYV12Frame. CopyVideoFrame copies plane by
 * plane through CopyPlane. MediaBlockToMediaFrame points the packet into the block, so the block's
 * buffer must outlive the frame.
 */
#include "DecoderHub/MediaFrame.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "DemuxHost/DemuxInterface.h"

namespace {

// Slack after the last plane; it belongs to no plane.
constexpr size_t kSpareBytes = 512;
// Larger pictures are refused rather than risking a size overflow.
constexpr int64_t kMaxPixels = int64_t(1) << 28;

// Equal pitches take one memcpy that includes any row padding. Otherwise each row copies the
// narrower pitch, so pitches 7 and 16 copy 7 bytes per row. A null plane or a non-positive size
// copies nothing.
void CopyPlane(uint8_t* dst, int dstPitch, const uint8_t* src, int srcPitch, int rows) {
  if (!dst || !src || rows <= 0 || dstPitch <= 0 || srcPitch <= 0) return;
  if (dstPitch == srcPitch) {
    memcpy(dst, src, size_t(dstPitch) * size_t(rows));
    return;
  }
  const size_t width = size_t(std::min(dstPitch, srcPitch));
  for (int r = 0; r < rows; ++r) memcpy(dst + size_t(r) * dstPitch, src + size_t(r) * srcPitch, width);
}

}  // namespace

MEDIA_FRAME* CreateYV12Frame(int width, int height, bool alpha, bool clear) {
  if (width <= 0 || height <= 0 || int64_t(width) * height > kMaxPixels) return nullptr;
  const size_t lumaSize = size_t(width) * size_t(height);
  // Chroma sizes round up: 5 x 3 gives 3 x 2 = 6 bytes per chroma plane, so without alpha the
  // total is 15 + 12 + 512 = 539.
  const size_t chromaSize = size_t((width + 1) / 2) * size_t((height + 1) / 2);
  const size_t total = lumaSize + 2 * chromaSize + (alpha ? lumaSize : 0) + kSpareBytes;

  auto* frame = static_cast<MEDIA_FRAME*>(calloc(1, sizeof(MEDIA_FRAME)));
  if (!frame) return nullptr;
  auto* buffer = static_cast<uint8_t*>(malloc(total));
  if (!buffer) {
    free(frame);
    return nullptr;
  }
  frame->nType = MEDIA_FRAME_VIDEO;
  MEDIA_VIDEO_PICTURE& v = frame->video;
  v.nKind = MEDIA_FRAME_KIND_PICTURE;
  YUVImage& img = v.image;
  img.nFormat = MEDIA_FORMAT_YV12;
  img.nWidth = width;
  img.nHeight = height;
  img.nPitchY = width;
  img.nPitchU = (width + 1) / 2;
  img.nPitchV = (width + 1) / 2;
  // Y, then V, then U: the colour planes lie in YV12 order.
  img.pY = buffer;
  img.pV = buffer + lumaSize;
  img.pU = img.pV + chromaSize;
  img.pA = alpha ? img.pU + chromaSize : nullptr;
  frame->llTimeStamp = -1;
  frame->llPTS = -1;
  frame->nDuration = 0;
  if (clear) {
    memset(img.pY, 16, lumaSize);
    // V and U lie next to each other, so one fill of 2 * chromaSize sets both to 128.
    memset(img.pV, 128, 2 * chromaSize);
    if (img.pA) memset(img.pA, 255, lumaSize);
  }
  return frame;
}

void ReleaseYV12Frame(MEDIA_FRAME* frame) {
  // Only a picture owns a plane buffer. A packet frame points into a block, so for other frames
  // only the record is freed.
  if (!frame) return;
  if (frame->nType == MEDIA_FRAME_VIDEO && frame->video.nKind == MEDIA_FRAME_KIND_PICTURE)
    free(frame->video.image.pY);
  free(frame);
}

void CopyVideoFrame(MEDIA_FRAME* dst, const MEDIA_FRAME* src, bool copyTimes) {
  if (!dst || !src) return;
  if (copyTimes) {
    dst->llTimeStamp = src->llTimeStamp;
    dst->llPTS = src->llPTS;
    dst->nDuration = src->nDuration;
  }
  dst->video.nReserved = src->video.nReserved;  // the field structure
  const YUVImage& s = src->video.image;
  YUVImage& d = dst->video.image;
  // Sizes come from the destination; never read rows the source lacks.
  const int rows = std::min(d.nHeight, s.nHeight);
  if (rows <= 0) return;
  // Chroma rows round up from the luma rows, so 5 rows copy 3 chroma rows. The alpha plane is not
  // copied.
  const int chromaRows = (rows + 1) / 2;
  CopyPlane(d.pY, d.nPitchY, s.pY, s.nPitchY, rows);
  CopyPlane(d.pU, d.nPitchU, s.pU, s.nPitchU, chromaRows);
  CopyPlane(d.pV, d.nPitchV, s.pV, s.nPitchV, chromaRows);
}

void MediaBlockToMediaFrame(MEDIA_FRAME& frame, const MEDIA_BLOCK* block) {
  if (!block) return;
  frame.nType = block->nType;
  frame.llPTS = block->llDTS;
  // A running sum over the wrapped blocks; wraps rather than overflowing.
  frame.llTimeStamp = int64_t(uint64_t(frame.llTimeStamp) + uint64_t(block->llPTS));
  MEDIA_VIDEO_PACKET& p = frame.packet;
  p.nKind = MEDIA_FRAME_KIND_PACKET;
  p.bKeyFrame = 0;
  p.pData = block->pBuffer;
  // The length runs up to nDataEnd, counted from pBuffer.
  p.nLength = block->nDataEnd;
  p.nLength2 = block->nDataEnd;
}
