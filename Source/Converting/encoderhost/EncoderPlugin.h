#pragma once
// The encoder plug-in interface: the tables an "enp*.dylib" in the "Encs"
// folder returns and the entry points the encoder host calls directly.
// Field order and widths are fixed; pointers and entry points take the
// platform's width, so host and plug-ins are built with one layout.
#include <cstdint>

#include "DecoderHub/MediaFrame.h"
#include "EncodeParam.h"

// Progress of the conversion side: code 101 with 0..10000 while a two-pass
// file is multiplexed.
typedef uint32_t (*ENC_PROGRESS_CALLBACK)(void* user, uint32_t code, uint32_t value, uint32_t info);

enum { ENC_PROGRESS_MUX = 101 };

typedef void* (*PFN_CREATE_ENCODER)(uint32_t fourcc, const EncodeParam* param);
// A null frame drains: one held packet per call, 0 bytes when none is left.
typedef int (*PFN_ENCODE)(void* encoder, const MEDIA_FRAME* in, MEDIA_FRAME** out, int** aux);
typedef void (*PFN_DESTROY_ENCODER)(void* encoder);
typedef void (*PFN_GET_VOS_DATA)(void* encoder, uint8_t** data, int* size);
typedef void (*PFN_GET_VIDEO_VOS_DATA)(void* encoder, uint32_t* a, uint32_t* b, uint32_t* c, uint32_t* d);
typedef int (*PFN_REVISE_AUDIO_PARAM)(AudioParam* audio);
typedef int (*PFN_REVISE_VIDEO_PARAM)(EncodeParam* param);

enum { ENCODER_TYPE_AUDIO = 0, ENCODER_TYPE_VIDEO = 1 };

struct ENCODER_ITEM {
  uint32_t dwFourCC;  // 0 ends a table
  wchar_t szName[64];
  wchar_t szDescription[64];
  uint8_t reserved[224];
  int32_t nType;  // ENCODER_TYPE_*
  PFN_CREATE_ENCODER CreateEncoder;
  PFN_ENCODE Encode;
  PFN_DESTROY_ENCODER DestroyEncoder;
  PFN_GET_VOS_DATA GetVosData;
  PFN_GET_VIDEO_VOS_DATA GetVideoVosData;
  PFN_REVISE_AUDIO_PARAM ReviseAudioParam;
  PFN_REVISE_VIDEO_PARAM ReviseVideoParam;
};

// A codec a muxer accepts; inline: frames go to the muxer with no encoder.
struct ENCODER_MODE {
  uint32_t dwFourCC;  // 0 ends a list
  int32_t bInline;
};

typedef void* (*PFN_CREATE_MEDIA_FILE)(const wchar_t* path, const EncodeParam* param);
typedef int (*PFN_WRITE_AUDIO_PACKET)(void* muxer, const MEDIA_FRAME* packet, int* aux);
typedef int (*PFN_WRITE_VIDEO_PACKET)(void* muxer, const MEDIA_FRAME* packet);
// 1 when the file is finished, 0 when it is not (and nothing of it stays).
typedef int (*PFN_CLOSE_MEDIA_FILE)(void* muxer, ENC_PROGRESS_CALLBACK callback, void* user);
typedef void (*PFN_SET_AUDIO_VOS_DATA)(void* muxer, uint8_t* data, int size);
typedef void (*PFN_SET_VIDEO_VOS_DATA)(void* muxer, uint32_t a, uint32_t b, uint32_t c, uint32_t d);

enum { FILEFORMAT_KEEP_TIMING = 1 };

struct FILEFORMAT_ITEM {
  uint32_t dwFourCC;  // 0 ends a table
  wchar_t szExtension[10];
  wchar_t szName[64];
  wchar_t szDescription[128];
  const ENCODER_MODE* pAudioCodecs;  // or null
  const ENCODER_MODE* pVideoCodecs;  // or null
  PFN_CREATE_MEDIA_FILE CreateMediaFile;
  PFN_WRITE_AUDIO_PACKET WriteAudioPacket;
  PFN_WRITE_VIDEO_PACKET WriteVideoPacket;
  PFN_CLOSE_MEDIA_FILE CloseMediaFile;
  PFN_SET_AUDIO_VOS_DATA SetAudioVosData;
  PFN_SET_VIDEO_VOS_DATA SetVideoVosData;
  uint32_t dwFlags;  // FILEFORMAT_KEEP_TIMING
};

// The host's public view of a muxer with at least one loaded encoder; the
// encoder records are reduced copies (FourCC, name and description).
struct FILEFORMAT_INFO {
  uint32_t dwFourCC;  // 0 ends the array
  wchar_t szExtension[10];
  wchar_t szName[64];
  wchar_t szDescription[128];
  int32_t nAudioEncoders;
  int32_t nVideoEncoders;
  ENCODER_ITEM** ppAudioEncoders;
  ENCODER_ITEM** ppVideoEncoders;
};

#define ENP_GET_ENCODERS_NAME "ENPGetEncoders"
#define ENP_GET_FILE_MUXERS_NAME "ENPGetFileMuxers"
typedef const ENCODER_ITEM* (*PFN_ENP_GET_ENCODERS)();
typedef const FILEFORMAT_ITEM* (*PFN_ENP_GET_FILE_MUXERS)();
