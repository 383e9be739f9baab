/*
 * Test fixtures for the encoder host. MakeAppFolder builds a temporary application folder of
 * symlinks to the built one, with chosen plug-ins and a log library; Host points MORVANTA_APP_DIR
 * at such a folder and holds the plug-in registry for its scope. FullApp must run before the first
 * registry start so that the log client loads its library from the private folder. EncodeFile
 * paints pictures, synthesizes a tone and writes both, stamped in 100 ns units, through the EW
 * functions, recording mux progress on close. The remaining helpers run ffprobe, ffmpeg and
 * dvdauthor on the result and parse what they print.
 */
#include "EncodeTestSupport.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>

#include "DecoderHub/MediaFrame.h"
#include "PortTypes.h"
#include "ProbeFields.h"
#include "TestFiles.h"
#include "TestLog.h"

namespace enctest {

namespace {

// Errors are swallowed through ec, so an existing path is left as it is.
void LinkInto(const std::string& target, const std::string& link) {
  std::error_code ec;
  std::filesystem::create_symlink(target, link, ec);
}

}  // namespace

std::string MakeAppFolder(const std::vector<std::string>& plugins) {
  const std::string real = mvtest::AppDir();
  const std::string app = mvtest::MakeTempDir("app");
  for (const auto& entry : std::filesystem::directory_iterator(real)) {
    const std::string name = entry.path().filename().string();
    if (name != "Encs") LinkInto(entry.path().string(), app + "/" + name);
  }
  // The new folder's logsink.dylib is a link to the real folder's event.dylib.
  LinkInto(real + "/event.dylib", app + "/logsink.dylib");
  std::filesystem::create_directories(app + "/Encs");
  for (const auto& entry : std::filesystem::directory_iterator(real + "/Encs")) {
    const std::string name = entry.path().filename().string();
    // An empty list selects every plug-in; otherwise a name must equal an entry plus ".dylib"
    // exactly.
    bool wanted = plugins.empty();
    for (const auto& p : plugins) wanted = wanted || name == p + ".dylib";
    if (wanted) LinkInto(entry.path().string(), app + "/Encs/" + name);
  }
  return app;
}

const std::string& FullApp() {
  // A function-local static, so the folder is built and the log opened only on the first call.
  static const std::string app = [] {
    std::string dir = MakeAppFolder();
    mvtest::OpenTestLog(dir);
    // The host's log client opens its log library once, at its first line:
    // let that happen here, where the folder holds one.
    const std::string old = mvtest::AppDir();
    // The variable is pointed at the new folder only for one init/uninit pair, then restored from
    // mvtest::AppDir().
    setenv("MORVANTA_APP_DIR", dir.c_str(), 1);
    EWInitPlugins();
    EWUninitPlugins();
    setenv("MORVANTA_APP_DIR", old.c_str(), 1);
    return dir;
  }();
  return app;
}

std::string LogText() {
  FullApp();
  return mvtest::TestLogText();
}

// FullApp runs first so the one-time log setup happens before any other folder is used. An unset
// variable is saved as an empty string, and the destructor later sets it to that, not unsets it.
Host::Host(const std::string& app) {
  FullApp();
  const char* old = getenv("MORVANTA_APP_DIR");
  m_oldApp = old ? old : "";
  setenv("MORVANTA_APP_DIR", app.c_str(), 1);
  m_ok = EWInitPlugins();
}

// The registry is released before the old folder is restored, the reverse of the constructor's
// order.
Host::~Host() {
  EWUninitPlugins();
  setenv("MORVANTA_APP_DIR", m_oldApp.c_str(), 1);
}

EncodeParam DvdParam(bool pal, bool wide) {
  EncodeParam p{};
  p.video.dwFourCC = FourCC("MP2V");
  p.video.dwInputFormat = FourCC("YV12");
  p.video.nBitCount = 12;
  p.video.nWidth = 720;
  p.video.nHeight = pal ? 576 : 480;
  // NTSC is 30000/1001, about 29.97 fps.
  p.video.dFrameRate = pal ? 25.0 : 30000.0 / 1001.0;
  p.video.nBitrate = 6000000;
  p.video.nInterpolation = 2;
  p.video.nAspectX = wide ? 16 : 4;
  p.video.nAspectY = wide ? 9 : 3;
  p.audio.dwFourCC = FourCC("AC3 ");
  p.audio.nSampleRate = 44100;
  p.audio.nChannels = 2;
  p.audio.nBitsPerSample = 16;
  p.audio.nBitrate = 192000;
  p.dwFileFormat = FourCC("MPG2");
  return p;
}

namespace {

}  // namespace

void PaintFrame(MEDIA_FRAME* f, int index, bool white) {
  YUVImage& img = f->video.image;
  for (int y = 0; y < img.nHeight; ++y) {
    uint8_t* row = img.pY + size_t(y) * img.nPitchY;
    for (int x = 0; x < img.nWidth; ++x) {
      // A 64×64 box sits in row block 2 (y 128..191) and column block index % 10, so it moves 64
      // px per frame and wraps every 10 frames.
      const bool box = x / 64 == (index % 10) && y / 64 == 2;
      // White is luma 235. Otherwise diagonal stripes of 16..143 shift 3 px per frame, with the
      // box at 200, keeping the average far below the 220 of FirstBrightFrame.
      row[x] = white ? 235 : uint8_t(box ? 200 : 16 + ((x + y + 3 * index) & 127));
    }
  }
  // Chroma rows are rounded up for odd heights, and each row is set across its whole pitch.
  const int ch = (img.nHeight + 1) / 2;
  for (int y = 0; y < ch; ++y) {
    memset(img.pU + size_t(y) * img.nPitchU, 128, size_t(img.nPitchU));
    // V varies with index over 100..149; a white picture gets neutral 128.
    memset(img.pV + size_t(y) * img.nPitchV, white ? 128 : 100 + (index % 50), size_t(img.nPitchV));
  }
}

namespace {

struct FrameDeleter {
  void operator()(MEDIA_FRAME* f) const { ReleaseYV12Frame(f); }
};

uint32_t OnProgress(void* user, uint32_t code, uint32_t value, uint32_t /*info*/) {
  // Only ENC_PROGRESS_MUX reports are recorded, into the EncodeRun passed as user.
  if (code == ENC_PROGRESS_MUX) static_cast<EncodeRun*>(user)->progress.push_back(value);
  return 1;
}

}  // namespace

// If creation fails, it returns with created false and closed -1.
EncodeRun EncodeFile(const std::string& path, const EncodeParam& param, const Source& s) {
  EncodeRun run;
  const std::wstring wpath(path.begin(), path.end());
  HMEDIAFILE file = EWCreateMediaFile(wpath.c_str(), &param, nullptr, nullptr);
  if (!file) return run;
  run.created = true;
  std::unique_ptr<MEDIA_FRAME, FrameDeleter> picture(
      CreateYV12Frame(param.video.nWidth, param.video.nHeight, false, true));
  // Falls back to 25 fps when the parameters name no rate.
  const double fps = param.video.dFrameRate > 0 ? param.video.dFrameRate : 25.0;
  const int64_t totalSamples = int64_t(s.audioSeconds * s.sampleRate);
  // Holds one piece: 1000 samples × 2 channels = 2000 int16 values.
  std::vector<int16_t> pcm(size_t(s.audioPiece) * size_t(s.channels));
  MEDIA_FRAME sound{};
  sound.nType = MEDIA_FRAME_AUDIO;
  sound.audio.nSampleRate = s.sampleRate;
  sound.audio.nChannels = s.channels;
  sound.audio.nBitsPerSample = 16;
  sound.audio.pData = reinterpret_cast<uint8_t*>(pcm.data());
  sound.audio.nBufferSize = int32_t(pcm.size() * 2);
  int64_t written = 0;
  // Writes pieces of at most audioPiece samples up to sample index until, clamped to totalSamples.
  // For example, after frame 0 at 25 fps, until = 1920, so it writes 1000 samples stamped 0 and
  // then 920 stamped 208333.
  auto writeAudioUntil = [&](int64_t until) {
    until = std::min(until, totalSamples);
    while (written < until) {
      const int n = int(std::min<int64_t>(s.audioPiece, until - written));
      for (int i = 0; i < n; ++i) {
        const int64_t k = written + i;
        // A 1000 Hz tone of amplitude 12000 on every channel from toneFrom on; silence before
        // that, or throughout when toneFrom is negative.
        const double v = (s.toneFrom >= 0 && k >= s.toneFrom) ? 12000.0 * std::sin(2 * M_PI * 1000.0 * k / s.sampleRate)
                                                              : 0.0;
        for (int c = 0; c < s.channels; ++c) pcm[size_t(i) * s.channels + c] = int16_t(v);
      }
      sound.audio.nDataSize = n * s.channels * 2;
      sound.llTimeStamp = sound.llPTS = written * 10000000 / s.sampleRate;
      sound.nDuration = int32_t(int64_t(n) * 10000000 / s.sampleRate);
      EWWriteAudioData(file, &sound);
      written += n;
    }
  };
  for (int i = 0; i < s.frames; ++i) {
    // If CreateYV12Frame failed, only sound is written.
    if (picture) {
      PaintFrame(picture.get(), i, i == s.whiteFrame);
      // Stamps are i × 1e7 / fps: 400000 per frame at 25 fps, 333666 at 29.97.
      picture->llTimeStamp = picture->llPTS = int64_t(i * 1e7 / fps);
      picture->nDuration = int32_t(1e7 / fps);
      EWWriteVideoFrame(file, picture.get());
    }
    // Sound is written after each picture up to that picture's end time, keeping the two streams
    // interleaved.
    writeAudioUntil(int64_t((i + 1) / fps * s.sampleRate));
  }
  // Writes any sound past the last picture, for example the 10 − 8.34 s left after 250 NTSC
  // frames.
  writeAudioUntil(totalSamples);
  run.closed = EWCloseMediaFile(file, OnProgress, &run);
  return run;
}

std::vector<std::string> ListFolder(const std::string& folder) {
  std::vector<std::string> out;
  std::error_code ec;
  // Errors are ignored; a missing folder yields an empty list.
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
    out.push_back(entry.path().filename().string());
  return out;
}

std::map<std::string, std::string> Probe(const std::string& path, const std::string& stream, bool count) {
  std::vector<std::string> argv = {"ffprobe", "-v", "error"};
  // -count_frames decodes the stream so that nb_read_frames is filled.
  if (count) argv.push_back("-count_frames");
  const std::vector<std::string> rest = {
      "-select_streams", stream, "-show_entries",
      "stream=codec_name,profile,level,width,height,r_frame_rate,display_aspect_ratio,field_order,sample_rate,"
      "channels,nb_read_frames,start_time,bit_rate,max_bit_rate",
      "-of", "default=nw=1", path};
  argv.insert(argv.end(), rest.begin(), rest.end());
  return mvtest::KeyValueLines(mvtest::RunAndCapture(argv));
}

int CountStreams(const std::string& path, const std::string& type) {
  const std::string text = mvtest::RunAndCapture(
      {"ffprobe", "-v", "error", "-show_entries", "stream=codec_type", "-of", "csv=p=0", path});
  int n = 0;
  size_t pos = 0;
  // Counts each occurrence of type in the csv text, one codec_type per line.
  while ((pos = text.find(type, pos)) != std::string::npos) {
    ++n;
    pos += type.size();
  }
  return n;
}

int FirstBrightFrame(const std::string& path, int w, int h) {
  const std::string raw = mvtest::MakeTempDir("raw") + "/v.gray";
  // Decodes the first video stream to 8-bit gray, one byte per pixel. -vsync 0 keeps one output
  // picture per decoded frame.
  mvtest::RunProgram({"ffmpeg", "-v", "error", "-i", path, "-map", "0:v:0", "-vsync", "0", "-f", "rawvideo",
                      "-pix_fmt", "gray", "-y", raw});
  const auto bytes = mvtest::ReadFile(raw);
  const size_t frame = size_t(w) * h;
  // Only whole frames are read; the frame check guards a zero size.
  for (size_t i = 0; frame && (i + 1) * frame <= bytes.size(); ++i) {
    uint64_t sum = 0;
    // Every 97th byte is sampled. For 720×576 that is 4276 bytes, divided by 414720 / 97 = 4275 to
    // get the average.
    for (size_t k = 0; k < frame; k += 97) sum += bytes[i * frame + k];
    if (sum / (frame / 97) > 220) return int(i);
  }
  return -1;
}

int64_t FirstLoudSample(const std::string& path) {
  const std::string raw = mvtest::MakeTempDir("raw") + "/a.s16";
  // -ac 1 mixes down to mono, so the returned index counts samples in time, not per channel.
  mvtest::RunProgram({"ffmpeg", "-v", "error", "-i", path, "-map", "0:a:0", "-ac", "1", "-f", "s16le", "-y", raw});
  const auto bytes = mvtest::ReadFile(raw);
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    // Little-endian 16-bit samples.
    const int16_t s = int16_t(bytes[i] | (bytes[i + 1] << 8));
    if (std::abs(int(s)) > 3000) return int64_t(i / 2);
  }
  return -1;
}

int FirstPackMuxRate(const std::string& path) {
  const auto bytes = mvtest::ReadFile(path);
  // Requires the pack start code 00 00 01 BA and the '01' marker bits of an MPEG-2 pack header.
  if (bytes.size() < 14 || bytes[0] != 0 || bytes[1] != 0 || bytes[2] != 1 || bytes[3] != 0xBA ||
      (bytes[4] & 0xC0) != 0x40)
    return -1;
  // program_mux_rate is 22 bits: all of bytes 10 and 11 and the top 6 bits of byte 12. A 10.08
  // Mbit/s mux reads as 25200.
  return (bytes[10] << 14) | (bytes[11] << 6) | (bytes[12] >> 2);
}

int AuthorDvd(const std::string& file, bool pal, bool wide, std::string* messages) {
  const std::string dir = mvtest::MakeTempDir("dvd");
  const std::string xml = dir + "/dvd.xml";
  const std::string format = pal ? "pal" : "ntsc";
  // A minimal dvdauthor project: an empty menu and one title set whose single title plays the
  // file, with the norm and aspect asked for.
  mvtest::WriteFile(xml, "<dvdauthor dest=\"" + dir + "/out\">\n<vmgm><menus><video format=\"" + format +
                             "\"/></menus></vmgm>\n<titleset>\n<titles>\n<video format=\"" + format +
                             "\" aspect=\"" + (wide ? "16:9" : "4:3") + "\"/>\n<pgc>\n<vob file=\"" + file +
                             "\"/>\n</pgc>\n</titles>\n</titleset>\n</dvdauthor>\n");
  int status = -1;
  // status receives dvdauthor's exit status, and messages its captured text.
  const std::string text = mvtest::RunAndCaptureAll({"dvdauthor", "-x", xml}, &status);
  if (messages) *messages = text;
  return status;
}

}  // namespace enctest
