#pragma once
// Process-wide settings of the newest project document, read directly by
// the encode settings builder and the menu renderer.
#include <cstdint>
#include <string>

struct GLOBALUSER_PARAMETER {
  std::wstring strDefautGroundAudio;
  std::wstring strStartMovie;
  int32_t nWidth = 720;
  int32_t nHeight = 480;
  int32_t nNorm = 2;
  int32_t nAspect = 2;
  int32_t nVideonBitrate = 4500000;
  int32_t nAudioBitrate = 128000;
};

extern GLOBALUSER_PARAMETER g_UserParam;
