// The PCM, LPCM, G.711 and ADPCM codec plug-in: its table and entry points.
#include <new>

#include "CPCMDecoder.h"
#include "DecoderHub/DecoderInterface.h"
#include "Export.h"
#include "PortTypes.h"

MV_CAPI void* Init(const StreamInfo* stream, const EXTRA_DATA* extra);
MV_CAPI int PutData(void* handle, const MEDIA_BLOCK* block);
MV_CAPI MEDIA_FRAME* GetNextFrame(void* handle);
MV_CAPI void Reset(void* handle);
MV_CAPI void Close(void* handle);
MV_CAPI int ParseVideoData(const MEDIA_BLOCK* block, PARSE_CONTEXT* context, xVideoInfo* info,
                           int* bitrate, int* reserved);
MV_CAPI int ParseAudioData(const MEDIA_BLOCK* block, PARSE_CONTEXT* context, xAudioInfo* info,
                           int* bitrate, int* reserved);
MV_CAPI const DECODER_PLUGIN_INFO* QueryAVPInfoList();

namespace {

#define PCM_ROW(name, fourcc) \
  {name, FourCC(fourcc), 3, 3, nullptr, nullptr, Init, PutData, GetNextFrame, Reset, Close}

const DECODER_PLUGIN_INFO g_DecoderList[] = {
    PCM_ROW(L"LPCM AUDIO Decoder", "LPCM"),
    PCM_ROW(L"PCM AUDIO Decoder", "PCM "),
    PCM_ROW(L"PCM AUDIO Decoder", "PCM8"),
    PCM_ROW(L"PCM AUDIO Decoder", "PCMA"),
    PCM_ROW(L"PCM AUDIO Decoder", "PCMM"),
    PCM_ROW(L"PCM AUDIO Decoder", "TWOS"),
    PCM_ROW(L"PCM AUDIO Decoder", "RAW "),
    PCM_ROW(L"ADPCM_MS AUDIO Decoder", "PMMS"),
    PCM_ROW(L"ADPCM_IMA_WAV AUDIO Decoder", "PMIW"),
    PCM_ROW(L"ADPCM_YAMAHA AUDIO Decoder", "PMYA"),
    PCM_ROW(L"ADPCM_G726 AUDIO Decoder", "PMG7"),
    PCM_ROW(L"ADPCM_IMA_QT AUDIO Decoder", "IMA4"),
    PCM_ROW(L"ADPCM_IMA_DK4 AUDIO Decoder", "PMI4"),
    PCM_ROW(L"ADPCM_IMA_DK3 AUDIO Decoder", "PMI3"),
    PCM_ROW(L"ADPCM_CT AUDIO Decoder", "PMCT"),
    PCM_ROW(L"ADPCM_SWF AUDIO Decoder", "PMSW"),
    PCM_ROW(L"IMA-4 ADPCM Audio Decoder", "IMA4"),
    PCM_ROW(L"u-law Decoder", "ULAW"),
    {},
};

#undef PCM_ROW

}  // namespace

MV_CAPI const DECODER_PLUGIN_INFO* QueryAVPInfoList() { return g_DecoderList; }

MV_CAPI void* Init(const StreamInfo* stream, const EXTRA_DATA* extra) {
  if (!stream) return nullptr;
  auto* decoder = new (std::nothrow) CPCMDecoder();
  if (!decoder) return nullptr;
  if (!decoder->Open(stream, extra)) {
    delete decoder;
    return nullptr;
  }
  return decoder;
}

MV_CAPI int PutData(void* handle, const MEDIA_BLOCK* block) {
  if (!handle) return 1;
  if (!block || !block->pBuffer || block->nDataOffset < 0 ||
      block->nDataEnd <= block->nDataOffset)
    return 0;
  CPCMDecoder* decoder = static_cast<CPCMDecoder*>(handle);
  // The bytes a start offset of 3 skips are the LPCM header.
  if (block->nDataOffset >= 3 && !decoder->AcceptsLpcmHeader(block->pBuffer + block->nDataOffset - 3))
    return 0;
  decoder->PutData(block->pBuffer + block->nDataOffset, block->nDataEnd - block->nDataOffset,
                   block->llDTS);
  return 0;
}

MV_CAPI MEDIA_FRAME* GetNextFrame(void* handle) {
  return handle ? static_cast<CPCMDecoder*>(handle)->GetNextFrame() : nullptr;
}

MV_CAPI void Reset(void* handle) {
  if (handle) static_cast<CPCMDecoder*>(handle)->Reset();
}

MV_CAPI void Close(void* handle) { delete static_cast<CPCMDecoder*>(handle); }

MV_CAPI int ParseVideoData(const MEDIA_BLOCK*, PARSE_CONTEXT*, xVideoInfo*, int*, int*) {
  return 0;
}
MV_CAPI int ParseAudioData(const MEDIA_BLOCK*, PARSE_CONTEXT*, xAudioInfo*, int*, int*) {
  return 0;
}
