// The MPEG-1/2 video codec plug-in: its table and exports.
#include "DecoderHub/CodecPlugin.h"
#include "MpegDecoder.h"
#include "MpegHeaderParser.h"

namespace {

// Checks go in order: no info to fill gives 1 even without a block, a null block gives 0, and a
// payload that Payload marks invalid gives -1. Otherwise the header parser's result passes through
// unchanged.
int ParseMpegVideo(const MEDIA_BLOCK* block, PARSE_CONTEXT*, xVideoInfo* info, int* bitrate, int*) {
  if (!info) return 1;
  if (!block) return 0;
  const codecplugin::Payload payload(block);
  if (!payload.valid) return -1;
  return ParseMpegVideoHeader(payload.data, payload.size, info, bitrate);
}

struct MpegVideo : codecplugin::Binding<MpegDecoder> {
  static constexpr PFN_PARSE_VIDEO_DATA kParseVideo = ParseMpegVideo;
};

}  // namespace

MV_CODEC_PLUGIN(MpegVideo, {L"Mpeg2 Video Decoder", "MP2V", 2, 3},
                {L"Mpeg1 Video Decoder", "MP1V", 2, 3})
MV_CODEC_PARSE_VIDEO_EXPORT(MpegVideo)
