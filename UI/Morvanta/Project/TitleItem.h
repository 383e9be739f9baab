#pragma once
// One title of a DVD project: its source, the converted file, the 36-byte
// conversion record and the edit settings.
#include <cstdint>
#include <string>

#include "VideoProcessInfo.h"

struct DVDMEDIAFILE_CONV_INFO {
  int32_t nProgram = 0;
  double dReserved = 0;
  double dDuration = 0;  // seconds; 0 when not yet known
  int32_t nStreamId = 0;
  int32_t nSubpicId = 0;
  int32_t nRefWidth = 0;
  int32_t nRefHeight = 0;
};

// The stored form: 36 bytes, little-endian, packed.
constexpr int kConvInfoBytes = 36;
void PackConvInfo(const DVDMEDIAFILE_CONV_INFO& info, uint8_t* out);
DVDMEDIAFILE_CONV_INFO UnpackConvInfo(const uint8_t* in);

// What AddTitle takes: the conversion record, then the edit settings.
struct TitleDescriptor {
  DVDMEDIAFILE_CONV_INFO ConvInfo;
  VideoProcessInfo EditInfo;
};

struct TITLE_ITEM {
  std::wstring strOutFile;
  std::wstring strFileName;
  int32_t nIndex = 0;
  int32_t bInUse = 0;
  int32_t bUsed = 0;
  DVDMEDIAFILE_CONV_INFO ConvInfo;
  VideoProcessInfo EditInfo;
};
