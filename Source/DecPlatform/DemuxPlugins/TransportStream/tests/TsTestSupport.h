#pragma once
// Test helpers: a memory-backed stream reader, a small transport stream
// writer for hand-made cases, ffmpeg fixtures and ffprobe queries.
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "MemoryStreamReader.h"

namespace tstest {

// The in-memory reader, named as a transport stream file.
class MemoryReader : public mvtest::MemoryStreamReader {
 public:
  explicit MemoryReader(std::vector<uint8_t> data, int64_t virtualLength = -1)
      : MemoryStreamReader(std::move(data), virtualLength, L"memory.ts") {}
};

// Writes transport packets of 188, 192 (4-byte prefix before each packet)
// or 204 (16 bytes after each) bytes.
class TsBuilder {
 public:
  explicit TsBuilder(int packetSize = 188) : m_size(packetSize) {}
  void Pat(const std::vector<std::pair<int, int>>& programs);  // number, map PID
  void Pmt(int pid, int program, const std::vector<std::pair<int, int>>& streams);  // type, PID
  // One PES packet over as many transport packets as it needs; a negative
  // time is left out.
  void Pes(int pid, uint8_t streamId, int64_t pts, int64_t dts, const std::vector<uint8_t>& payload,
           bool bounded = true);
  // One transport packet with up to 184 payload bytes, stuffed through the
  // adaptation field.
  void Packet(int pid, bool unitStart, const uint8_t* data, int length);
  const std::vector<uint8_t>& Bytes() const { return m_out; }
  size_t PacketCount() const { return m_count; }

 private:
  void Section(int pid, std::vector<uint8_t> section);
  int m_size;
  std::vector<uint8_t> m_out;
  std::map<int, int> m_cc;
  size_t m_count = 0;
};

uint32_t Crc32Mpeg(const uint8_t* data, size_t size);

// Converts a 188-byte packet stream to 192 or 204 bytes per packet.
std::vector<uint8_t> Reframe(const std::vector<uint8_t>& ts188, int packetSize);

// ffmpeg fixtures of 2 s at 128x96, 25 frames/s with B-frames. Extra output
// options go before "-f mpegts". The files are made once and kept beside the
// test programs; the paths are "" when ffmpeg failed.
std::string MakeMpeg2Ac3(const std::string& name, const std::vector<std::string>& extra = {},
                         double seconds = 2);
// Several outputs of one ffmpeg run (name, extra options).
std::vector<std::string> MakeMpeg2Ac3Files(
    const std::vector<std::pair<std::string, std::vector<std::string>>>& outputs, double seconds = 2);
std::string MakeH264Aac(const std::string& name);
bool HaveEncoder(const std::string& name);

// What ffprobe reports of a file, from one run: the first program, the
// streams and their packets (90 kHz, as ffprobe gives them).
struct ProbePacket {
  int64_t pts;
  int64_t dts;
};
struct FfStream {
  int index = -1;
  unsigned id = 0;
  std::string type;  // "video", "audio"
  double duration = 0;
  std::vector<ProbePacket> packets;
};
struct FfInfo {
  int programNumber = -1;
  int pmtPid = -1;
  std::vector<FfStream> streams;
  const FfStream* Of(const std::string& type) const;
};
FfInfo Ffprobe(const std::string& path);

// ffprobe's time (90 kHz, may be unwrapped or negative) as the demuxer's
// 32-bit tick counter, and a block time (100 ns) back to those ticks.
uint32_t Ticks32(int64_t ticks90k);
uint32_t BlockTicks(int64_t time100ns);

}  // namespace tstest
