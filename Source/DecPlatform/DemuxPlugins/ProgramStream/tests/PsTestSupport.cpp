#include "PsTestSupport.h"

#include <algorithm>
#include <cstring>
#include <sstream>

#include "ByteReader.h"
#include "PsPasses.h"
#include "TestFiles.h"

namespace pstest {

std::vector<ParseCall>& ParseCalls() {
  static std::vector<ParseCall> calls;
  return calls;
}

namespace {

// Logs the call, then scans from the data offset for a 00 00 01 B3 start code with 8 more bytes
// before the data end (12 from i). From the first one it takes a 12-bit width and a 12-bit height,
// skips 4 bits, maps a 4-bit rate index, and reads 18 bits of bit rate in 400 bit/s units. Returns
// 1 on a header and 0 when none is found.
int FakeVideo(uint32_t fourcc, MEDIA_BLOCK* block, PARSE_CONTEXT*, xVideoInfo* info, int* bitrate, int*) {
  ParseCalls().push_back({fourcc, block->nType, block->dwStreamID, block->nDataOffset, block->nDataEnd});
  // Indices 9 to 15 stay 0.
  static const double kRates[16] = {0, 23.976, 24, 25, 29.97, 30, 50, 59.94, 60};
  const uint8_t* d = block->pBuffer;
  for (int i = block->nDataOffset; i + 12 <= block->nDataEnd; ++i) {
    if (d[i] || d[i + 1] || d[i + 2] != 1 || d[i + 3] != 0xB3) continue;
    BitReader b(d + i + 4, 8);
    info->nWidth = int(b.Bits(12));
    info->nHeight = int(b.Bits(12));
    b.Bits(4);
    info->dFrameRate = kRates[b.Bits(4)];
    *bitrate = int(b.Bits(18)) * 400;
    return 1;
  }
  return 0;
}

// Other FourCCs get −1 without being logged. An AC-3 block of at least 4 bytes starting 0x0B 0x77
// yields fixed values: 48000 Hz mono at 16 bits, so 48000 × 2 = 96000 bytes per second.
int FakeAudio(uint32_t fourcc, MEDIA_BLOCK* block, PARSE_CONTEXT*, xAudioInfo* info, int* bitrate, int*) {
  if (fourcc != ps::kFourCCAc3) return -1;
  ParseCalls().push_back({fourcc, block->nType, block->dwStreamID, block->nDataOffset, block->nDataEnd});
  const uint8_t* d = block->pBuffer + block->nDataOffset;
  if (block->nDataEnd - block->nDataOffset < 4 || d[0] != 0x0B || d[1] != 0x77) return 0;
  info->nSampleRate = 48000;
  info->nChannels = 1;
  info->nBitsPerSample = 16;
  info->nBytesPerSecond = 96000;
  *bitrate = 64000;
  return 1;
}

}  // namespace

CodecParsers FakeParsers() { return {FakeVideo, FakeAudio}; }

// The video input comes first when present, so audio is then input 1. Audio gets 64k except
// pcm_dvd, and extra goes just before the output format. Returns the output path on exit status 0,
// else an empty string.
std::string MakeClip(const std::string& dir, const std::string& name, const Clip& c) {
  const std::string out = dir + "/" + name;
  const std::string secs = std::to_string(c.seconds);
  std::vector<std::string> args = {"ffmpeg", "-nostdin", "-y", "-loglevel", "error"};
  if (!c.video.empty())
    for (const char* a : {"-f", "lavfi", "-i"}) args.push_back(a);
  if (!c.video.empty()) args.push_back("testsrc=size=176x144:rate=25:duration=" + secs);
  if (!c.audio.empty()) {
    for (const char* a : {"-f", "lavfi", "-i"}) args.push_back(a);
    args.push_back("sine=frequency=440:sample_rate=" + std::to_string(c.sampleRate) + ":duration=" + secs);
  }
  if (!c.video.empty()) {
    for (const std::string& a : {std::string("-c:v"), c.video, std::string("-b:v"), std::string("200k")})
      args.push_back(a);
  }
  if (!c.audio.empty()) {
    for (const std::string& a : {std::string("-c:a"), c.audio, std::string("-ac"), std::to_string(c.channels)})
      args.push_back(a);
    if (!c.sampleFormat.empty()) {
      args.push_back("-sample_fmt");
      args.push_back(c.sampleFormat);
    }
    if (c.audio != "pcm_dvd") {
      args.push_back("-b:a");
      args.push_back("64k");
    }
  }
  args.insert(args.end(), c.extra.begin(), c.extra.end());
  args.push_back("-f");
  args.push_back(c.format);
  args.push_back(out);
  return mvtest::RunProgram(args) == 0 ? out : std::string();
}

namespace {

// Both an empty field and N/A become −1.
int64_t Number(const std::string& s) { return s.empty() || s == "N/A" ? -1 : std::stoll(s); }

}  // namespace

// ffprobe writes each stream and packet as a [TAG] … [/TAG] section of key=value lines. fields is
// cleared at each opening tag; a closing stream tag keeps the whole map, and a closing packet tag
// files pts, dts and pos under its stream_index (−1 if missing). Values split at the first '=',
// and lines without one are ignored.
Probe ProbeFile(const std::string& path) {
  const std::string text = mvtest::RunAndCapture(
      {"ffprobe", "-v", "error", "-show_entries", "stream:packet=stream_index,pts,dts,pos", path});
  Probe out;
  std::map<std::string, std::string> fields;
  std::stringstream ss(text);
  std::string line;
  while (std::getline(ss, line)) {
    if (line == "[STREAM]" || line == "[PACKET]") {
      fields.clear();
    } else if (line == "[/STREAM]") {
      out.streams.push_back(fields);
    } else if (line == "[/PACKET]") {
      out.packets[int(Number(fields["stream_index"]))].push_back(
          {Number(fields["pts"]), Number(fields["dts"]), Number(fields["pos"])});
    } else {
      const size_t eq = line.find('=');
      if (eq != std::string::npos) fields[line.substr(0, eq)] = line.substr(eq + 1);
    }
  }
  return out;
}

// One ffmpeg run writes every map to its own file, named path.N.format in map order; a failed run
// returns no streams at all, else one file's bytes per map.
std::vector<std::vector<uint8_t>> Extract(const std::string& path,
                                          const std::vector<std::pair<std::string, std::string>>& maps) {
  std::vector<std::string> args = {"ffmpeg", "-nostdin", "-y", "-loglevel", "error", "-i", path};
  std::vector<std::string> outs;
  for (const auto& [map, format] : maps) {
    outs.push_back(path + "." + std::to_string(outs.size()) + "." + format);
    for (const std::string& a : {std::string("-map"), map, std::string("-c"), std::string("copy"), std::string("-f"),
                                 format, outs.back()})
      args.push_back(a);
  }
  std::vector<std::vector<uint8_t>> result;
  if (mvtest::RunProgram(args) != 0) return result;
  for (const std::string& o : outs) result.push_back(mvtest::ReadFile(o));
  return result;
}

// One buffer of the demuxer's largest block size is reused, and the request fields are set again
// before each GetBlock. Bytes before nDataOffset go to skipped and those up to nDataEnd to
// payload. Times are kept only for blocks whose DTS is not −1, so pts and dts stay equally long.
// Stops when GetBlock fails or after maxBlocks.
Delivered ReadAll(ps::CMPEGDemux& demux, int type, uint32_t streamId, int maxBlocks) {
  Delivered d;
  std::vector<uint8_t> buffer(size_t(demux.GetMaxBlockSize()));
  MEDIA_BLOCK block{};
  while (d.blocks < maxBlocks) {
    block.nType = type;
    block.dwStreamID = streamId;
    block.pBuffer = buffer.data();
    if (!demux.GetBlock(&block, STREAM_GET_STREAM)) break;
    ++d.blocks;
    d.payload.insert(d.payload.end(), buffer.begin() + block.nDataOffset, buffer.begin() + block.nDataEnd);
    d.skipped.insert(d.skipped.end(), buffer.begin(), buffer.begin() + block.nDataOffset);
    if (block.llDTS != -1) {
      d.dts.push_back(block.llDTS);
      d.pts.push_back(block.llPTS);
    }
  }
  return d;
}

}  // namespace pstest
