#pragma once
// The record in which decoded media leaves a codec plug-in or a decoder
// object: a planar YV12 picture, a compressed packet passed through, or PCM
// samples. A frame handed out by a producer stays its own until the next call
// on it; keep a picture with CopyVideoFrame.
#include <cstdint>

#include "Export.h"

struct MEDIA_BLOCK;

enum {
  MEDIA_FRAME_VIDEO = 2,  // the same codes as the demuxed block types
  MEDIA_FRAME_AUDIO = 3,
};
enum {
  MEDIA_FRAME_KIND_PICTURE = 1,
  MEDIA_FRAME_KIND_PACKET = 2,
};
enum { MEDIA_FORMAT_YV12 = 2 };  // planar 4:2:0

// The picture of a video frame. Chroma planes have (width + 1) / 2 columns
// and (height + 1) / 2 rows.
struct YUVImage {
  int32_t nFormat;  // MEDIA_FORMAT_YV12
  uint8_t* pY;
  uint8_t* pU;  // Cb
  uint8_t* pV;  // Cr
  uint8_t* pA;  // alpha plane or null
  int32_t nWidth;
  int32_t nHeight;
  int32_t nPitchY;
  int32_t nPitchU;
  int32_t nPitchV;
};

// Bits of a picture's nReserved: how its two fields were taken. Zero for a
// progressive picture, or when the decoder does not tell.
enum {
  MEDIA_PICTURE_INTERLACED = 1,
  MEDIA_PICTURE_TOP_FIELD_FIRST = 2,
};

struct MEDIA_VIDEO_PICTURE {  // media type 2, kind 1
  int32_t nKind;
  YUVImage image;
  int32_t nReserved;  // MEDIA_PICTURE_* bits
  int32_t bKeyFrame;  // 1 for an intra-coded picture
};

struct MEDIA_VIDEO_PACKET {  // media type 2, kind 2
  int32_t nKind;
  uint8_t* pData;    // the packet bytes
  int32_t nLength;   // packet length in bytes
  int32_t nLength2;  // the same value
  int32_t nReserved;
  int32_t bKeyFrame;  // always 0
};

struct MEDIA_AUDIO_SAMPLES {  // media type 3
  int32_t nSampleRate;
  int32_t nChannels;
  int32_t nBitsPerSample;
  uint8_t* pData;       // interleaved samples
  int32_t nDataSize;    // valid bytes
  int32_t nBufferSize;  // capacity of pData
};

struct MEDIA_FRAME {
  int32_t nType;  // MEDIA_FRAME_VIDEO or MEDIA_FRAME_AUDIO
  union {
    MEDIA_VIDEO_PICTURE video;
    MEDIA_VIDEO_PACKET packet;
    MEDIA_AUDIO_SAMPLES audio;
  };
  // Presentation time (100 ns, -1 none); for a packet frame the sum of the
  // wrapped blocks' llPTS.
  int64_t llTimeStamp;
  // A copy of the presentation time, the one players and effects read; for a
  // packet frame the block's llDTS.
  int64_t llPTS;
  int32_t nDuration;  // 100 ns, 0 when not known
};

// The frame record of 16-bit samples over a caller's buffer, as an audio
// codec plug-in starts it: no samples and no times yet.
inline MEDIA_FRAME Pcm16AudioFrame(int32_t sampleRate, int32_t channels, uint8_t* buffer,
                                   int32_t bufferSize) {
  MEDIA_FRAME f{};
  f.nType = MEDIA_FRAME_AUDIO;
  f.audio.nSampleRate = sampleRate;
  f.audio.nChannels = channels;
  f.audio.nBitsPerSample = 16;
  f.audio.pData = buffer;
  f.audio.nBufferSize = bufferSize;
  f.llTimeStamp = f.llPTS = -1;
  return f;
}

// A picture frame with its three planes and a size, ready to be read.
inline bool IsYV12Picture(const MEDIA_FRAME* f) {
  return f && f->nType == MEDIA_FRAME_VIDEO && f->video.nKind == MEDIA_FRAME_KIND_PICTURE &&
         f->video.image.pY && f->video.image.pU && f->video.image.pV && f->video.image.nWidth > 0 &&
         f->video.image.nHeight > 0;
}

// A new picture frame whose planes share one buffer (Y, then V, then U, then
// alpha, plus 512 spare bytes); with clear the planes are black (alpha 255).
// Null for sizes that are not positive or cannot be allocated.
MV_CAPI MEDIA_FRAME* CreateYV12Frame(int width, int height, bool alpha, bool clear);
// Frees the plane buffer (the Y pointer) and the record; null does nothing.
MV_CAPI void ReleaseYV12Frame(MEDIA_FRAME* frame);
// Copies the planes at the destination's size; with copyTimes also both times
// and the duration. Nothing when either frame is null.
MV_CAPI void CopyVideoFrame(MEDIA_FRAME* dst, const MEDIA_FRAME* src, bool copyTimes);
// Wraps a demuxed block as a packet frame pointing into the block's buffer;
// the block's llPTS is added to the frame's first time.
MV_CAPI void MediaBlockToMediaFrame(MEDIA_FRAME& frame, const MEDIA_BLOCK* block);
