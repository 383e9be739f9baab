#pragma once
// The description of an MP4, 3GP or QuickTime file, and the records of its
// file modes.
#include <cstdint>

#include "MediaInfo.h"
#include "Mp4Context.h"
#include "StreamReader.h"

struct Mp4FileModeInfo {
  uint32_t dwFourCC;
  wchar_t szName[128];
  wchar_t szDescription[128];
  wchar_t szExtensions[128];
};

// Null for modes above 11.
const Mp4FileModeInfo* GetFileModeInfo(MP4_FILE_MODE mode);
// Null when the file cannot be read; the record is the caller's.
MEDIA_FILE_INFO* Mp4GetFileInfo(const STREAM_READER& reader);
// Whether "Qcel" occurs in the first length bytes.
int bSearchQCEL(const unsigned char* data, int length);
