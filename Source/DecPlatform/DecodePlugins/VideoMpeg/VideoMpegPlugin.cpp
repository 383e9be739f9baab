// The MPEG-1/2 video codec plug-in: its table and entry points.
#include <new>

#include "DecoderHub/DecoderInterface.h"
#include "Export.h"
#include "MpegDecoder.h"
#include "MpegHeaderParser.h"
#include "PortTypes.h"

namespace {

void* DoInit(const StreamInfo* stream, const EXTRA_DATA*) {
  if (!stream) return nullptr;
  auto* decoder = new (std::nothrow) MpegDecoder();
  if (decoder && !decoder->Init(stream)) {
    delete decoder;
    decoder = nullptr;
  }
  return decoder;
}

int DoPutData(void* handle, const MEDIA_BLOCK* block) {
  return handle ? static_cast<MpegDecoder*>(handle)->PutData(block) : 0;
}

MEDIA_FRAME* DoGetNextFrame(void* handle) {
  return handle ? static_cast<MpegDecoder*>(handle)->GetNextFrame() : nullptr;
}

void DoReset(void* handle) {
  if (handle) static_cast<MpegDecoder*>(handle)->Reset();
}

void DoClose(void* handle) { delete static_cast<MpegDecoder*>(handle); }

int DoParseVideoData(const MEDIA_BLOCK* block, PARSE_CONTEXT*, xVideoInfo* info, int* bitrate,
                     int*) {
  if (!info) return 1;
  if (!block) return 0;
  if (!block->pBuffer || block->nDataOffset < 0 || block->nDataEnd < block->nDataOffset)
    return -1;
  return ParseMpegVideoHeader(block->pBuffer + block->nDataOffset,
                              block->nDataEnd - block->nDataOffset, info, bitrate);
}

constexpr uint32_t kVideoEntry = 2;
constexpr int32_t kPriority = 3;

const DECODER_PLUGIN_INFO g_DecoderList[] = {
    {L"Mpeg2 Video Decoder", FourCC("MP2V"), kVideoEntry, kPriority, DoParseVideoData, nullptr,
     DoInit, DoPutData, DoGetNextFrame, DoReset, DoClose},
    {L"Mpeg1 Video Decoder", FourCC("MP1V"), kVideoEntry, kPriority, DoParseVideoData, nullptr,
     DoInit, DoPutData, DoGetNextFrame, DoReset, DoClose},
    {L"", 0, 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
};

}  // namespace

// The table's entries bind to the functions above, never to same-named
// symbols elsewhere in the process.
MV_CAPI const DECODER_PLUGIN_INFO* QueryAVPInfoList() { return g_DecoderList; }
MV_CAPI void* Init(const StreamInfo* stream, const EXTRA_DATA* extra) {
  return DoInit(stream, extra);
}
MV_CAPI int PutData(void* handle, const MEDIA_BLOCK* block) { return DoPutData(handle, block); }
MV_CAPI MEDIA_FRAME* GetNextFrame(void* handle) { return DoGetNextFrame(handle); }
MV_CAPI void Reset(void* handle) { DoReset(handle); }
MV_CAPI void Close(void* handle) { DoClose(handle); }
MV_CAPI int ParseVideoData(const MEDIA_BLOCK* block, PARSE_CONTEXT* context, xVideoInfo* info,
                           int* bitrate, int* reserved) {
  return DoParseVideoData(block, context, info, bitrate, reserved);
}
