// Encoder plug-ins for the host's tests only. TEST_TABLES 0 exports no
// table; otherwise the plug-in offers the encoders and muxers below under
// the FourCC prefix TEST_TAG, and counts the encoders it made and freed.
#include <cstring>
#include <new>

#include "EncoderPlugin.h"
#include "Export.h"
#include "PortTypes.h"

#if TEST_TABLES

namespace {

int g_created = 0;
int g_destroyed = 0;

struct TestEncoder {
  MEDIA_FRAME packet{};
  uint8_t bytes[4] = {'T', 'E', 'S', 'T'};
};

void* Create(uint32_t, const EncodeParam*) {
  ++g_created;
  return new (std::nothrow) TestEncoder();
}

void* Refuse(uint32_t, const EncodeParam*) { return nullptr; }

int EncodeOne(void* handle, const MEDIA_FRAME* in, MEDIA_FRAME** out, int**) {
  auto* e = static_cast<TestEncoder*>(handle);
  if (!e || !in || !out) return 0;  // nothing held: a drain ends at once
  e->packet = *in;
  if (in->nType == MEDIA_FRAME_AUDIO) {
    e->packet.audio.pData = e->bytes;
    e->packet.audio.nDataSize = 4;
  } else {
    e->packet.packet.pData = e->bytes;
    e->packet.packet.nLength = 4;
  }
  *out = &e->packet;
  return 4;
}

void Destroy(void* handle) {
  ++g_destroyed;
  delete static_cast<TestEncoder*>(handle);
}

void* CreateFile(const wchar_t*, const EncodeParam*) {
  static int file;
  return &file;
}
int WriteVideo(void*, const MEDIA_FRAME* packet) { return packet ? 1 : 0; }
// The bytes the muxer was handed (an inline stream: the frame itself).
int WriteAudio(void*, const MEDIA_FRAME* packet, int*) { return packet ? packet->audio.nDataSize : 0; }
int CloseFile(void*, ENC_PROGRESS_CALLBACK, void*) { return 1; }

constexpr uint32_t Tag(char c) { return MakeFourCC(TEST_TAG[0], TEST_TAG[1], TEST_TAG[2], c); }

constexpr ENCODER_MODE kAudio[] = {{FourCC("AC3 "), 0}, {Tag('A'), 0}, {0, 0}};
constexpr ENCODER_MODE kVideo[] = {{Tag('V'), 0}, {Tag('N'), 0}, {0, 0}};
constexpr ENCODER_MODE kInlineAudio[] = {{Tag('P'), 1}, {0, 0}};
constexpr ENCODER_MODE kNothingLoaded[] = {{FourCC("NONE"), 0}, {0, 0}};

const ENCODER_ITEM kEncoders[] = {
    {Tag('V'), L"Test Video", L"Test video encoder", {}, ENCODER_TYPE_VIDEO, Create, EncodeOne, Destroy, nullptr,
     nullptr, nullptr, nullptr},
    {Tag('N'), L"Test Refusing", L"Test encoder that makes nothing", {}, ENCODER_TYPE_VIDEO, Refuse, EncodeOne,
     Destroy, nullptr, nullptr, nullptr, nullptr},
    {Tag('P'), L"Test PCM", L"Taken by the muxer as it comes", {}, ENCODER_TYPE_AUDIO, Create, EncodeOne,
     Destroy, nullptr, nullptr, nullptr, nullptr},
    {Tag('A'), L"Test Audio", L"Test audio encoder", {}, ENCODER_TYPE_AUDIO, Create, EncodeOne, Destroy, nullptr,
     nullptr, nullptr, nullptr},
    {0, {}, {}, {}, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
};

// One muxer FourCC shared by every tables plug-in ('TST1'), one of its own
// whose codecs nobody encodes.
const FILEFORMAT_ITEM kMuxers[] = {
    {FourCC("TST1"), L".tst", L"Test", TEST_DESCRIPTION, kAudio, kVideo, CreateFile, WriteAudio, WriteVideo,
     CloseFile, nullptr, nullptr, 0},
    {Tag('I'), L".tsi", L"Inline", L"PCM as it comes", kInlineAudio, nullptr, CreateFile, WriteAudio, WriteVideo,
     CloseFile, nullptr, nullptr, 0},
    {Tag('M'), L".tsm", L"Unused", L"No loaded encoder", kNothingLoaded, kNothingLoaded, CreateFile, WriteAudio,
     WriteVideo, CloseFile, nullptr, nullptr, 0},
    {0, {}, {}, {}, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0},
};

}  // namespace

MV_CAPI const ENCODER_ITEM* ENPGetEncoders() { return kEncoders; }
MV_CAPI const FILEFORMAT_ITEM* ENPGetFileMuxers() { return kMuxers; }
MV_CAPI void TestEncoderCounts(int* created, int* destroyed) {
  *created = g_created;
  *destroyed = g_destroyed;
}

#else

MV_CAPI int TestNoTables() { return 1; }

#endif
