#pragma once
// The encoder host (encoderhost.dylib): loads the "enp*" plug-ins of the
// "Encs" folder and writes media files through them.
#include <cstdint>

#include "EncoderPlugin.h"
#include "Export.h"
#include "Programs/MediaInfo.h"

typedef void* HMEDIAFILE;

// 1 when the registry is ready (also when it already was), 0 when the
// plug-in folder cannot be opened. Calls nest; each wants an uninit.
MV_CAPI int EWInitPlugins();
MV_CAPI void EWUninitPlugins();
MV_CAPI const FILEFORMAT_INFO* EWGetFileFormatInfos();
MV_CAPI const FILEFORMAT_INFO* EWFindFileFormatPlugin(uint32_t fourcc);
// Copies the whole first registered record of that codec; 0 when none.
MV_CAPI int EWGetEncoderInfo(uint32_t fourcc, ENCODER_ITEM* out);
MV_CAPI void EWDefaultEncodeParam(EncodeParam* param);

// Null when the file cannot be set up. Either source record may be null.
MV_CAPI HMEDIAFILE EWCreateMediaFile(const wchar_t* path, const EncodeParam* param, const xVideoInfo* video,
                                     const xAudioInfo* audio);
MV_CAPI int EWWriteVideoFrame(HMEDIAFILE file, const MEDIA_FRAME* frame);
MV_CAPI int EWWriteAudioData(HMEDIAFILE file, const MEDIA_FRAME* frame);
// Finishes and frees the file: 1 when the file is complete, 0 when it is
// not (a null handle, a failed finish).
MV_CAPI int EWCloseMediaFile(HMEDIAFILE file, ENC_PROGRESS_CALLBACK callback, void* user);
