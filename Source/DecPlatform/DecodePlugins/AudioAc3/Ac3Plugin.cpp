// The AC-3 codec plug-in: its table and entry points.
#include <new>

#include "AC3AudioDecoder.h"
#include "Ac3Parse.h"
#include "DecoderHub/DecoderInterface.h"
#include "Export.h"
#include "PortTypes.h"

MV_CAPI void* Init(const StreamInfo* stream, const EXTRA_DATA* extra);
MV_CAPI int PutData(void* handle, const MEDIA_BLOCK* block);
MV_CAPI MEDIA_FRAME* GetNextFrame(void* handle);
MV_CAPI void Reset(void* handle);
MV_CAPI void Close(void* handle);
MV_CAPI int ParseAudioData(const MEDIA_BLOCK* block, PARSE_CONTEXT* context, xAudioInfo* info,
                           int* bitrate, int* reserved);
MV_CAPI const DECODER_PLUGIN_INFO* QueryAVPInfoList();

namespace {

bool Payload(const MEDIA_BLOCK* block, const unsigned char** data, int* length) {
  if (!block || !block->pBuffer || block->nDataOffset < 0 ||
      block->nDataEnd <= block->nDataOffset)
    return false;
  *data = block->pBuffer + block->nDataOffset;
  *length = block->nDataEnd - block->nDataOffset;
  return true;
}

const DECODER_PLUGIN_INFO g_DecoderList[] = {
    {L"AC3 Audio Decoder", FourCC("AC3 "), 3, 3, nullptr, ParseAudioData, Init, PutData,
     GetNextFrame, Reset, Close},
    {},
};

}  // namespace

MV_CAPI const DECODER_PLUGIN_INFO* QueryAVPInfoList() { return g_DecoderList; }

MV_CAPI void* Init(const StreamInfo* stream, const EXTRA_DATA*) {
  if (!stream) return nullptr;
  auto* decoder = new (std::nothrow) AC3AudioDecoder();
  if (!decoder) return nullptr;
  if (decoder->Open(stream) != 0) {
    delete decoder;
    return nullptr;
  }
  return decoder;
}

MV_CAPI int PutData(void* handle, const MEDIA_BLOCK* block) {
  if (!handle || !block) return 1;
  const unsigned char* data = nullptr;
  int length = 0;
  if (!Payload(block, &data, &length)) return 1;
  return static_cast<AC3AudioDecoder*>(handle)->PutData(data, length, block->llDTS);
}

MV_CAPI MEDIA_FRAME* GetNextFrame(void* handle) {
  return handle ? static_cast<AC3AudioDecoder*>(handle)->GetNextSamples() : nullptr;
}

MV_CAPI void Reset(void* handle) {
  if (handle) static_cast<AC3AudioDecoder*>(handle)->clear_buffer();
}

MV_CAPI void Close(void* handle) { delete static_cast<AC3AudioDecoder*>(handle); }

MV_CAPI int ParseAudioData(const MEDIA_BLOCK* block, PARSE_CONTEXT*, xAudioInfo* info,
                           int* bitrate, int*) {
  if (!block || !info) return 0;
  const unsigned char* data = nullptr;
  int length = 0;
  if (Payload(block, &data, &length)) parse_ac3(data, length, info, bitrate);
  return 0;
}
