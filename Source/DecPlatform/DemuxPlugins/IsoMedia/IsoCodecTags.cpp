// Fixed names: the codec names are the system's own, misspellings included.
#include "IsoCodecTags.h"

#include <cctype>

#include "PortTypes.h"

namespace {

constexpr uint32_t Tag(char a, char b, char c, char d) { return MakeFourCC(a, b, c, d); }
constexpr uint32_t T(const char (&s)[5]) { return FourCC(s); }

uint32_t UpperTag(uint32_t tag) {
  uint32_t out = 0;
  for (int i = 0; i < 4; ++i)
    out |= uint32_t(uint8_t(toupper(int((tag >> (8 * i)) & 0xFF)))) << (8 * i);
  return out;
}

}  // namespace

const AVCodecTag codec_movaudio_tags[] = {
    {50004, T("in32")}, {10002, T("in32")}, {50005, T("in24")}, {10001, T("in24")},
    {50000, T("twos")}, {10000, T("sowt")}, {10000, T("lpcm")}, {31, T("sowt")},
    {32, T("raw ")},    {32, T("NONE")},    {33, T("ulaw")},    {34, T("alaw")},
    {50007, T("alac")}, {50045, T("vdva")}, {35, T("ima4")},    {37, Tag('m', 's', 0, 2)},
    {27, T("MAC3")},    {28, T("MAC6")},    {5, T(".mp3")},     {5, Tag('U', 0, 's', 'm')},
    {5, Tag('m', 's', 0, 'U')}, {91, T("mp4a")}, {59, T("samr")}, {50006, T("sawb")},
    {7, Tag('m', 's', ' ', 0)}, {7, T("ac-3")}, {94, T("QDM2")}, {50045, T("dvca")},
    {0, 0}};

const AVCodecTag codec_movvideo_tags[] = {
    {2000, T("raw ")}, {2000, T("AVUI")}, {2000, T("2vuy")}, {8, T("jpeg")},    {8, T("mjpa")},
    {8, T("AVDJ")},    {8, T("dmb1")},    {9, T("mjpb")},    {19, T("SVQ1")},   {19, T("svq1")},
    {19, T("svqi")},   {39, T("SVQ3")},   {10, T("mp4v")},   {10, T("DIVX")},   {10, T("XVID")},
    {10, T("3IV2")},   {2, T("h263")},    {2, T("s263")},    {20, T("dvcp")},   {20, T("dvc ")},
    {20, T("dvpp")},   {20, T("dv5p")},   {20, T("dv5n")},   {20, T("AVdv")},   {48, T("VP31")},
    {64, T("rpza")},   {47, T("cvid")},   {60, T("8BPS")},   {50003, T("smc ")}, {63, T("rle ")},
    {52, T("WRLE")},   {50009, T("qdrw")}, {38, T("avc1")},  {1, T("mpeg")},    {49, T("hdv1")},
    {49, T("hdv2")},   {49, T("hdv3")},   {49, T("mx5n")},   {49, T("mx5p")},   {49, T("mx3n")},
    {49, T("mx3p")},   {49, T("xdv2")},   {49, T("AVmp")},   {50033, T("tga ")}, {50041, T("tiff")},
    {50042, T("gif ")}, {81, T("png ")},  {50015, T("vc-1")}, {50043, T("AVdn")}, {50044, T("sgi ")},
    {0, 0}};

const AVCodecTag ff_mp4_obj_type[] = {
    {10, 0x20},    {38, 0x21},    {91, 0x40},    {49, 0x60},    {49, 0x61}, {49, 0x62},
    {49, 0x63},    {49, 0x64},    {49, 0x65},    {91, 0x66},    {91, 0x67}, {91, 0x68},
    {5, 0x69},     {1, 0x6A},     {5, 0x6B},     {8, 0x6C},     {81, 0x6D}, {50031, 0x6E},
    {50015, 0xA3}, {6, 0xDD},     {10000, 0xE0}, {50040, 0xE1}, {7, 0xE2},  {34, 0xE3},
    {33, 0xE4},    {50000, 0xE6}, {2, 0xF2},     {62, 0xF3},    {0, 0}};

const AVCodecTag codec_wav_tags[] = {
    {4, 0x50},        {5, 0x55},        {7, 0x2000},      {90, 0x2001},  {10000, 0x01},
    {32, 0x01},       {10001, 0x01},    {10002, 0x01},    {34, 0x06},    {33, 0x07},
    {37, 0x02},       {36, 0x11},       {89, 0x20},       {67, 0x45},    {69, 0x61},
    {68, 0x62},       {22, 0x160},      {23, 0x161},      {91, 0x706D},  {91, 0xFF},
    {6, 0x566F},      {10003, 0x2048},  {10004, 0x2048},  {80, 0x200},   {85, 0x5346},
    {99, 0x22},       {76, 0xF1AC},     {50034, 0x401},   {79, 0x31},    {50035, 0x270},
    {50036, 0x75},    {10000, T("RAWA")}, {5, T("LAME")}, {5, T("MP3 ")}, {0, 0}};

int codec_get_id(const AVCodecTag* tags, uint32_t tag) {
  if (!tags) return 0;
  for (const AVCodecTag* t = tags; t->id != 0; ++t)
    if (t->tag == tag) return t->id;
  const uint32_t upper = UpperTag(tag);
  for (const AVCodecTag* t = tags; t->id != 0; ++t)
    if (UpperTag(t->tag) == upper) return t->id;
  return 0;
}

uint32_t codec_get_tag(const AVCodecTag* tags, int id) {
  if (!tags) return 0;
  for (const AVCodecTag* t = tags; t->id != 0; ++t)
    if (t->id == id) return t->tag;
  return 0;
}

int av_get_bits_per_sample(int id) {
  switch (id) {
    case 21: case 80: return 4;
    case 29: case 30: case 10000: case 50000: return 16;
    case 31: case 32: case 33: case 34: return 8;
    case 53: return 2;
    case 56: return 3;
    case 10001: case 50005: case 50046: case 50047: case 50048: return 24;
    case 10002: case 50004: case 50049: case 50050: return 32;
    default: return 0;
  }
}

uint32_t Mp4OutputFourCC(uint32_t format, bool isVideo) {
  struct Rename {
    uint32_t from, to;
  };
  static const Rename kRenames[] = {
      {Tag('m', 's', 0, 'U'), T("MP3 ")}, {Tag('m', 's', 0, 0x11), T("PMIW")},
      {T("mp4a"), T("AAC ")}, {T("mjpb"), T("MJPB")}, {T("cvid"), T("CVID")},
      {T("jpeg"), T("JPEG")}, {T("damr"), T("samr")}, {T("samr"), T("samr")},
      {T("twos"), T("TWOS")}, {T("sowt"), T("PCM ")}, {T("ulaw"), T("ULAW")},
      {T("h263"), T("H263")}, {T("s263"), T("H263")}, {T("d263"), T("H263")},
      {T("svq3"), T("SVQ3")}, {T("in24"), T("IN24")}, {T("ima4"), T("IMA4")},
      {T("qdm2"), T("QDM2")}, {T("ac-3"), T("AC3 ")}};
  for (const Rename& r : kRenames)
    if (r.from == format) return r.to;
  switch (codec_get_id(isVideo ? codec_movvideo_tags : codec_movaudio_tags, format)) {
    case 5: return T("MP3 ");
    case 20: return T("DVSD");
    case 32: return T("PCM8");
    case 49: return T("MP2V");
    default: return format;
  }
}

const wchar_t* Mp4CodecName(uint32_t format, bool isVideo) {
  struct Name {
    uint32_t format;
    const wchar_t* name;
  };
  static const Name kNames[] = {
      {Tag('m', 's', 0, 0x11), L"ADPCM_IMA_WAV AUDIO Decoder"},
      {T("AAC "), L"AAC"}, {T("mp4a"), L"AAC"},
      {T("SVQ1"), L"Sorenson Video v1"}, {T("svq1"), L"Sorenson Video v1"},
      {T("avc1"), L"H.264"}, {T("H264"), L"H.264"},
      {T("QDM2"), L"QDesign Music 2"}, {T("qdm2"), L"QDesign Music 2"},
      {T("QDMC"), L"QDesign Music 2"}, {T("ac-3"), L"AC3"},
      {T("H263"), L"H.263"}, {T("s263"), L"H.263"},
      {T("SVQ3"), L"Sorenson Video v3"}, {T("svq3"), L"Sorenson Video v3"},
      {T("IMA4"), L"IMA-4 ADPCM"}, {T("ima4"), L"IMA-4 ADPCM"},
      {T("CVID"), L"Cinepak"}, {T("cvid"), L"Cinepak"},
      {T("XVID"), L"mpeg4"}, {T("Xvid"), L"mpeg4"}, {T("xvid"), L"mpeg4"}, {T("mp4v"), L"mpeg4"},
      {T("ULAW"), L"u-law"}, {T("ulaw"), L"u-law"},
      {T("drmi"), L"DRM Protected Video"}, {T("drms"), L"DRM Protected Audio"},
      {T("damr"), L"amr-nb"}, {T("samr"), L"amr-nb"}, {T("sowt"), L"PCM"},
      {T("MP3 "), L"MPEG-1 Audio Layer 3"}, {Tag('m', 's', 0, 'U'), L"MPEG-1 Audio Layer 3"}};
  for (const Name& n : kNames)
    if (n.format == format) return n.name;
  switch (codec_get_id(isVideo ? codec_movvideo_tags : codec_movaudio_tags, format)) {
    case 5: return L"MPEG-1 Audio Layer 3";
    case 20: return L"DV (Digital Video)";
    case 32: return L"PCM U8";
    case 50000: return L"PCM 16 Big Ending";
    default: return L"Unknown";
  }
}
