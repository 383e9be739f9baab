/*
 * Supports the transport-stream tests in three ways. TsBuilder writes synthetic streams: PAT and
 * PMT sections carrying their CRC, and PES packets with 33-bit stamps, split into 188-byte packets
 * with continuity counters and stuffing, optionally in 192- or 204-byte frames. Fixture helpers
 * run ffmpeg once per set of options and cache the result beside the test binary. They write to a
 * per-process temporary name and then rename it into place. Ffprobe runs ffprobe and parses its
 * compact output into programs, streams and packets. Small helpers convert between 90 kHz ticks
 * and 100 ns.
 */
#include "TsTestSupport.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <sstream>

#include <sys/stat.h>
#include <unistd.h>

#include "TestFiles.h"

namespace tstest {

// Computes the MSB-first CRC-32 with polynomial 0x04C11DB7, starting from all ones and with no
// final XOR; this is the CRC that PSI sections carry.
uint32_t Crc32Mpeg(const uint8_t* data, size_t size) {
  uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = 0; i < size; ++i) {
    crc ^= uint32_t(data[i]) << 24;
    for (int b = 0; b < 8; ++b) crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
  }
  return crc;
}

void TsBuilder::Packet(int pid, bool unitStart, const uint8_t* data, int length) {
  // A payload longer than 184 bytes is cut to 184.
  length = std::max(0, std::min(length, 184));
  uint8_t p[188];
  memset(p, 0xFF, sizeof(p));
  p[0] = 0x47;
  p[1] = uint8_t((unitStart ? 0x40 : 0) | ((pid >> 8) & 0x1F));
  p[2] = uint8_t(pid);
  // Each PID keeps its own counter, which wraps from 15 back to 0.
  const int cc = m_cc[pid]++ & 0x0F;
  int at = 4;
  // A short payload is padded with an adaptation field. For 100 bytes, the field length is 83 and
  // the payload starts at 5 + 83 = 88, filling the packet to 188. For 183 bytes, the field is just
  // its length byte, 0.
  if (length < 184) {
    p[3] = uint8_t(0x30 | cc);
    const int adaptation = 183 - length;
    p[4] = uint8_t(adaptation);
    if (adaptation > 0) p[5] = 0x00;
    at = 5 + adaptation;
  } else {
    p[3] = uint8_t(0x10 | cc);
  }
  if (length) memcpy(p + at, data, size_t(length));
  // The frame size adds a 4-byte zero prefix for 192 or a 16-byte zero suffix for 204.
  if (m_size == 192) m_out.insert(m_out.end(), 4, 0x00);
  m_out.insert(m_out.end(), p, p + 188);
  if (m_size == 204) m_out.insert(m_out.end(), 16, 0x00);
  ++m_count;
}

void TsBuilder::Section(int pid, std::vector<uint8_t> section) {
  const uint32_t crc = Crc32Mpeg(section.data(), section.size());
  for (int s = 24; s >= 0; s -= 8) section.push_back(uint8_t(crc >> s));
  // The zero pointer field makes the section start right after it; the whole section must fit in
  // one packet.
  section.insert(section.begin(), 0x00);  // pointer field
  Packet(pid, true, section.data(), int(section.size()));
}

void TsBuilder::Pat(const std::vector<std::pair<int, int>>& programs) {
  // The section length counts the bytes after the length field: 5 header bytes, 4 per program and
  // 4 of CRC. One program gives 13.
  const int length = 5 + 4 * int(programs.size()) + 4;
  std::vector<uint8_t> s = {0x00, uint8_t(0xB0 | (length >> 8)), uint8_t(length), 0x00, 0x01,
                            0xC1, 0x00, 0x00};
  for (const auto& p : programs) {
    s.push_back(uint8_t(p.first >> 8));
    s.push_back(uint8_t(p.first));
    s.push_back(uint8_t(0xE0 | (p.second >> 8)));
    s.push_back(uint8_t(p.second));
  }
  Section(0, s);
}

void TsBuilder::Pmt(int pid, int program, const std::vector<std::pair<int, int>>& streams) {
  // Here the count is 9 header bytes, 5 per stream and 4 of CRC. The PCR PID is the first
  // stream's, or the null PID 0x1FFF when there are no streams.
  const int length = 9 + 5 * int(streams.size()) + 4;
  const int pcr = streams.empty() ? 0x1FFF : streams[0].second;
  std::vector<uint8_t> s = {0x02, uint8_t(0xB0 | (length >> 8)), uint8_t(length),
                            uint8_t(program >> 8), uint8_t(program), 0xC1, 0x00, 0x00,
                            uint8_t(0xE0 | (pcr >> 8)), uint8_t(pcr), 0xF0, 0x00};
  for (const auto& e : streams) {
    s.push_back(uint8_t(e.first));
    s.push_back(uint8_t(0xE0 | (e.second >> 8)));
    s.push_back(uint8_t(e.second));
    s.push_back(0xF0);
    s.push_back(0x00);
  }
  Section(pid, s);
}

namespace {
// Packs a 33-bit stamp into 5 bytes as 3, 15 and 15 bits, each group followed by a marker bit of
// 1. The prefix is 2 for a PTS alone, 3 for a PTS with a DTS, and 1 for that DTS.
void PutStamp(std::vector<uint8_t>& out, unsigned prefix, int64_t t) {
  const uint64_t v = uint64_t(t);
  out.push_back(uint8_t(prefix << 4 | ((v >> 30) & 7) << 1 | 1));
  out.push_back(uint8_t(v >> 22));
  out.push_back(uint8_t(((v >> 15) & 0x7F) << 1 | 1));
  out.push_back(uint8_t(v >> 7));
  out.push_back(uint8_t((v & 0x7F) << 1 | 1));
}
}  // namespace

void TsBuilder::Pes(int pid, uint8_t streamId, int64_t pts, int64_t dts,
                    const std::vector<uint8_t>& payload, bool bounded) {
  std::vector<uint8_t> h = {0, 0, 1, streamId, 0, 0, 0x80, 0, 0};
  // A negative PTS writes no stamps; a DTS is written only together with a PTS.
  if (pts >= 0 && dts >= 0) {
    h[7] = 0xC0;
    PutStamp(h, 3, pts);
    PutStamp(h, 1, dts);
  } else if (pts >= 0) {
    h[7] = 0x80;
    PutStamp(h, 2, pts);
  }
  h[8] = uint8_t(h.size() - 9);
  // The PES length counts the bytes after the length field. With both stamps and 500 payload
  // bytes, it is 19 − 6 + 500 = 513. An unbounded or oversized packet keeps a length of 0.
  const size_t length = h.size() - 6 + payload.size();
  if (bounded && length <= 0xFFFF) {
    h[4] = uint8_t(length >> 8);
    h[5] = uint8_t(length);
  }
  h.insert(h.end(), payload.begin(), payload.end());
  // The 519 bytes of that example go out as 184, 184 and 151; only the first packet carries the
  // unit-start flag.
  for (size_t at = 0; at < h.size(); at += 184) {
    const int n = int(std::min<size_t>(184, h.size() - at));
    Packet(pid, at == 0, h.data() + at, n);
  }
}

std::vector<uint8_t> Reframe(const std::vector<uint8_t>& ts188, int packetSize) {
  std::vector<uint8_t> out;
  // Only whole 188-byte packets are copied; trailing bytes are dropped. Any size other than 192 or
  // 204 gives plain 188-byte packets.
  for (size_t at = 0; at + 188 <= ts188.size(); at += 188) {
    if (packetSize == 192) out.insert(out.end(), {0x12, 0x34, 0x56, 0x78});
    out.insert(out.end(), ts188.begin() + long(at), ts188.begin() + long(at + 188));
    if (packetSize == 204)
      for (int i = 0; i < 16; ++i) out.push_back(uint8_t(0x47 + i * 13));  // parity-like bytes
  }
  return out;
}

bool HaveEncoder(const std::string& name) {
  const std::string list = mvtest::RunAndCapture({"ffmpeg", "-hide_banner", "-encoders"});
  // The spaces around the name keep a longer encoder name that merely contains it from matching.
  return list.find(" " + name + " ") != std::string::npos;
}

namespace {
std::vector<std::string> SourceArgs(double seconds) {
  std::ostringstream d;
  d << seconds;
  // Two lavfi inputs of the same length: a 128×96 test pattern at 25 fps and a 440 Hz sine at 48
  // kHz.
  return {"ffmpeg", "-nostdin", "-y", "-loglevel", "error",
          "-f", "lavfi", "-i", "testsrc=size=128x96:rate=25:duration=" + d.str(),
          "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=" + d.str()};
}
}  // namespace

namespace {

// Fixtures are kept beside the test programs, named by what made them, so
// that the test cases (each its own process) encode each one once. A file
// is written under a temporary name and renamed into place.
std::string CacheDir() {
  char exe[4096] = {0};
  // Takes the directory of the running binary. If readlink fails, the fallback "." has no slash,
  // so the substring is "." and the directory becomes "./ts-fixtures". A mkdir that fails because
  // the directory exists is ignored.
  const ssize_t n = readlink("/proc/self/exe", exe, sizeof(exe) - 1);
  std::string dir = n > 0 ? std::string(exe, size_t(n)) : std::string(".");
  dir = dir.substr(0, dir.rfind('/')) + "/ts-fixtures";
  mkdir(dir.c_str(), 0755);
  return dir;
}

std::string Key(const std::vector<std::string>& parts, const std::string& name) {
  std::string joined;
  // The 0x1F separator keeps ("ab", "c") and ("a", "bc") from joining into the same key.
  for (const std::string& p : parts) joined += p + "\x1f";
  char hex[17];
  snprintf(hex, sizeof(hex), "%016zx", std::hash<std::string>()(joined));
  return std::string(hex) + "-" + name;
}

bool Exists(const std::string& path) {
  struct stat st;
  // An empty file counts as missing.
  return stat(path.c_str(), &st) == 0 && st.st_size > 0;
}

}  // namespace

std::vector<std::string> MakeMpeg2Ac3Files(
    const std::vector<std::pair<std::string, std::vector<std::string>>>& outputs,
    double seconds) {
  const std::string cache = CacheDir();
  const std::vector<std::string> source = SourceArgs(seconds);
  std::vector<std::string> args = source;
  std::vector<std::string> paths, temps;
  bool all = true;
  // Each output's options, followed by its temporary file name, go into one shared ffmpeg command,
  // so a single run encodes every file.
  for (const auto& out : outputs) {
    std::vector<std::string> options = {"-c:v", "mpeg2video", "-bf", "2", "-g", "12", "-b:v", "300k",
                                        "-c:a", "ac3", "-b:a", "96k"};
    options.insert(options.end(), out.second.begin(), out.second.end());
    options.push_back("-f");
    options.push_back("mpegts");
    std::vector<std::string> keyParts = source;
    keyParts.insert(keyParts.end(), options.begin(), options.end());
    paths.push_back(cache + "/" + Key(keyParts, out.first));
    // The PID in the temporary name keeps concurrent test processes from writing the same file.
    temps.push_back(paths.back() + ".part" + std::to_string(getpid()));
    all = all && Exists(paths.back());
    args.insert(args.end(), options.begin(), options.end());
    args.push_back(temps.back());
  }
  // If any output is missing, all of them are encoded again.
  if (all) return paths;
  // When ffmpeg fails, the result has one empty path per output.
  if (mvtest::RunProgram(args) != 0) return std::vector<std::string>(paths.size());
  for (size_t i = 0; i < paths.size(); ++i)
    if (rename(temps[i].c_str(), paths[i].c_str()) != 0) paths[i].clear();
  return paths;
}

std::string MakeMpeg2Ac3(const std::string& name, const std::vector<std::string>& extra,
                         double seconds) {
  return MakeMpeg2Ac3Files({{name, extra}}, seconds)[0];
}

std::string MakeH264Aac(const std::string& name) {
  const std::vector<std::string> options = {"-c:v", "libx264", "-preset", "ultrafast", "-bf", "2",
                                            "-c:a", "aac", "-f", "mpegts"};
  std::vector<std::string> args = SourceArgs(2);
  std::vector<std::string> keyParts = args;
  keyParts.insert(keyParts.end(), options.begin(), options.end());
  const std::string path = CacheDir() + "/" + Key(keyParts, name);
  if (Exists(path)) return path;
  const std::string temp = path + ".part" + std::to_string(getpid());
  args.insert(args.end(), options.begin(), options.end());
  args.push_back(temp);
  // Returns an empty path if encoding or the rename fails.
  if (mvtest::RunProgram(args) != 0 || rename(temp.c_str(), path.c_str()) != 0) return std::string();
  return path;
}

const FfStream* FfInfo::Of(const std::string& type) const {
  for (const FfStream& s : streams)
    if (s.type == type) return &s;
  return nullptr;
}

FfInfo Ffprobe(const std::string& path) {
  const std::string text = mvtest::RunAndCapture(
      {"ffprobe", "-v", "error", "-show_entries",
       "program=program_num,pmt_pid:stream=index,id,codec_type,duration:packet=stream_index,pts,dts",
       "-of", "compact", path});
  FfInfo info;
  std::map<int, std::vector<ProbePacket>> packets;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    std::map<std::string, std::string> kv;
    std::istringstream fields(line);
    std::string section, field;
    std::getline(fields, section, '|');
    while (std::getline(fields, field, '|')) {
      const size_t eq = field.find('=');
      if (eq != std::string::npos) kv[field.substr(0, eq)] = field.substr(eq + 1);
    }
    // Only the first program line is kept.
    if (section == "program" && info.programNumber < 0) {
      info.programNumber = atoi(kv["program_num"].c_str());
      info.pmtPid = atoi(kv["pmt_pid"].c_str());
    } else if (section == "stream" && kv.count("index")) {
      const int index = atoi(kv["index"].c_str());
      bool known = false;
      for (const FfStream& s : info.streams) known = known || s.index == index;
      if (known) continue;
      FfStream s;
      s.index = index;
      // Base 16 accepts ffprobe's 0x-prefixed IDs.
      s.id = unsigned(strtoul(kv["id"].c_str(), nullptr, 16));
      s.type = kv["codec_type"];
      s.duration = atof(kv["duration"].c_str());
      info.streams.push_back(s);
    } else if (section == "packet") {
      packets[atoi(kv["stream_index"].c_str())].push_back(
          {atoll(kv["pts"].c_str()), atoll(kv["dts"].c_str())});
    }
  }
  // ffprobe lists the packets before the streams.
  for (FfStream& s : info.streams) s.packets = packets[s.index];
  return info;
}

// Keeps the low 32 bits: 2^32 + 5 gives 5.
uint32_t Ticks32(int64_t ticks90k) { return uint32_t(uint64_t(ticks90k)); }

uint32_t BlockTicks(int64_t time100ns) {
  // Converts 100 ns to 90 kHz ticks, rounded, then keeps the low 32 bits: 10,000,000 gives 90000.
  return uint32_t(uint64_t(std::llround(double(time100ns) * 9.0 / 1000.0)));
}

}  // namespace tstest
