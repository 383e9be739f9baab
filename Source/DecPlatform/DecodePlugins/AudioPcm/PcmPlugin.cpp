// The PCM, LPCM, G.711 and ADPCM codec plug-in: its table and exports.
#include "CPCMDecoder.h"
#include "DecoderHub/CodecPlugin.h"

namespace {

struct PcmCodec : codecplugin::Binding<CPCMDecoder> {
  static constexpr int kPutDataWithoutDecoder = 1;
  static int PutData(CPCMDecoder& decoder, const MEDIA_BLOCK* block) {
    const codecplugin::Payload payload(block);
    if (!payload.valid || payload.size == 0) return 0;
    // The bytes a start offset of 3 skips are the LPCM header.
    if (block->nDataOffset >= 3 && !decoder.AcceptsLpcmHeader(payload.data - 3)) return 0;
    decoder.PutData(payload.data, payload.size, block->llDTS);
    return 0;
  }
};

}  // namespace

MV_CODEC_PLUGIN(PcmCodec,
                {L"LPCM AUDIO Decoder", "LPCM", 3, 3},
                {L"PCM AUDIO Decoder", "PCM ", 3, 3},
                {L"PCM AUDIO Decoder", "PCM8", 3, 3},
                {L"PCM AUDIO Decoder", "PCMA", 3, 3},
                {L"PCM AUDIO Decoder", "PCMM", 3, 3},
                {L"PCM AUDIO Decoder", "TWOS", 3, 3},
                {L"PCM AUDIO Decoder", "RAW ", 3, 3},
                {L"ADPCM_MS AUDIO Decoder", "PMMS", 3, 3},
                {L"ADPCM_IMA_WAV AUDIO Decoder", "PMIW", 3, 3},
                {L"ADPCM_YAMAHA AUDIO Decoder", "PMYA", 3, 3},
                {L"ADPCM_G726 AUDIO Decoder", "PMG7", 3, 3},
                {L"ADPCM_IMA_QT AUDIO Decoder", "IMA4", 3, 3},
                {L"ADPCM_IMA_DK4 AUDIO Decoder", "PMI4", 3, 3},
                {L"ADPCM_IMA_DK3 AUDIO Decoder", "PMI3", 3, 3},
                {L"ADPCM_CT AUDIO Decoder", "PMCT", 3, 3},
                {L"ADPCM_SWF AUDIO Decoder", "PMSW", 3, 3},
                {L"IMA-4 ADPCM Audio Decoder", "IMA4", 3, 3},
                {L"u-law Decoder", "ULAW", 3, 3})
// Exported and not in the table: they do nothing.
MV_CODEC_PARSE_VIDEO_EXPORT(PcmCodec)
MV_CODEC_PARSE_AUDIO_EXPORT(PcmCodec)
