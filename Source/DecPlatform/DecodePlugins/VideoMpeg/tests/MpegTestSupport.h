#pragma once
// Fixtures made by ffmpeg, reference decodes, and decoding through the
// decoder host with the MPEG video plug-in of the application folder.
#include <cstdint>
#include <string>
#include <vector>

#include "DecoderHub/DecoderHub.h"

namespace mpegtest {

// ffmpeg -f lavfi -i <source> <args...> <dir>/<name>; returns the path.
std::string MakeStream(const std::string& dir, const std::string& name, const std::string& source,
                       const std::vector<std::string>& args);

// ffmpeg's yuv420p decode of the file, one entry per picture.
std::vector<std::vector<uint8_t>> ReferencePictures(const std::string& path, int width, int height);

// ffprobe -show_entries <entries> of the first video stream, as key=value lines.
std::string Probe(const std::string& path, const std::string& entries);
std::string ProbeValue(const std::string& probe, const std::string& key);

struct Picture {
  std::vector<uint8_t> yuv;  // packed yuv420p of the picture's size
  const uint8_t* planeY;     // the frame's own plane, to spot a repeat
  int width, height;
  int64_t time;
  int32_t duration;
  int key;
};

struct DecodeOptions {
  uint32_t fourcc = 0;
  int blockSize = 2048;
  int64_t firstTime = 0;  // llDTS of the first block; the others carry none
  bool endOfStream = true;  // a null block after the data
  // DecodeParts: once this many pictures came out, the part being fed is
  // left at once for the next one (-1: each part is fed whole).
  int nextPartAtPicture = -1;
};

// The file's first block parsed by the host for the stream's properties.
StreamInfo ParseStream(const std::vector<uint8_t>& data, uint32_t fourcc);

// Every picture of the data, fed in blocks through the decoder host; the
// stream's properties from its first block unless given.
std::vector<Picture> DecodeAll(const std::vector<uint8_t>& data, const DecodeOptions& options,
                               const StreamInfo* given = nullptr);

// The parts one after another as DecodeAll feeds them, with a reset (as a
// seek makes) between two parts.
std::vector<Picture> DecodeParts(const std::vector<std::vector<uint8_t>>& parts, const DecodeOptions& options,
                                 const StreamInfo& stream);

double Psnr(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b);

// Sets or clears top_field_first and repeat_first_field in each picture
// coding extension; pattern[i % size] gives {tff, rff} of coded picture i.
void PatchFieldFlags(std::vector<uint8_t>& data, const std::vector<std::pair<bool, bool>>& pattern);

}  // namespace mpegtest
