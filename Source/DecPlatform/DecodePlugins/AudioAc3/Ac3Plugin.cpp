// The AC-3 codec plug-in: its table and exports.
#include "AC3AudioDecoder.h"
#include "Ac3Parse.h"
#include "DecoderHub/CodecPlugin.h"

namespace {

int ParseAc3(const MEDIA_BLOCK* block, PARSE_CONTEXT*, xAudioInfo* info, int* bitrate, int*) {
  const codecplugin::Payload payload(block);
  if (info && payload.valid && payload.size > 0)
    parse_ac3(payload.data, payload.size, info, bitrate);
  return 0;
}

struct Ac3Codec : codecplugin::Binding<AC3AudioDecoder> {
  static constexpr int kPutDataWithoutDecoder = 1;
  static constexpr PFN_PARSE_AUDIO_DATA kParseAudio = ParseAc3;
  static bool Open(AC3AudioDecoder& decoder, const StreamInfo* stream, const EXTRA_DATA*) {
    return decoder.Open(stream) == 0;
  }
  // An empty or missing payload stores nothing and gives 1.
  static int PutData(AC3AudioDecoder& decoder, const MEDIA_BLOCK* block) {
    const codecplugin::Payload payload(block);
    if (!payload.valid || payload.size == 0) return 1;
    return decoder.PutData(payload.data, payload.size, block->llDTS);
  }
};

}  // namespace

MV_CODEC_PLUGIN(Ac3Codec, {L"AC3 Audio Decoder", "AC3 ", 3, 3})
MV_CODEC_PARSE_AUDIO_EXPORT(Ac3Codec)
