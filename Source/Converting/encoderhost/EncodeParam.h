#pragma once
// The encode settings that cross the executable, the conversion engine, the
// encoder host and the encoder plug-ins. Separately built libraries share it,
// so its layout is fixed: 104 bytes, the double frame rate right behind the
// height (4-byte packing).
#include <cstddef>
#include <cstdint>

#pragma pack(push, 4)

struct VideoParam {
  uint32_t dwFourCC;       // 'MP2V', 'MP1V' ...
  uint32_t dwInputFormat;  // 'YV12'
  int32_t nBitCount;       // bits per pixel of the input format
  int32_t nWidth;
  int32_t nHeight;
  double dFrameRate;
  int32_t bVBR;  // 0 constant bit rate
  int32_t nBitrate;
  int32_t nMaxBitrate;  // peak under variable rate
  int32_t nResizeMode;
  int32_t nInterpolation;
  int32_t nAspectX;  // display aspect; 0 means 4:3
  int32_t nAspectY;
  uint8_t reserved[8];  // [0]: VIDEO_FIELDS_*, the rest 0
};

// reserved[0] of VideoParam: the field order of interlaced pictures encoded
// as they are; 0 codes progressive pictures.
enum : uint8_t {
  VIDEO_FIELDS_PROGRESSIVE = 0,
  VIDEO_FIELDS_TOP_FIRST = 1,
  VIDEO_FIELDS_BOTTOM_FIRST = 2,
};

struct AudioParam {
  uint32_t dwFourCC;  // 'MP2A', 'AC3 ' ...
  int32_t nSampleRate;
  int32_t nChannels;
  int32_t nBitsPerSample;
  int32_t bVBR;
  int32_t nBitrate;
  int32_t nMaxBitrate;
};

struct EncodeParam {
  VideoParam video;
  AudioParam audio;
  int32_t bNoVideo;
  int32_t bNoAudio;
  uint32_t dwFileFormat;  // container FourCC: selects the muxer
};

#pragma pack(pop)

static_assert(sizeof(VideoParam) == 64, "video part is 64 bytes");
static_assert(sizeof(AudioParam) == 28, "audio part is 28 bytes");
static_assert(sizeof(EncodeParam) == 104, "EncodeParam is 104 bytes");
static_assert(offsetof(VideoParam, dFrameRate) == 20, "frame rate follows the height");
static_assert(offsetof(VideoParam, nAspectX) == 48 && offsetof(VideoParam, nAspectY) == 52,
              "aspect fields");
static_assert(offsetof(EncodeParam, audio) == 64 && offsetof(EncodeParam, bNoVideo) == 92 &&
                  offsetof(EncodeParam, dwFileFormat) == 100,
              "EncodeParam offsets");
