#pragma once
// AC-3 fixtures for the tests: raw files made by ffmpeg (all in one run, as
// starting ffmpeg costs more than encoding a second of audio) and their
// frames.
#include <map>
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

struct Ac3Spec {
  const char* name;
  const char* layout;  // "mono", "stereo", "5.1"
  int rate;
  const char* bitrate;
};

inline const std::vector<Ac3Spec>& Ac3Specs() {
  static const std::vector<Ac3Spec> specs = {
      {"stereo_48000", "stereo", 48000, "192k"}, {"s51_48000", "5.1", 48000, "448k"},
      {"mono_48000", "mono", 48000, "96k"},      {"stereo_44100", "stereo", 44100, "192k"},
      {"stereo_448k", "stereo", 48000, "448k"},
  };
  return specs;
}

inline std::string ToneExpression(int channels) {
  const char* tones[] = {"440", "660", "550", "110", "330", "770"};
  std::string expr;
  for (int c = 0; c < channels; ++c) {
    if (c) expr += "|";
    expr += std::string(c == 3 ? "0.1" : "0.25") + "*sin(2*PI*" + tones[c] + "*t)";
  }
  return expr;
}

inline Ac3Fixture LoadAc3(const std::string& path) {
  Ac3Fixture f;
  f.path = path;
  f.bytes = mvtest::ReadFile(path);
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

// Every fixture of Ac3Specs, one second each, made once per test process.
inline const std::map<std::string, Ac3Fixture>& Ac3Files() {
  static const std::map<std::string, Ac3Fixture> files = [] {
    const std::string dir = mvtest::MakeTempDir("ac3fix");
    std::vector<std::string> args;
    for (const Ac3Spec& s : Ac3Specs()) {
      const int channels = std::string(s.layout) == "mono" ? 1 : s.layout[0] == 's' ? 2 : 6;
      args.insert(args.end(), {"-f", "lavfi", "-i",
                               "aevalsrc=" + ToneExpression(channels) + ":s=" +
                                   std::to_string(s.rate) + ":c=" + s.layout + ":d=1"});
    }
    int input = 0;
    for (const Ac3Spec& s : Ac3Specs()) {
      args.insert(args.end(), {"-map", std::to_string(input++), "-c:a", "ac3", "-b:a", s.bitrate,
                               "-center_mixlev", "0.707", "-surround_mixlev", "0.707",
                               dir + "/" + s.name + ".ac3"});
    }
    std::map<std::string, Ac3Fixture> out;
    if (mvtest::Ffmpeg(args) != 0) return out;
    for (const Ac3Spec& s : Ac3Specs()) out[s.name] = LoadAc3(dir + "/" + s.name + ".ac3");
    return out;
  }();
  return files;
}

inline const Ac3Fixture& Ac3File(const std::string& name) {
  static const Ac3Fixture none;
  auto it = Ac3Files().find(name);
  return it == Ac3Files().end() ? none : it->second;
}

}  // namespace ac3test
