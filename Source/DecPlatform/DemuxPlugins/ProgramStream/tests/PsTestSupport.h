#pragma once
// Readers, stand-in codec parsers and ffmpeg fixtures for the program stream
// tests.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "MemoryStreamReader.h"
#include "MpegDemux.h"

namespace pstest {

using MemoryReader = mvtest::MemoryStreamReader;

// Stand-ins for the codec plug-ins: the video parser reads the sizes, rate
// and bit rate of an MPEG sequence header; the AC-3 parser takes a block
// whose payload starts with the sync word; other FourCCs have no parser, as
// with the system's plug-ins.
struct ParseCall {
  uint32_t fourcc;
  int type;
  uint32_t streamId;
  int offset;
  int end;
};
std::vector<ParseCall>& ParseCalls();
CodecParsers FakeParsers();

// ffmpeg fixtures of a few seconds of 176x144 pictures.
struct Clip {
  std::string format = "vob";  // vob or mpeg
  std::string video = "mpeg2video";  // "" for none
  std::string audio = "ac3";         // "" for none
  double seconds = 2;
  int sampleRate = 48000;
  int channels = 1;
  std::string sampleFormat;  // for pcm_dvd: s16 or s32
  std::vector<std::string> extra;  // more output options
};
std::string MakeClip(const std::string& dir, const std::string& name, const Clip& clip);

// ffprobe's view of a file, from one run.
struct ProbePacket {
  int64_t pts = -1;  // 90 kHz ticks, -1 N/A
  int64_t dts = -1;
  int64_t pos = -1;  // byte position where the packet begins, -1 N/A
};
struct Probe {
  std::vector<std::map<std::string, std::string>> streams;
  std::map<int, std::vector<ProbePacket>> packets;  // by stream index
};
Probe ProbeFile(const std::string& path);

// ffmpeg's elementary streams of a file (-c copy), one per map and format.
std::vector<std::vector<uint8_t>> Extract(const std::string& path,
                                          const std::vector<std::pair<std::string, std::string>>& maps);

inline int64_t TicksTo100ns(int64_t ticks) { return ticks < 0 ? -1 : ps::PtsTo100ns(uint32_t(ticks)); }

// A demuxer opened on the bytes with the stand-in parsers.
struct OpenDemux {
  explicit OpenDemux(std::vector<uint8_t> bytes) : mem(std::move(bytes), -1, L"clip.vob"), demux(FakeParsers()) {
    STREAM_READER r = *mem.Reader();
    ok = demux.Open(&r, 0, 0) == 1;
  }
  MemoryReader mem;
  ps::CMPEGDemux demux;
  bool ok = false;
};

// Every block of one stream until the end.
struct Delivered {
  std::vector<uint8_t> payload;
  std::vector<int64_t> pts, dts;  // of the blocks that carry times
  std::vector<uint8_t> skipped;  // every block's bytes before its start offset
  int blocks = 0;
};
Delivered ReadAll(ps::CMPEGDemux& demux, int type, uint32_t streamId, int maxBlocks = 100000);

}  // namespace pstest
