// A test muxer that keeps what the host hands it: the pictures (times, size,
// a few luma samples, the plane pointer) and the sound bytes with their
// times. 'REC0' follows the output frame rate, 'RECK' keeps the timing.
#include <cstring>

#include "EncoderPlugin.h"
#include "Export.h"
#include "PortTypes.h"
#include "RecordedStreams.h"

namespace {

// One shared record for the whole library. Every create resets it, so it holds only the latest
// file, and the tests reach it through TestRecordedStreams.
RecordedStreams g_record;

// Both encoders use this entry; it returns 0 and gives no output frame.
int NoEncode(void*, const MEDIA_FRAME*, MEDIA_FRAME**, int**) { return 0; }

// The path is ignored, so tests can pass /dev/null. The handle returned is the global record.
void* CreateFile(const wchar_t*, const EncodeParam* p) {
  g_record = RecordedStreams();
  g_record.param = *p;
  return &g_record;
}

// The record keeps the plane pointer, not a copy, so the tests only compare it for identity. For
// 720x576, `top` is at (360, 1), `centre` at (360, 288) and `left` at (1, 288). `chromaTop` reads
// row 0 of V at half its pitch.
int WriteVideo(void*, const MEDIA_FRAME* f) {
  if (!f) return 0;
  const YUVImage& img = f->video.image;
  RecordedPicture pic;
  pic.time = f->llTimeStamp;
  pic.pts = f->llPTS;
  pic.width = img.nWidth;
  pic.height = img.nHeight;
  pic.plane = img.pY;
  auto at = [&](int x, int y) { return img.pY[size_t(y) * img.nPitchY + x]; };
  pic.top = at(img.nWidth / 2, 1);
  pic.centre = at(img.nWidth / 2, img.nHeight / 2);
  pic.left = at(1, img.nHeight / 2);
  pic.chromaTop = img.pV[img.nPitchV / 2];
  g_record.pictures.push_back(pic);
  return 1;
}

// Appends the bytes to `sound` and keeps each piece's time, size, rate, channels and data pointer.
// It returns the bytes taken, or 0 for a null or empty frame.
int WriteAudio(void*, const MEDIA_FRAME* f, int*) {
  if (!f || f->audio.nDataSize <= 0) return 0;
  g_record.sound.insert(g_record.sound.end(), f->audio.pData, f->audio.pData + f->audio.nDataSize);
  RecordedSound s;
  s.time = f->llTimeStamp;
  s.pts = f->llPTS;
  s.size = f->audio.nDataSize;
  s.data = f->audio.pData;
  s.rate = f->audio.nSampleRate;
  s.channels = f->audio.nChannels;
  g_record.pieces.push_back(s);
  return f->audio.nDataSize;
}

// Marks the record closed; this is how the failed-create test sees the muxer closed. It always
// returns 1.
int CloseFile(void*, ENC_PROGRESS_CALLBACK, void*) {
  g_record.closed = true;
  return 1;
}

// Each mode list ends with a zero entry.
constexpr ENCODER_MODE kAudio[] = {{FourCC("RECA"), 1}, {0, 0}};
constexpr ENCODER_MODE kVideo[] = {{FourCC("RECV"), 1}, {0, 0}};

// The two encoder entries differ only in codec, text and type, and the zero row ends the table.
const ENCODER_ITEM kEncoders[] = {
    {FourCC("RECV"), L"Recorded video", L"Pictures as they come", {}, ENCODER_TYPE_VIDEO, nullptr, NoEncode,
     nullptr, nullptr, nullptr, nullptr, nullptr},
    {FourCC("RECA"), L"Recorded audio", L"Sound as it comes", {}, ENCODER_TYPE_AUDIO, nullptr, NoEncode, nullptr,
     nullptr, nullptr, nullptr, nullptr},
    {0, {}, {}, {}, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
};

// 'REC0' and 'RECK' share every entry point. Only 'RECK' carries FILEFORMAT_KEEP_TIMING, the one
// setting in this table that tells them apart.
const FILEFORMAT_ITEM kMuxers[] = {
    {FourCC("REC0"), L".rec", L"Record", L"Constant frame rate", kAudio, kVideo, CreateFile, WriteAudio,
     WriteVideo, CloseFile, nullptr, nullptr, 0},
    {FourCC("RECK"), L".rek", L"Record timed", L"Keeps the timing", kAudio, kVideo, CreateFile, WriteAudio,
     WriteVideo, CloseFile, nullptr, nullptr, FILEFORMAT_KEEP_TIMING},
    {0, {}, {}, {}, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0},
};

}  // namespace

MV_CAPI const ENCODER_ITEM* ENPGetEncoders() { return kEncoders; }
MV_CAPI const FILEFORMAT_ITEM* ENPGetFileMuxers() { return kMuxers; }
// MediaFileTest finds this export with dlsym to read what the muxer recorded.
MV_CAPI RecordedStreams* TestRecordedStreams() { return &g_record; }
