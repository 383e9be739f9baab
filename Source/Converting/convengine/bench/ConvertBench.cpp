// A 60 s PAL VOB (MPEG-2 and AC-3, made by ffmpeg) converted into a DVD
// title ('MPG2': MPEG-2 6 Mbit/s, AC-3 192 kbit/s at 48 kHz) through
// VDInit/ADInit, PCVideoInit/PCAudioInit and the engine, against
// `ffmpeg -threads 1 -target pal-dvd` of the same file. Prints both times
// and the ratio.
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "AVEffect.h"
#include "ConvEngine.h"
#include "EncodeTestSupport.h"
#include "EncoderHost.h"
#include "FrontApi.h"
#include "PortTypes.h"
#include "TestFiles.h"

namespace {

// Seconds as a double from the steady clock.
double Now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Times the whole chain, from opening the decoders to releasing them, in reverse order of
// creation. Returns -1 if a decoder does not open or the result is not 0.
double RunOurs(mvtest::FrontApi& front, const std::string& source, const std::string& out) {
  const std::wstring ws = mvtest::WidePath(source), wo = mvtest::WidePath(out);
  const double start = Now();
  VideoDecoder* vd = front.VDInit(ws.c_str(), nullptr, nullptr, 0);
  AudioDecoder* ad = front.ADInit(ws.c_str(), nullptr, nullptr, 0);
  if (!vd || !ad) return -1;
  VideoDecoder* vp = PCVideoInit(vd, nullptr, -1.0, false);
  AudioDecoder* ap = PCAudioInit(ad, 0, 0, 0, 0);
  HMCCONVERT h = MCCreate(vp, ap);
  EncodeParam p = enctest::DvdParam(true, false);  // 6 Mbit/s, AC-3 192 kbit/s asked at 44.1 kHz
  MCSetOutputFile(h, wo.c_str());
  MCSetEncodeParam(h, &p);
  int result = -1;
  // The lambda captures nothing, so it converts to the callback pointer type. It records the
  // result when the finished code arrives and always returns 1, so it never stops the run.
  auto done = [](void* user, uint32_t code, uint32_t value, uintptr_t) -> uint32_t {
    if (code == MC_CODE_FINISHED) *static_cast<int*>(user) = int(value);
    return 1;
  };
  // MCStart returns 0 once started. The loop then polls in 10 ms waits until MCWait returns
  // something other than 258.
  if (MCStart(h, 0, -1, nullptr, done, &result) == 0)
    while (MCWait(h, 10) == 258) {
    }
  MCDestroy(h);
  PCAudioRelease(ap);
  PCVideoRelease(vp);
  front.ADRelease(ad);
  front.VDRelease(vd);
  const double t = Now() - start;
  return result == 0 ? t : -1;
}

// A single-threaded encode at the same video and audio rates, for comparison. Returns -1 on a
// non-zero exit code.
double RunFfmpeg(const std::string& source, const std::string& out) {
  const double start = Now();
  const int rc = mvtest::RunProgram({"ffmpeg", "-v", "error", "-threads", "1", "-i", source, "-threads", "1",
                                     "-target", "pal-dvd", "-b:v", "6000000", "-b:a", "192000", "-aspect", "4:3",
                                     "-y", out});
  const double t = Now() - start;
  return rc == 0 ? t : -1;
}

// Returns -1 when stat fails.
long long SizeOf(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 ? (long long)st.st_size : -1;
}

}  // namespace

int main() {
  // A value already set in the environment wins over the built-in folder.
  if (!getenv("MORVANTA_APP_DIR")) setenv("MORVANTA_APP_DIR", MV_BENCH_APP_DIR, 1);
  const std::string dir = mvtest::MakeTempDir("convbench");
  setenv("TMPDIR", dir.c_str(), 1);  // the decode front's cache
  const std::string source = dir + "/source.vob";
  // The source is made fresh on each run: a 60 s 720x576 test pattern at 25 fps with a 440 Hz
  // tone.
  if (mvtest::RunProgram({"ffmpeg", "-v", "error", "-nostdin", "-f", "lavfi", "-i",
                          "testsrc2=s=720x576:r=25:d=60", "-f", "lavfi", "-i", "sine=f=440:r=48000:d=60",
                          "-target", "pal-dvd", "-aspect", "4:3", "-y", source}) != 0) {
    fprintf(stderr, "ffmpeg could not make the source\n");
    return 1;
  }
  mvtest::FrontApi front;
  // EWInitPlugins must return 1.
  if (!front.ok() || front.DecLibInit(0) != 0 || EWInitPlugins() != 1) {
    fprintf(stderr, "the decode front or the encoder plug-ins are missing in %s\n", getenv("MORVANTA_APP_DIR"));
    return 1;
  }
  // The two conversions run one after the other, ours first, on the same source.
  const double ours = RunOurs(front, source, dir + "/ours.mpg");
  const double reference = RunFfmpeg(source, dir + "/ffmpeg.mpg");
  EWUninitPlugins();
  front.DecLibRelease();
  if (ours < 0 || reference < 0) {
    fprintf(stderr, "conversion failed (ours %.2f, ffmpeg %.2f)\n", ours, reference);
    return 1;
  }
  printf("60 s PAL VOB -> DVD title (MPEG-2 6 Mbit/s CBR + AC-3 192 kbit/s 48 kHz)\n");
  printf("  decode front + effects + engine : %7.2f s  (%lld bytes)\n", ours, SizeOf(dir + "/ours.mpg"));
  printf("  ffmpeg -threads 1 -target pal-dvd : %7.2f s  (%lld bytes)\n", reference, SizeOf(dir + "/ffmpeg.mpg"));
  // A ratio above 1 means the engine was faster.
  printf("  speed ratio (ffmpeg time / ours): %.3f\n", reference / ours);
  return 0;
}
