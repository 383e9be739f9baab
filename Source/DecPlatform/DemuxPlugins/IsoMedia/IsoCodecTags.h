#pragma once
// Codec identifiers of the MP4/QuickTime sample-entry formats and MPEG-4
// object types (the plug-in's own numbering), and the FourCC a track is
// delivered with.
#include <cstdint>

struct AVCodecTag {
  int32_t id;
  uint32_t tag;
};

// Each table ends with a row whose id is 0.
extern const AVCodecTag codec_movaudio_tags[];
extern const AVCodecTag codec_movvideo_tags[];
extern const AVCodecTag ff_mp4_obj_type[];
extern const AVCodecTag codec_wav_tags[];

// The first exact match, else the first case-insensitive one, else 0.
int codec_get_id(const AVCodecTag* tags, uint32_t tag);
// The tag of the first row with that id, 0 when none.
uint32_t codec_get_tag(const AVCodecTag* tags, int id);
int av_get_bits_per_sample(int codecID);

// The FourCC of the blocks and stream records of a track whose sample-entry
// format is `format`.
uint32_t Mp4OutputFourCC(uint32_t format, bool isVideo);
// The codec name of a track without compressor name.
const wchar_t* Mp4CodecName(uint32_t format, bool isVideo);
