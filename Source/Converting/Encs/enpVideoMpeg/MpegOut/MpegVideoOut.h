#pragma once
// MPEG-1/2 video coding over libavcodec: packed YV12 pictures in, coded
// pictures out through an MpegFifo, each followed by its access-unit record.
#include <cstdint>

#include "MpegFifo.h"

struct MpegVideoSettings {
  int32_t nPreset;
  int32_t bPal;
  int32_t bMpeg1;  // MPEG-1 video, else MPEG-2
  int32_t nWidth;
  int32_t nHeight;
  int32_t nRateNum;  // frame rate as an exact fraction
  int32_t nRateDen;
  int32_t nRateControl;  // 1 constant bit rate, 0 variable
  int32_t nBitrate;
  int32_t nMaxBitrate;
  int32_t nVbrPair[2];  // average and floor under variable rate
  int32_t nVbvBits;     // decoder buffer size
  int32_t nGopSize;
  int32_t nBFrames;
  int32_t bClosedGop;
  int32_t nSarNum;  // sample aspect; 0 means square
  int32_t nSarDen;
  uint8_t nIntraDcBits;
  uint8_t nFieldOrder;  // 0 progressive, 1 top field first, 2 bottom field first
};

class MpegVideoEncoder;

// The preset's decoder buffer and picture group; the caller sets the rest.
void mpegOutVideoDefaults(MpegVideoSettings* settings, int preset, int pal);
// Null when libavcodec refuses the settings.
MpegVideoEncoder* mpegOutVideoNew(const MpegVideoSettings* settings);
int mpegOutVideoInit(MpegVideoEncoder* encoder, MpegFifo* output);  // 0 on success
// A picture of the encoder's size: luma, then V, then U, luma rows `pitch`
// bytes apart. 0 on success.
int mpegOutVideoPutFrame(MpegVideoEncoder* encoder, const uint8_t* yv12, int width, int pitch, int height,
                         uint32_t fourcc);
// Moves one held picture to the output once no more pictures come: 1 when
// one came, 0 when none is left, -1 on error.
int mpegOutVideoFlush(MpegVideoEncoder* encoder);
int mpegOutVideoDone(MpegVideoEncoder* encoder, int abort);
void mpegOutVideoFree(MpegVideoEncoder* encoder);
