#pragma once
// Conversions through the decode front, the effect processors and the
// engine with the DVD settings, and the checks of their output.
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "AVEffect.h"
#include "ConvEngine.h"
#include "DecodeTestSupport.h"
#include "EncodeTestSupport.h"

namespace convtest {

struct Call {
  uint32_t code;
  uint32_t value;
  bool info;
};

// What the callback saw; `control` runs on the worker at each progress
// report and gives the callback's answer.
struct Observer {
  std::mutex mutex;
  std::vector<Call> calls;
  std::function<uint32_t(uint32_t progress)> control;
  std::atomic<int> reports{0};
  MC_PROGRESS_INFO last{};  // of the latest progress or final call
  std::vector<Call> Calls() {
    std::lock_guard<std::mutex> lock(mutex);
    return calls;
  }
};

uint32_t OnProgress(void* user, uint32_t code, uint32_t value, uintptr_t info);

struct Job {
  std::string video;  // source of the picture ("" none)
  std::string audio;  // source of the sound ("" none); may be the same file
  std::string output;
  EncodeParam param{};
  double begin = 0;
  double length = -1;
  uint32_t splitMs = 0;
  QWidget* window = nullptr;
  // Runs on the test thread right after the start, with the handle.
  std::function<void(HMCCONVERT)> whileRunning;
  // Runs on the test thread at each 10 ms wait step and once after the end.
  std::function<void()> onWait;
};

struct JobResult {
  int start = -1;
  int result = -1;  // the value of code 1
  bool finalHasInfo = false;
  bool sawFull = false;  // (0, 10000) right before code 1
  int targets = 0;
  std::vector<std::string> parts;
  std::vector<Call> calls;
};

// A source made by ffmpeg: the picture file's arguments and, for a sound
// file beside it, that file's (empty: the sound is in the picture file).
struct SourceCase {
  const char* name;
  bool pal;
  bool wide;
  std::vector<std::string> video;
  std::vector<std::string> audio;
};

// "-f lavfi -i <video> [-f lavfi -i <audio>]".
std::vector<std::string> Lavfi(const std::string& video, const std::string& audio);
std::vector<std::string> Plus(std::vector<std::string> a, const std::vector<std::string>& b);
// MPEG-2 at 2 Mbit/s and AC-3 in a VOB.
extern const std::vector<std::string> kVobArgs;

class EngineFixture : public mvtest::FrontFixture {
 protected:
  void SetUp() override;
  void TearDown() override;
  JobResult Run(Job job, Observer* observer = nullptr);

  // A 10 s source made by ffmpeg; arguments go before the output name.
  std::string MakeSource(const std::string& name, const std::vector<std::string>& args);
  std::string PalVob(bool wide = false);
  // The PAL VOB into <dir>/<name> with the PAL 4:3 DVD settings.
  Job PalJob(const std::string& name);
  // Makes the source, converts it with the DVD settings of its norm and
  // checks the 10 s title.
  void ConvertToTitle(const SourceCase& c);

  std::unique_ptr<enctest::Host> host;
};

// ffprobe's fields of a stream, with its duration.
struct StreamFacts {
  std::string codec;
  int width = 0, height = 0;
  std::string rate, aspect;
  int sampleRate = 0, channels = 0;
  double start = 0, duration = 0;
  int frames = 0;
};
StreamFacts Facts(const std::string& path, const std::string& stream, bool count = false);

// The DVD checks of a converted title: streams, lengths, starts, mux rate
// and dvdauthor. Adds failures to the running test.
void ExpectDvdTitle(const std::string& path, bool pal, bool wide, double seconds);

}  // namespace convtest
