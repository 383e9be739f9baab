#pragma once
// Helpers for audio tests: fixtures made by ffmpeg, reference decodes, and
// signal-to-noise measures between two runs of 16-bit samples.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "TestFiles.h"

namespace mvtest {

// ffmpeg with the quiet, non-interactive options in front; 0 on success.
inline int Ffmpeg(std::vector<std::string> args) {
  std::vector<std::string> argv = {"ffmpeg", "-nostdin", "-y", "-loglevel", "error"};
  argv.insert(argv.end(), args.begin(), args.end());
  return RunProgram(argv);
}

inline std::vector<int16_t> BytesToS16(const std::vector<uint8_t>& bytes) {
  std::vector<int16_t> out(bytes.size() / 2);
  if (!out.empty()) memcpy(out.data(), bytes.data(), out.size() * 2);
  return out;
}

// ffmpeg's decode of a file as interleaved 16-bit samples; extra options go
// before the output (for example {"-ac", "2"}).
inline std::vector<int16_t> FfmpegDecodeS16(const std::string& path,
                                            const std::vector<std::string>& options = {}) {
  const std::string out = path + ".ref.s16";
  std::vector<std::string> args = {"-i", path};
  args.insert(args.end(), options.begin(), options.end());
  args.insert(args.end(), {"-f", "s16le", out});
  if (Ffmpeg(args) != 0) return {};
  return BytesToS16(ReadFile(out));
}

// The same for several files in one ffmpeg run (ffmpeg takes a while to
// start); an empty result for a file that did not decode.
inline std::vector<std::vector<int16_t>> FfmpegDecodeS16(
    const std::vector<std::string>& paths, const std::vector<std::string>& options) {
  std::vector<std::string> args;
  for (const std::string& p : paths) args.insert(args.end(), {"-i", p});
  for (size_t i = 0; i < paths.size(); ++i) {
    args.insert(args.end(), {"-map", std::to_string(i) + ":a:0"});
    args.insert(args.end(), options.begin(), options.end());
    args.insert(args.end(), {"-f", "s16le", paths[i] + ".ref.s16"});
  }
  std::vector<std::vector<int16_t>> out(paths.size());
  if (paths.empty() || Ffmpeg(args) != 0) return out;
  for (size_t i = 0; i < paths.size(); ++i) out[i] = BytesToS16(ReadFile(paths[i] + ".ref.s16"));
  return out;
}

// 10 log10(signal / error) over the common length, with the test scaled by
// `gain`.
inline double SnrDb(const std::vector<int16_t>& ref, const std::vector<int16_t>& test,
                    double gain = 1.0) {
  const size_t n = ref.size() < test.size() ? ref.size() : test.size();
  double signal = 0, noise = 0;
  for (size_t i = 0; i < n; ++i) {
    const double d = ref[i] - gain * test[i];
    signal += double(ref[i]) * ref[i];
    noise += d * d;
  }
  if (noise == 0) return 200.0;
  return 10.0 * std::log10(signal / noise);
}

// The SNR after the least-squares gain of test against ref: the measure for
// decoders that mix down at another level.
inline double SnrDbBestGain(const std::vector<int16_t>& ref, const std::vector<int16_t>& test,
                            double* gainOut = nullptr) {
  const size_t n = ref.size() < test.size() ? ref.size() : test.size();
  double rt = 0, tt = 0;
  for (size_t i = 0; i < n; ++i) {
    rt += double(ref[i]) * test[i];
    tt += double(test[i]) * test[i];
  }
  const double gain = tt > 0 ? rt / tt : 1.0;
  if (gainOut) *gainOut = gain;
  return SnrDb(ref, test, gain);
}

}  // namespace mvtest
