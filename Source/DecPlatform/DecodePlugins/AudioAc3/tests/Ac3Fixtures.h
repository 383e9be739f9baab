#pragma once
// AC-3 fixtures for the tests: raw files made by ffmpeg and their frames.
#include <string>
#include <vector>

#include "A52State.h"
#include "AudioCompare.h"
#include "TestFiles.h"

namespace ac3test {

struct Ac3Fixture {
  std::string path;
  std::vector<uint8_t> bytes;
  std::vector<std::vector<uint8_t>> frames;
};

// A tone per channel ("stereo", "mono", "5.1"), one second, raw AC-3.
inline Ac3Fixture MakeAc3(const std::string& dir, const std::string& layout, int rate,
                          const std::string& bitrate, double seconds = 1.0) {
  std::string expr;
  int channels = layout == "mono" ? 1 : layout == "stereo" ? 2 : 6;
  const char* tones[] = {"440", "660", "550", "110", "330", "770"};
  for (int c = 0; c < channels; ++c) {
    if (c) expr += "|";
    expr += std::string(c == 3 ? "0.1" : "0.25") + "*sin(2*PI*" + tones[c] + "*t)";
  }
  Ac3Fixture f;
  f.path = dir + "/" + layout + "_" + std::to_string(rate) + "_" + bitrate + ".ac3";
  const std::string src = "aevalsrc=" + expr + ":s=" + std::to_string(rate) +
                          ":c=" + layout + ":d=" + std::to_string(seconds);
  if (mvtest::Ffmpeg({"-f", "lavfi", "-i", src, "-c:a", "ac3", "-b:a", bitrate,
                      "-center_mixlev", "0.707", "-surround_mixlev", "0.707", f.path}) != 0)
    return f;
  f.bytes = mvtest::ReadFile(f.path);
  size_t pos = 0;
  while (pos + kA52HeaderSize <= f.bytes.size()) {
    int flags, sr, br;
    const int len = a52_syncinfo(f.bytes.data() + pos, &flags, &sr, &br);
    if (len <= 0 || pos + len > f.bytes.size()) break;
    f.frames.emplace_back(f.bytes.begin() + pos, f.bytes.begin() + pos + len);
    pos += len;
  }
  return f;
}

}  // namespace ac3test
