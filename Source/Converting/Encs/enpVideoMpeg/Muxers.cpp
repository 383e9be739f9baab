// The output formats of enpVideoMpeg: the elementary video writer, the
// real-time program stream muxer ('mpg2') and the two-pass muxer ('MPG1',
// 'MPG2') that keeps elementary streams beside the output until the close.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "LogClient.h"
#include "MpegFifo.h"
#include "MpegMuxOut.h"
#include "MpegPlugin.h"
#include "PortTypes.h"
#include "PortUtils.h"
#include "TempOutput.h"

namespace {

constexpr uint32_t kAudioFifoBytes = 1048576;
constexpr uint32_t kVideoFifoBytes = 2097152;

// Converts through a 2048-byte buffer; a nonzero WtoUTF8 result gives an empty string, which
// callers treat as failure.
std::string Utf8Path(const wchar_t* path) {
  char out[2048] = {0};
  if (WtoUTF8(path, -1, out, sizeof(out), 0) != 0) return std::string();
  return out;
}

// The muxer's view of the settings' streams.
MpegMuxStream VideoStream(const EncodeParam& p) {
  MpegMuxStream s{};
  s.nKind = MPEG_MUX_VIDEO;
  s.dwCodec = p.video.dwFourCC;
  s.nWidth = p.video.nWidth;
  s.nHeight = p.video.nHeight;
  VideoRate(p.video.dFrameRate, &s.nRateNum, &s.nRateDen);
  SampleAspect(p, &s.nSarNum, &s.nSarDen);
  s.nBitrate = p.video.nBitrate;
  // Constant-rate video reports its bitrate as the maximum too.
  s.nMaxBitrate = p.video.bVBR ? p.video.nMaxBitrate : p.video.nBitrate;
  // The decoder buffer comes from the same preset rules that the video encoder's defaults use.
  s.nVbvBits = VideoVbvBits(p);
  return s;
}

MpegMuxStream AudioStream(const EncodeParam& p) {
  MpegMuxStream s{};
  s.nKind = MPEG_MUX_AUDIO;
  s.dwCodec = p.audio.dwFourCC;
  s.nSampleRate = p.audio.nSampleRate;
  s.nChannels = p.audio.nChannels;
  s.nBitrate = p.audio.nBitrate;
  return s;
}

MpegMuxSettings MuxSettings(const EncodeParam& p, bool twoPass) {
  MpegMuxSettings s;
  mpegOutMuxDefaults(&s, MuxPreset(p, twoPass));
  // 'MPG1' and 'mpg1' output switch the preset's muxer format to "mpeg"; all other formats keep
  // the preset's.
  if (p.dwFileFormat == FourCC("MPG1") || p.dwFileFormat == FourCC("mpg1")) strcpy(s.szFormat, "mpeg");
  return s;
}

// ---- elementary writer ----

struct ElementaryFile {
  TempOutput file;
};

// ---- real-time program stream ----

struct RealTimeFile {
  // Frees the muxer before the fifos it was given.
  ~RealTimeFile() {
    mpegOutMuxFree(muxer);
    free_fifo_buf(video);
    free_fifo_buf(audio);
  }
  MpegMuxer* muxer = nullptr;
  MpegFifo* video = nullptr;
  MpegFifo* audio = nullptr;
};

void PutBytes(MpegFifo* fifo, const uint8_t* data, uint32_t size) {
  // Tries the whole unit in one request first; when the fifo cannot give that much room at once,
  // the unit is copied in pieces of at most ChunkSize bytes.
  while (size > 0) {
    uint32_t n = size;
    uint8_t* room = fifo->Request(n);
    if (!room) {
      n = std::min(size, fifo->ChunkSize());
      room = fifo->Request(n);
      if (!room) return;  // out of memory: the unit is lost, not the process
    }
    memcpy(room, data, n);
    fifo->Confirm(n);
    data += n;
    size -= n;
  }
}

// ---- two-pass muxer ----

struct StreamFile {
  ~StreamFile() { Close(); }
  bool Open(const std::string& path) {
    name = path;
    fp = fopen(path.c_str(), "wb");
    return fp != nullptr;
  }
  bool Close() {
    if (!fp) return true;
    // Reports failure when a stream error, a short write or the close itself failed; the close is
    // attempted either way.
    const bool ok = ferror(fp) == 0 && !failed;
    const bool closed = fclose(fp) == 0;
    fp = nullptr;
    return ok && closed;
  }
  int Write(const uint8_t* data, int size) {
    if (!fp || !data || size <= 0) return 0;
    const size_t n = fwrite(data, 1, size_t(size), fp);
    // A short write marks the file failed so Close reports it, even though the caller sees only
    // the shorter count.
    if (n != size_t(size)) failed = true;
    return int(n);
  }
  void Remove() {
    // Closes before unlinking, and removes the file by the name it was opened with.
    Close();
    if (!name.empty()) unlink(name.c_str());
  }
  FILE* fp = nullptr;
  std::string name;
  bool failed = false;
};

struct TwoPassFile {
  EncodeParam param{};
  bool video = false;
  bool audio = false;
  StreamFile videoFile;
  StreamFile audioFile;
  std::string output;
  ENC_PROGRESS_CALLBACK callback = nullptr;
  void* user = nullptr;
  // Sum of the elementary files' sizes, used as the denominator of the progress fraction.
  int64_t total = 0;
};

int64_t FileSize(const std::string& path) {
  struct stat st;
  // A file that cannot be examined counts as empty.
  return stat(path.c_str(), &st) == 0 ? int64_t(st.st_size) : 0;
}

int Progress_printf(void* context, int /*level*/, const char* /*format*/, ...);

// The only helper the muxer can get by name is the progress function; any other name yields null.
MpegMuxPrintf get_rc(const char* name) {
  return (name && strcmp(name, "prg_printf") == 0) ? Progress_printf : nullptr;
}

int Progress_printf(void* context, int /*level*/, const char* format, ...) {
  auto* f = static_cast<TwoPassFile*>(context);
  va_list args;
  va_start(args, format);
  // The unit count is the first value after the format. The callback gets hundredths of a percent
  // of the input bytes: 2560 units × 2048 bytes of a 10485760-byte total give 5000, capped at
  // 10000.
  const int units = va_arg(args, int);
  va_end(args);
  if (!f) return 10000;
  int64_t progress = 0;
  if (f->total > 0) progress = std::min<int64_t>(int64_t(units) * MPEG_MUX_PACK_BYTES * 10000 / f->total, 10000);
  if (!f->callback) return 10000;
  return int(f->callback(f->user, ENC_PROGRESS_MUX, uint32_t(progress), 0));
}

bool MuxFiles(TwoPassFile* f) {
  // Sizes are taken after the stream files were closed, so they are complete.
  f->total = (f->video ? FileSize(f->videoFile.name) : 0) + (f->audio ? FileSize(f->audioFile.name) : 0);
  const MpegMuxSettings settings = MuxSettings(f->param, true);
  // The TwoPassFile is the context, so each progress message reaches this file's callback.
  MpegMuxer* muxer = mpegOutMuxNew(get_rc, f, &settings);
  if (!muxer) return false;
  bool ok = mpegOutMuxInitFile(muxer, f->output.c_str()) == 0;
  // Video first: the DVD muxer then opens the first navigation unit with a
  // picture, which dvdauthor needs to time it.
  if (ok && f->video) {
    const MpegMuxStream s = VideoStream(f->param);
    ok = mpegOutMuxAddFile(muxer, &s, f->videoFile.name.c_str()) == 0;
  }
  if (ok && f->audio) {
    const MpegMuxStream s = AudioStream(f->param);
    ok = mpegOutMuxAddFile(muxer, &s, f->audioFile.name.c_str()) == 0;
  }
  if (ok) ok = mpegOutMux(muxer) == 0;
  // Done runs even after a failure, with abort set, so the temporary output is removed; its result
  // joins ok.
  ok = mpegOutMuxDone(muxer, ok ? 0 : 1) == 0 && ok;
  mpegOutMuxFree(muxer);
  // A final 10000 is reported only for a successful mux.
  if (ok && f->callback) f->callback(f->user, ENC_PROGRESS_MUX, 10000, 0);
  return ok;
}

}  // namespace

// ---- elementary writer entries ----

void* CreateMediaFile(const wchar_t* path, const EncodeParam* p) {
  if (!path || !p) return nullptr;
  auto* f = new (std::nothrow) ElementaryFile();
  const std::string name = Utf8Path(path);
  // A failed allocation, path conversion or open each log a message and return null.
  if (!f || name.empty() || !f->file.Open(name)) {
    LogEx(L"enpMPV::Create file[%s] failure.", name.c_str());
    delete f;
    return nullptr;
  }
  return f;
}

int WriteVideoPacket(void* handle, const MEDIA_FRAME* packet) {
  auto* f = static_cast<ElementaryFile*>(handle);
  if (!f || !packet || !packet->packet.pData || packet->packet.nLength <= 0) return 0;
  // Returns the byte count written, or 0 for an empty packet or a failed write.
  return f->file.Write(packet->packet.pData, size_t(packet->packet.nLength)) ? packet->packet.nLength : 0;
}

int CloseMediaFile(void* handle, ENC_PROGRESS_CALLBACK /*callback*/, void* /*user*/) {
  auto* f = static_cast<ElementaryFile*>(handle);
  if (!f) return 0;
  // Commit renames the temporary file into place or removes it on failure; the handle is freed
  // either way.
  const bool ok = f->file.Commit();
  delete f;
  return ok ? 1 : 0;
}

// ---- real-time entries ----

void* MPGCreateMediaFile(const wchar_t* path, const EncodeParam* p) {
  if (!path || !p || (p->bNoAudio && p->bNoVideo)) return nullptr;
  // Held in a unique_ptr so every early null return frees the muxer and any fifo made so far.
  auto f = std::make_unique<RealTimeFile>();
  const MpegMuxSettings settings = MuxSettings(*p, false);
  f->muxer = mpegOutMuxNew(nullptr, nullptr, &settings);
  if (!f->muxer || mpegOutMuxInitFile(f->muxer, Utf8Path(path).c_str()) != 0) return nullptr;
  if (!p->bNoVideo) {
    const MpegMuxStream s = VideoStream(*p);
    f->video = new_fifo_buf(kVideoFifoBytes, MPEG_FIFO_FLAGS);
    if (!f->video || mpegOutMuxAddStream(f->muxer, &s, f->video) != 0) return nullptr;
  }
  if (!p->bNoAudio) {
    const MpegMuxStream s = AudioStream(*p);
    f->audio = new_fifo_buf(kAudioFifoBytes, MPEG_FIFO_FLAGS);
    if (!f->audio || mpegOutMuxAddStream(f->muxer, &s, f->audio) != 0) return nullptr;
  }
  return f.release();
}

int MPGWriteVideoPacket(void* handle, const MEDIA_FRAME* packet) {
  auto* f = static_cast<RealTimeFile*>(handle);
  if (!f || !f->video || !packet || !packet->packet.pData || packet->packet.nLength <= 0) return 0;
  // The bytes enter the fifo before their access-unit record.
  PutBytes(f->video, packet->packet.pData, uint32_t(packet->packet.nLength));
  MpegVideoAU au{};
  au.nBytes = uint32_t(packet->packet.nLength);
  au.nFlags = uint16_t(packet->packet.bKeyFrame & 0xFFFF);
  au.llDts = To27MHz(packet->llPTS);
  au.llPts = To27MHz(packet->llTimeStamp);
  f->video->AuxInfo(MPEG_AU_VIDEO, &au, sizeof(au));
  return 0;
}

int MPGWriteAudioPacket(void* handle, const MEDIA_FRAME* packet, int* /*aux*/) {
  auto* f = static_cast<RealTimeFile*>(handle);
  if (!f || !f->audio || !packet || !packet->audio.pData || packet->audio.nDataSize <= 0) return 0;
  PutBytes(f->audio, packet->audio.pData, uint32_t(packet->audio.nDataSize));
  MpegAudioAU au{};
  au.nBytes = uint32_t(packet->audio.nDataSize);
  au.llPts = To27MHz(packet->llPTS);
  f->audio->AuxInfo(MPEG_AU_AUDIO, &au, sizeof(au));
  return 0;
}

int MPGCloseMediaFile(void* handle, ENC_PROGRESS_CALLBACK /*callback*/, void* /*user*/) {
  auto* f = static_cast<RealTimeFile*>(handle);
  if (!f) return 0;
  // Done finishes the output before the destructor frees the muxer and the fifos.
  const bool ok = mpegOutMuxDone(f->muxer, 0) == 0;
  delete f;
  return ok ? 1 : 0;
}

// ---- two-pass entries ----

void* MPGCreateMediaFile2(const wchar_t* path, const EncodeParam* p) {
  if (!path || !p || (p->bNoAudio && p->bNoVideo)) return nullptr;
  auto f = std::make_unique<TwoPassFile>();
  // The settings are copied because the streams are described to the muxer only at the close.
  f->param = *p;
  f->output = Utf8Path(path);
  if (f->output.empty()) return nullptr;
  f->video = !p->bNoVideo;
  f->audio = !p->bNoAudio;
  // A single stream is multiplexed too: a bare elementary stream named
  // ".mpg" is no program stream.
  if (f->video && !f->videoFile.Open(f->output + ".tmp.mpv")) {
    LogEx(L"enpMPG::Create temporary file[%s.tmp.mpv] failure.", f->output.c_str());
    return nullptr;
  }
  if (f->audio && !f->audioFile.Open(f->output + ".tmp.mpa")) {
    LogEx(L"enpMPG::Create temporary file[%s.tmp.mpa] failure.", f->output.c_str());
    // A failed audio file also removes the video file already created.
    f->videoFile.Remove();
    return nullptr;
  }
  return f.release();
}

int MPGWriteVideoPacket2(void* handle, const MEDIA_FRAME* packet) {
  auto* f = static_cast<TwoPassFile*>(handle);
  if (!f || !packet) return 0;
  return f->videoFile.Write(packet->packet.pData, packet->packet.nLength);
}

int MPGWriteAudioPacket2(void* handle, const MEDIA_FRAME* packet, int* /*aux*/) {
  auto* f = static_cast<TwoPassFile*>(handle);
  if (!f || !packet) return 0;
  return f->audioFile.Write(packet->audio.pData, packet->audio.nDataSize);
}

int MPGCloseMediaFile2(void* handle, ENC_PROGRESS_CALLBACK callback, void* user) {
  auto* f = static_cast<TwoPassFile*>(handle);
  if (!f) return 0;
  f->callback = callback;
  f->user = user;
  // Both stream files are closed before muxing so their data is on disk; a failed close skips the
  // mux.
  bool ok = f->videoFile.Close();
  ok = f->audioFile.Close() && ok;
  if (ok) ok = MuxFiles(f);
  if (!ok) LogEx(L"enpMPG::Mux file[%s] failure.", f->output.c_str());
  // The stream files are removed whether or not the mux succeeded.
  if (f->video) f->videoFile.Remove();
  if (f->audio) f->audioFile.Remove();
  delete f;
  return ok ? 1 : 0;
}
