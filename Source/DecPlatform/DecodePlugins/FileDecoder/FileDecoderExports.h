#pragma once
// The exports of the file decoder library "sdFileDecoder.dylib", which the
// decode front finds by its "sd" prefix and calls by name.
#include <cstdint>
#include <cwchar>

#include "DecoderInterfaces.h"
#include "Export.h"
#include "Programs/MediaInfo.h"

// What GetFileDecInfo returns: the library's FourCC (bytes 'A','V','P',' ')
// and its zero-terminated name.
struct FILE_DEC_INFO {
  uint32_t dwFourCC;
  char szName[64];
};

MV_CAPI const FILE_DEC_INFO* GetFileDecInfo();
// Binds the sub-picture decoder, then loads the codec and the demuxer
// plug-ins; the demuxer host's result. The argument is not read.
MV_CAPI int DecLibInit(int reserved);
MV_CAPI void DecLibRelease();
// A new, opened decoder or null. The request may be null; the last two
// arguments are not read.
MV_CAPI VideoDecoder* VDInit(const wchar_t* path, const DecParam* param, int* reserved,
                             uint32_t libFourCC);
MV_CAPI AudioDecoder* ADInit(const wchar_t* path, const DecParam* param, int* reserved,
                             uint32_t libFourCC);
MV_CAPI void VDRelease(VideoDecoder* decoder);
MV_CAPI void ADRelease(AudioDecoder* decoder);
// The demuxer host's description of the file, uncached.
MV_CAPI MEDIA_FILE_INFO* GetMediaInfo(const wchar_t* path, uint32_t libFourCC);
MV_CAPI void ReleaseMediaInfo(MEDIA_FILE_INFO* info);

// The first audio (video) stream of the first program: 0, with a copy in out;
// -1 when there is none; 100 for a null out. Exported with C++ names.
MV_EXPORT int xGetAudioInfo(const wchar_t* path, xAudioInfo* out);
MV_EXPORT int xGetVideoInfo(const wchar_t* path, xVideoInfo* out);
