#pragma once
// The codec plug-in interface. A plug-in ("avp*.dylib" in "Decoders") exports
// QueryAVPInfoList, which returns its table of DECODER_PLUGIN_INFO ending with
// a zero FourCC; the host reaches the decoders only through that table.
#include <cstdint>
#include <cwchar>

#include "DecoderHub/MediaFrame.h"
#include "DemuxHost/DemuxInterface.h"  // MEDIA_BLOCK
#include "Programs/MediaInfo.h"        // StreamInfo, xVideoInfo, xAudioInfo, EXTRA_DATA

// State a demuxer keeps per stream across parse calls and hands to the parser
// unchanged. The demuxer clears it when it makes it and owns nState; the rest
// belongs to the parser.
enum {
  PARSE_STATE_NONE = 0,
  PARSE_STATE_BLOCK = 1,  // set by the transport stream demuxer before each call
  PARSE_STATE_LAST = 2,   // a last call without block and info: release what is kept
};
struct PARSE_CONTEXT {
  int32_t nState;
  int32_t nReserved;
  void* pParserData;
};

typedef int (*PFN_PARSE_VIDEO_DATA)(const MEDIA_BLOCK* block, PARSE_CONTEXT* context,
                                    xVideoInfo* info, int* bitrate, int* reserved);
typedef int (*PFN_PARSE_AUDIO_DATA)(const MEDIA_BLOCK* block, PARSE_CONTEXT* context,
                                    xAudioInfo* info, int* bitrate, int* reserved);
// Null when the plug-in cannot decode this stream.
typedef void* (*PFN_DECODER_INIT)(const StreamInfo* stream, const EXTRA_DATA* extra);
typedef int (*PFN_DECODER_PUT_DATA)(void* decoder, const MEDIA_BLOCK* block);
// The next frame, owned by the plug-in until the next call; null when more
// input is needed.
typedef MEDIA_FRAME* (*PFN_DECODER_GET_NEXT_FRAME)(void* decoder);
typedef void (*PFN_DECODER_RESET)(void* decoder);
typedef void (*PFN_DECODER_CLOSE)(void* decoder);

struct DECODER_PLUGIN_INFO {
  wchar_t szName[128];  // display name
  uint32_t dwFourCC;    // codec FourCC; 0 ends the table
  uint32_t dwReserved;  // media type of the entry; not read
  int32_t nPriority;    // higher is tried first
  PFN_PARSE_VIDEO_DATA ParseVideoData;  // may be null
  PFN_PARSE_AUDIO_DATA ParseAudioData;  // may be null
  PFN_DECODER_INIT Init;                // must be present
  PFN_DECODER_PUT_DATA PutData;
  PFN_DECODER_GET_NEXT_FRAME GetNextFrame;
  PFN_DECODER_RESET Reset;
  PFN_DECODER_CLOSE Close;
};

// A registry entry: the table entry and the library that supplied it.
struct DECODER_PLUGIN_ITEM {
  DECODER_PLUGIN_INFO info;
  void* hModule;
};

// The one export the host looks up in a plug-in.
typedef const DECODER_PLUGIN_INFO* (*PFN_QUERY_AVP_INFO_LIST)();
#define AVP_QUERY_INFO_LIST_NAME "QueryAVPInfoList"
