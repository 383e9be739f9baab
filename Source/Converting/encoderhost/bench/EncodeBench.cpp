// 60 s of 720x576 25 fps YV12 pictures and 48 kHz stereo PCM, held in
// memory, written through EWCreateMediaFile ... EWCloseMediaFile into 'MPG2'
// (MPEG-2 6 Mbit/s constant rate, AC-3 192 kbit/s), against
// `ffmpeg -threads 1` reading the same raw data from pipes and writing
// `-f dvd` with the same codec settings. Prints both times and the ratio.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "DecoderHub/MediaFrame.h"
#include "EncoderHost.h"
#include "PortTypes.h"
#include "ReplaceFile.h"
#include "TestFiles.h"

namespace {

// PAL picture size; kFrames is 60 s at 25 fps, so 1500 pictures in all.
constexpr int kWidth = 720;
constexpr int kHeight = 576;
constexpr int kFrames = 60 * 25;
// Picture i is pictures[i % 50]. The sequence therefore repeats every 2 s, and only 50 frames are
// held in memory.
constexpr int kDistinct = 50;  // pictures held, shown in turn
constexpr int kRate = 48000;
// 48000 / 25 gives 1920 stereo samples per picture, which is 1920 × 4 = 7680 bytes of audio
// written beside each frame.
constexpr int kSamplesPerFrame = kRate / 25;

// Steady-clock seconds; only differences between two calls are used.
double Now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

struct Media {
  std::vector<MEDIA_FRAME*> pictures;
  std::vector<int16_t> pcm;  // interleaved stereo, 60 s
};

// Moving texture with some detail, so the encoder has real work.
void MakeMedia(Media& m) {
  // The texture is twice as wide as a picture. Picture i copies a row window shifted 4·i bytes, so
  // the last picture (i = 49) starts at byte 196 and still ends inside the 1440-byte row.
  std::vector<uint8_t> texture(size_t(kWidth * 2) * kHeight);
  uint32_t seed = 12345;
  for (size_t y = 0; y < size_t(kHeight); ++y)
    for (size_t x = 0; x < size_t(kWidth * 2); ++x) {
      // A linear congruential step whose top bits add noise of 0..15 to a diagonal ramp of
      // 40..189, so each texture byte stays within 40..204.
      seed = seed * 1664525u + 1013904223u;
      texture[y * kWidth * 2 + x] = uint8_t(40 + (x * 3 + y * 2) % 150 + ((seed >> 24) & 15));
    }
  for (int i = 0; i < kDistinct; ++i) {
    MEDIA_FRAME* f = CreateYV12Frame(kWidth, kHeight, false, true);
    YUVImage& img = f->video.image;
    for (int y = 0; y < kHeight; ++y)
      memcpy(img.pY + size_t(y) * img.nPitchY, texture.data() + size_t(y) * kWidth * 2 + size_t(i) * 4, kWidth);
    for (int y = 0; y < kHeight / 2; ++y)
      for (int x = 0; x < kWidth / 2; ++x) {
        // Chroma shifts with i and stays within 112..143.
        img.pU[size_t(y) * img.nPitchU + x] = uint8_t(128 + ((x + i) % 32) - 16);
        img.pV[size_t(y) * img.nPitchV + x] = uint8_t(128 + ((y + i) % 32) - 16);
      }
    m.pictures.push_back(f);
  }
  // 1500 × 1920 samples × 2 channels = 5,760,000 int16 values.
  m.pcm.resize(size_t(kFrames) * kSamplesPerFrame * 2);
  for (size_t k = 0; k < m.pcm.size() / 2; ++k) {
    // A 440 Hz sine of amplitude 8000; the right channel carries its negation.
    const int16_t v = int16_t(8000 * std::sin(2 * M_PI * 440.0 * double(k) / kRate));
    m.pcm[2 * k] = v;
    m.pcm[2 * k + 1] = int16_t(-v);
  }
}

// Returns the seconds from create to close, or -1 when the file cannot be created or close reports
// a failure. Frame writes are not checked.
double RunOurs(const Media& m, const std::string& path) {
  EncodeParam p{};
  p.video.dwFourCC = FourCC("MP2V");
  p.video.dwInputFormat = FourCC("YV12");
  p.video.nBitCount = 12;
  p.video.nWidth = kWidth;
  p.video.nHeight = kHeight;
  p.video.dFrameRate = 25.0;
  p.video.nBitrate = 6000000;
  p.audio.dwFourCC = FourCC("AC3 ");
  p.audio.nSampleRate = kRate;
  p.audio.nChannels = 2;
  p.audio.nBitsPerSample = 16;
  p.audio.nBitrate = 192000;
  p.dwFileFormat = FourCC("MPG2");
  const std::wstring wide(path.begin(), path.end());
  const double start = Now();
  HMEDIAFILE file = EWCreateMediaFile(wide.c_str(), &p, nullptr, nullptr);
  if (!file) return -1;
  MEDIA_FRAME sound{};
  sound.nType = MEDIA_FRAME_AUDIO;
  sound.audio.nSampleRate = kRate;
  sound.audio.nChannels = 2;
  sound.audio.nBitsPerSample = 16;
  for (int i = 0; i < kFrames; ++i) {
    MEDIA_FRAME* f = m.pictures[size_t(i % kDistinct)];
    // Timestamps are in 100 ns units, so 25 fps gives 400000 per frame. The same 50 frame objects
    // are restamped on each pass.
    f->llTimeStamp = f->llPTS = int64_t(i) * 400000;
    EWWriteVideoFrame(file, f);
    // Points into the shared PCM at byte i × 7680. The const_cast exists only because pData is not
    // const.
    sound.audio.pData = reinterpret_cast<uint8_t*>(const_cast<int16_t*>(m.pcm.data())) +
                        size_t(i) * kSamplesPerFrame * 4;
    sound.audio.nDataSize = sound.audio.nBufferSize = kSamplesPerFrame * 4;
    sound.llTimeStamp = sound.llPTS = int64_t(i) * 400000;
    EWWriteAudioData(file, &sound);
  }
  const int ok = EWCloseMediaFile(file, nullptr, nullptr);
  const double t = Now() - start;
  return ok ? t : -1;
}

// Returns ffmpeg's elapsed seconds, or -1 when a FIFO cannot be made or ffmpeg exits non-zero.
// Opening a FIFO for writing blocks until a reader opens it, so both writers run on threads while
// RunProgram runs ffmpeg.
double RunFfmpeg(const Media& m, const std::string& dir) {
  const std::string video = dir + "/video.fifo", audio = dir + "/audio.fifo", out = dir + "/ffmpeg.mpg";
  if (mkfifo(video.c_str(), 0600) != 0 || mkfifo(audio.c_str(), 0600) != 0) return -1;
  const double start = Now();
  std::thread videoWriter([&] {
    const int fd = open(video.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return;
    for (int i = 0; i < kFrames; ++i) {
      const YUVImage& img = m.pictures[size_t(i % kDistinct)]->video.image;
      const size_t luma = size_t(kWidth) * kHeight, chroma = luma / 4;
      // Per frame, the Y plane (414720 bytes) goes first, then U and V (103680 each), in yuv420p
      // order. A failed write stops the loop, and the fd is closed so ffmpeg sees end of input.
      if (!WriteAllBytes(fd, img.pY, luma) || !WriteAllBytes(fd, img.pU, chroma) ||
          !WriteAllBytes(fd, img.pV, chroma))
        break;
    }
    close(fd);
  });
  std::thread audioWriter([&] {
    const int fd = open(audio.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return;
    // pcm.size() × 2 = 11,520,000 bytes in one write.
    WriteAllBytes(fd, m.pcm.data(), m.pcm.size() * 2);
    close(fd);
  });
  // The settings mirror RunOurs: constant 6 Mbit/s, 15-picture closed GOPs with 2 B-frames,
  // scene-cut detection pushed out by the huge threshold, and a 10.08 Mbit/s DVD mux.
  const int rc = mvtest::RunProgram(
      {"ffmpeg", "-v", "error", "-threads", "1", "-f", "rawvideo", "-pix_fmt", "yuv420p", "-s", "720x576", "-r",
       "25", "-i", video, "-f", "s16le", "-ar", "48000", "-ac", "2", "-i", audio, "-threads", "1", "-c:v",
       "mpeg2video", "-b:v", "6000000", "-minrate", "6000000", "-maxrate", "6000000", "-bufsize", "1835008",
       "-g", "15", "-bf", "2", "-flags", "+cgop", "-sc_threshold", "1000000000", "-aspect", "4:3", "-c:a", "ac3",
       "-b:a", "192000", "-f", "dvd", "-muxrate", "10080000", "-packetsize", "2048", "-y", out});
  videoWriter.join();
  audioWriter.join();
  const double t = Now() - start;
  // The FIFOs are removed so the next round's mkfifo does not fail on existing paths.
  unlink(video.c_str());
  unlink(audio.c_str());
  return rc == 0 ? t : -1;
}

}  // namespace

int main() {
  // The build-time folder is used only when the environment names none.
  if (!getenv("MORVANTA_APP_DIR")) setenv("MORVANTA_APP_DIR", MV_BENCH_APP_DIR, 1);
  if (EWInitPlugins() != 1) {
    fprintf(stderr, "no encoder plug-ins in %s\n", getenv("MORVANTA_APP_DIR"));
    return 1;
  }
  Media media;
  MakeMedia(media);
  const std::string dir = mvtest::MakeTempDir("encbench");
  // Starting at 1e9 lets the first measured round win the min.
  double ours = 1e9, reference = 1e9;
  // Each round overwrites both output files, so the printed sizes come from the second round.
  for (int round = 0; round < 2; ++round) {
    const double a = RunOurs(media, dir + "/ours.mpg");
    const double b = RunFfmpeg(media, dir);
    if (a < 0 || b < 0) {
      fprintf(stderr, "encode failed (ours %.2f, ffmpeg %.2f)\n", a, b);
      return 1;
    }
    ours = std::min(ours, a);
    reference = std::min(reference, b);
  }
  // stat results are not checked; the zeroed structs print size 0 for a missing file.
  struct stat so {}, sr {};
  stat((dir + "/ours.mpg").c_str(), &so);
  stat((dir + "/ffmpeg.mpg").c_str(), &sr);
  printf("60 s PAL 'MPG2' (MPEG-2 6 Mbit/s CBR + AC-3 192 kbit/s), best of 2\n");
  printf("  encoder host : %7.2f s  (%lld bytes)\n", ours, (long long)so.st_size);
  printf("  ffmpeg -threads 1 -f dvd : %7.2f s  (%lld bytes)\n", reference, (long long)sr.st_size);
  // A ratio above 1 means the encoder host was faster.
  printf("  speed ratio (ffmpeg time / ours): %.3f\n", reference / ours);
  for (MEDIA_FRAME* f : media.pictures) ReleaseYV12Frame(f);
  EWUninitPlugins();
  return 0;
}
