// The transport stream probe. Its "forward = " line (and the table dumps of
// TsTableDump.cpp) are the system's own and go to standard output through
// FixedOutput.h; the stream-type table keeps the system's own names,
// misspellings included ("SO/IEC 11172 Audio", "auxillary").
#include "TsProbe.h"

#include <algorithm>
#include <cinttypes>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include <stdbool.h>
#include <stdint.h>
// clang-format off
#include <dvbpsi/dvbpsi.h>
#include <dvbpsi/psi.h>
#include <dvbpsi/descriptor.h>
#include <dvbpsi/pat.h>
#include <dvbpsi/pmt.h>
// clang-format on

#include "FindStream.h"
#include "FixedOutput.h"
#include "LogClient.h"
#include "PortTypes.h"
#include "PortUtils.h"
#include "TimeBase.h"
#include "TsPackets.h"
#include "TsTableDump.h"

namespace {

// An MPEG video header whose 18-bit rate has every bit set tells a variable
// rate, not 104857 kbit/s.
constexpr int32_t kMpegVariableBitRate = 0x3FFFF * 400;

// Clears the bitrate of MPEG-1 and MPEG-2 video streams whose parsed rate equals the all-ones
// marker, so that Run's per-program sum counts them as 0. Other video codecs and all audio streams
// keep the rate their parser gave.
void DropVariableRateMarkers(MEDIA_FILE_INFO* info) {
  for (int32_t p = 0; p < info->nProgramCount; ++p) {
    ProgramInfo& program = info->pPrograms[p];
    for (int32_t i = 0; i < program.nVideoCount; ++i) {
      StreamInfo& v = program.pVideoStreams[i];
      const bool mpeg = v.dwFourCC == FourCC("MP1V") || v.dwFourCC == FourCC("MP2V");
      if (mpeg && v.nBitrate == kMpegVariableBitRate) v.nBitrate = 0;
    }
  }
}


// Maps a program map stream_type to a fourcc, a kind and two display names. FindStreamType
// searches it in order, and AddStream turns only the rows whose kind is video or audio into
// streams; rows with kind 0 are listed but never added.
const TsStreamType kStreamTypes[] = {
    {0x00, FourCC("    "), 0, "", ""},
    {0x01, FourCC("MP1V"), AV_STREAM_TYPE_VIDEO, "MPEG-1 Video", "ISO/IEC 11172 Video"},
    {0x02, FourCC("MP2V"), AV_STREAM_TYPE_VIDEO, "MPEG-2 Video", "ISO/IEC 13818-2 Video"},
    {0x03, FourCC("MP1A"), AV_STREAM_TYPE_AUDIO, "MPEG-1 Audio", "SO/IEC 11172 Audio"},
    {0x04, FourCC("MP2A"), AV_STREAM_TYPE_AUDIO, "MPEG-2 Audio", "ISO/IEC 13818-3 Audio"},
    {0x05, FourCC("    "), 0, "ISO/IEC 13818-1 Private Section", "ISO/IEC 13818-1 Private Section"},
    {0x06, FourCC("    "), 0, "ISO/IEC 13818-1 Private PES data packets",
     "ISO/IEC 13818-1 Private PES data packets"},
    {0x07, FourCC("    "), 0, "ISO/IEC 13522 MHEG", "ISO/IEC 13522 MHEG"},
    {0x08, FourCC("    "), 0, "ISO/IEC 13818-1 Annex A DSM CC", "ISO/IEC 13818-1 Annex A DSM CC"},
    {0x09, FourCC("    "), 0, "H222.1", "H222.1"},
    {0x0A, FourCC("    "), 0, "ISO/IEC 13818-6 type A", "ISO/IEC 13818-6 type A"},
    {0x0B, FourCC("    "), 0, "ISO/IEC 13818-6 type B", "ISO/IEC 13818-6 type B"},
    {0x0C, FourCC("    "), 0, "ISO/IEC 13818-6 type C", "ISO/IEC 13818-6 type C"},
    {0x0D, FourCC("    "), 0, "ISO/IEC 13818-6 type D", "ISO/IEC 13818-6 type D"},
    {0x0E, FourCC("    "), 0, "ISO/IEC 13818-1 auxillary", "ISO/IEC 13818-1 auxillary"},
    {0x0F, FourCC("TAAC"), AV_STREAM_TYPE_AUDIO, "AAC Audio", "AAC Audio"},
    {0x10, FourCC("MP4V"), AV_STREAM_TYPE_VIDEO, "MPEG-4 Video", "MPEG-4 Video"},
    {0x1B, FourCC("T264"), AV_STREAM_TYPE_VIDEO, "H.264 Video", "H.264 Video"},
    {0x81, FourCC("AC3 "), AV_STREAM_TYPE_AUDIO, "AC3 Audio", "AC-3 Audio"},
    {0x8A, FourCC("DTS "), AV_STREAM_TYPE_AUDIO, "DTS Audio", "DTS Audio"},
    {0xEA, FourCC("TVC1"), AV_STREAM_TYPE_VIDEO, "VC1 Video", "Microsoft VC1 Video"},
    {0x100, FourCC("    "), 0, "Subtitle DVB", "Subtitle DVB"},
};

// Every probing pass is bounded, so that no pass reads the whole of a
// large recording.
constexpr int kAssociationPackets = 300000;
// The budget of packets MapPass reads while waiting for every program's map.
constexpr int kMapPackets = 300000;
// The budget of ParameterPass; it can end sooner once MediaInfoFinish reports every stream done.
constexpr int kParameterPackets = 32769;
// The budget of FirstStampPass, counted from the first packet.
constexpr int kFirstStampPackets = 300000;
// The number of single packets LastStampPass reads backwards from the last packet, resyncs
// included.
constexpr int kBackwardPackets = 10000;
// The size of each forward window. With kMaxForwardWindows, the tail search covers at most 10000 +
// 30 * 10000 = 310000 packets, which is 58,280,000 bytes at 188 bytes a packet.
constexpr int kWindowPackets = 10000;
constexpr int kMaxForwardWindows = 30;
// LastStampPass gives up on the tenth packet whose first byte is not the sync byte.
constexpr int kMaxBadSyncs = 9;
// Divides a difference in ticks to give the seconds that LastStampOf reports.
constexpr int kWrapTicks = 90000;
// GetAvgLength stops once the packet index passes this many packets beyond its first stamped
// packet.
constexpr int kAvgLengthPackets = 300000;

// Tells whether the codec parser of this fourcc needs a PARSE_CONTEXT kept from packet to packet.
// When it does, the function sets *video to say which parser, video or audio. For an unlisted
// fourcc it returns false and leaves *video untouched.
bool UsesParseContext(uint32_t fourcc, bool* video) {
  static const uint32_t kVideo[] = {FourCC("VC1 "), FourCC("TVC1"), FourCC("H264"), FourCC("T264")};
  static const uint32_t kAudio[] = {FourCC("TAAC"), FourCC("MP1A"), FourCC("MP2A")};
  for (uint32_t f : kVideo)
    if (f == fourcc) {
      if (video) *video = true;
      return true;
    }
  for (uint32_t f : kAudio)
    if (f == fourcc) {
      if (video) *video = false;
      return true;
    }
  return false;
}

// Reads packets in file order from a start position, finding the sync again
// when it is lost; at most maxPackets reads.
class PacketWalker {
 public:
  // A failed seek leaves m_ok false, so the first call to Next returns false.
  PacketWalker(const ReaderView& reader, int packetSize, int64_t start, int maxPackets)
      : m_reader(reader), m_size(packetSize), m_pos(start), m_left(maxPackets) {
    m_ok = m_reader.Seek(start);
  }

  // Each pass of the loop spends one unit of the budget, a packet that lost its sync included. The
  // buffer must hold m_size bytes.
  bool Next(uint8_t* packet) {
    while (m_ok && m_left > 0) {
      --m_left;
      // A short read ends this walker for good.
      if (!m_reader.ReadFull(packet, m_size)) return m_ok = false;
      if (packet[0] == kTsSync) {
        // m_pos stays at the start of the next packet, which is the position TsResync needs when a
        // sync byte is missing.
        m_pos += m_size;
        return true;
      }
      // The search starts at the bad packet's own position; on success the reader seeks to the new
      // chain and the loop reads from there.
      const int64_t at = TsResync(m_reader, m_pos, m_size);
      if (at < 0) {
        LogEx(L"[dmpTransportStream] sync lost at %lld, no packets follow", (long long)m_pos);
        return m_ok = false;
      }
      // Only the first loss is logged, so a badly damaged file does not fill the log.
      if (!m_lostLogged) {
        LogEx(L"[dmpTransportStream] sync lost at %lld, found again at %lld", (long long)m_pos,
              (long long)at);
        m_lostLogged = true;
      }
      m_pos = at;
      m_ok = m_reader.Seek(at);
    }
    return false;
  }

 private:
  const ReaderView& m_reader;
  int m_size;
  int64_t m_pos;
  int m_left;
  // Becomes false after a failed seek or read or an unrecoverable sync loss; from then on Next
  // always returns false.
  bool m_ok;
  bool m_lostLogged = false;
};

// A libdvbpsi handle with one table decoder attached; detached and deleted
// on every exit.
class PsiDecoder {
 public:
  // Chooses which detach call the destructor makes.
  enum Kind { kPat, kPmt };
  // When dvbpsi_new fails, m_handle stays null, both attach calls report false and Push drops
  // every packet. Quiet discards all library messages.
  explicit PsiDecoder(Kind kind) : m_kind(kind) { m_handle = dvbpsi_new(Quiet, DVBPSI_MSG_NONE); }
  ~PsiDecoder() {
    if (!m_handle) return;
    // A detach is made only after a successful attach, matching the decoder that was actually
    // attached.
    if (m_attached) {
      if (m_kind == kPat)
        dvbpsi_pat_detach(m_handle);
      else
        dvbpsi_pmt_detach(m_handle);
    }
    dvbpsi_delete(m_handle);
  }
  // A copy would delete the same handle twice.
  PsiDecoder(const PsiDecoder&) = delete;
  PsiDecoder& operator=(const PsiDecoder&) = delete;

  static void Quiet(dvbpsi_t*, const dvbpsi_msg_level_t, const char*) {}

  bool AttachPat(dvbpsi_pat_callback callback, void* data) {
    // The result is kept so that Push and the destructor know whether a table decoder exists.
    m_attached = m_handle && dvbpsi_pat_attach(m_handle, callback, data);
    return m_attached;
  }
  bool AttachPmt(uint16_t program, dvbpsi_pmt_callback callback, void* data) {
    m_attached = m_handle && dvbpsi_pmt_attach(m_handle, program, callback, data);
    return m_attached;
  }
  void Push(uint8_t* packet) {
    if (m_attached) dvbpsi_packet_push(m_handle, packet);
  }

 private:
  Kind m_kind;
  dvbpsi_t* m_handle = nullptr;
  bool m_attached = false;
};

// Shared through the callback data pointer by every map decoder of one MapPass. The received set
// keeps a program's streams from being added twice.
struct MapState {
  MEDIA_FILE_INFO* info;
  std::set<uint32_t> received;  // programs whose map was read
};

// libdvbpsi calls this with the MEDIA_FILE_INFO as data and hands over the table, which must be
// deleted here. Program number 0 is skipped: in MPEG-2 systems it names the network information
// PID, not a program.
void ReceivePAT(void* data, dvbpsi_pat_t* table) {
  MEDIA_FILE_INFO* info = static_cast<MEDIA_FILE_INFO*>(data);
  if (!table) return;
  // Dumped before any check, so every table the decoder completes is printed, repeats included.
  DumpPat(table);
  // Only the first table counts; a later one would list the programs again.
  if (info && info->nProgramCount == 0) {
    for (dvbpsi_pat_program_t* p = table->p_first_program; p; p = p->p_next)
      if (p->i_number != 0) AVInfoAddProgram(info, p->i_number, p->i_pid);
  }
  dvbpsi_pat_delete(table);
}

// Finds the program whose number matches the table. A table for a program the association table
// did not list is dumped and deleted without adding anything.
void ReceivePMT(void* data, dvbpsi_pmt_t* table) {
  MapState* state = static_cast<MapState*>(data);
  if (!table) return;
  DumpPmt(table);
  MEDIA_FILE_INFO* info = state ? state->info : nullptr;
  ProgramInfo* program = nullptr;
  for (int32_t i = 0; info && i < info->nProgramCount; ++i)
    if (info->pPrograms[i].dwProgramNumber == table->i_program_number) {
      program = &info->pPrograms[i];
      break;
    }
  // A repeated or new version of a map already read would list its streams twice.
  if (program && state->received.insert(program->dwProgramNumber).second) {
    // AddStream ignores stream types missing from kStreamTypes or without a video or audio kind,
    // so a program can end up with fewer streams than its map lists.
    for (dvbpsi_pmt_es_t* es = table->p_first_es; es; es = es->p_next)
      AddStream(program, es->i_type, es->i_pid);
  }
  dvbpsi_pmt_delete(table);
}

// With no programs this is true. MapPass stops as soon as each program has at least one video or
// audio stream.
bool EveryProgramHasStreams(const MEDIA_FILE_INFO* info) {
  for (int32_t i = 0; i < info->nProgramCount; ++i)
    if (info->pPrograms[i].nVideoCount + info->pPrograms[i].nAudioCount == 0) return false;
  return true;
}

// Run stops the probe when this is false.
bool AnyStream(const MEDIA_FILE_INFO* info) {
  for (int32_t i = 0; i < info->nProgramCount; ++i)
    if (info->pPrograms[i].nVideoCount + info->pPrograms[i].nAudioCount > 0) return true;
  return false;
}

// The time stamp of a packet's PES header, taken as for audio (its DTS, else
// its PTS), in 32-bit ticks; -1 when the packet starts no PES header.
int64_t PacketStamp(const uint8_t* packet) {
  // The adaptation size counts its length byte, so the payload starts at 4 + adaptation. For
  // example, 8 adaptation bytes put the payload at offset 12, leaving 176 bytes.
  const int adaptation = CalcFeild(packet);
  const int start = 4 + adaptation;
  // An adaptation field that fills the whole packet leaves no payload to search.
  if (start >= kTsPacketSize) return -1;
  int64_t pts = -1, dts = -1;
  int headerBytes = 0, payloadBytes = 0;
  // A null context makes a fresh parser whose state is not kept between calls, so only a packet
  // that holds a complete PES header yields a stamp. Passing isVideo 0 makes dts fall back to the
  // PTS.
  mpegts_push_data(nullptr, 0, packet + start, kTsPacketSize - start, TsUnitStart(packet), &pts,
                   &dts, &headerBytes, &payloadBytes);
  return dts;
}

// Per-stream state shared by both stamp passes. first is in ticks; duration, in seconds, is valid
// only once haveLast is set.
struct StreamScan {
  StreamInfo* stream;
  bool video;
  int64_t first = -1;  // ticks
  bool haveLast = false;
  double duration = 0;
};

// Owns m_info until Run hands it out, so every early return in Run releases it through the
// destructor.
class Probe {
 public:
  Probe(const STREAM_READER* reader, const CodecParsers& parsers)
      : m_reader(reader), m_parsers(parsers) {}
  ~Probe() {
    if (m_info) AVInfoRelease(m_info);
  }

  MEDIA_FILE_INFO* Run(int* packetSize, int* startOffset);

 private:
  bool FindPacketSize();
  bool AssociationPass();
  void MapPass();
  void ParameterPass();
  int ParseDetails(StreamInfo* s, MEDIA_BLOCK* block, PARSE_CONTEXT* context, bool video);
  void ReleaseParseContexts();
  void FirstStampPass();
  void LastStampPass(double estimate);
  void LastStampOf(const uint8_t* packet, double limit, double estimate);
  bool AllHaveLast() const;
  void Finish();

  ReaderView m_reader;
  CodecParsers m_parsers;
  MEDIA_FILE_INFO* m_info = nullptr;
  // Packet size, and the absolute file offset of the first packet, both set by FindPacketSize.
  int m_size = 0;
  int m_offset = 0;
  // The file length, read once in Run and used by LastStampPass to find the last packet.
  int64_t m_length = 0;
  std::vector<StreamScan> m_scans;
  // A parser context kept per PID across packets. The fourcc and kind are remembered so that
  // ReleaseParseContexts calls the same parser again.
  struct ParseEntry {
    PARSE_CONTEXT context;
    uint32_t fourcc;
    bool video;
  };
  // std::map keeps element addresses stable, so the context pointer taken in ParameterPass stays
  // valid while other PIDs are inserted.
  std::map<unsigned, ParseEntry> m_parse;
};

// Tries 4096-byte windows at 0, 4096, 8192 and so on, up to 16 of them, and keeps the first in
// which TsPacketSizeOf finds a chain. The offset is made absolute: offset 100 found in window 2
// gives m_offset 8292.
bool Probe::FindPacketSize() {
  // A chain broken once near the head would leave too few sync bytes in the
  // first 4096; the windows after it are tried before giving up.
  constexpr int kHeadWindows = 16;
  uint8_t head[kTsHeadSize];
  for (int w = 0; w < kHeadWindows; ++w) {
    const int64_t at = int64_t(w) * kTsHeadSize;
    if (!m_reader.Seek(at)) return false;
    const int n = m_reader.Read(head, kTsHeadSize);
    if (n <= 0) return false;
    int offset = 0;
    if (TsPacketSizeOf(head, n, &m_size, &offset)) {
      m_offset = int(at + offset);
      return true;
    }
    // A short read means the end of the file was reached, so no later window exists.
    if (n < kTsHeadSize) return false;
  }
  return false;
}

// Pushes only PID 0 packets, starting at the first packet, until ReceivePAT adds a program or the
// budget runs out. It fails when the decoder cannot be attached.
bool Probe::AssociationPass() {
  PsiDecoder decoder(PsiDecoder::kPat);
  if (!decoder.AttachPat(ReceivePAT, m_info)) return false;
  PacketWalker walker(m_reader, m_size, m_offset, kAssociationPackets);
  // 1024 bytes hold any of the packet sizes TsPacketSizeOf can report.
  uint8_t packet[1024];
  while (m_info->nProgramCount == 0 && walker.Next(packet))
    if (TsPid(packet) == 0) decoder.Push(packet);
  return m_info->nProgramCount > 0;
}

void Probe::MapPass() {
  // The decoders hold &state, and being declared after it they are destroyed before it.
  MapState state{m_info, {}};
  std::vector<std::unique_ptr<PsiDecoder>> decoders;
  // decoders[i] belongs to pPrograms[i]; the push loop below relies on this matching order. An
  // attach that fails leaves that decoder inert.
  for (int32_t i = 0; i < m_info->nProgramCount; ++i) {
    decoders.push_back(std::make_unique<PsiDecoder>(PsiDecoder::kPmt));
    decoders.back()->AttachPmt(uint16_t(m_info->pPrograms[i].dwProgramNumber), ReceivePMT, &state);
  }
  PacketWalker walker(m_reader, m_size, m_offset, kMapPackets);
  uint8_t packet[1024];
  // Programs whose map never arrives within the budget keep zero streams.
  while (!EveryProgramHasStreams(m_info) && walker.Next(packet)) {
    const unsigned pid = TsPid(packet);
    // Programs sharing one map PID: the first of them gets the table.
    for (int32_t i = 0; i < m_info->nProgramCount; ++i)
      if (m_info->pPrograms[i].dwProgramID == pid) {
        decoders[size_t(i)]->Push(packet);
        break;
      }
  }
}

// For each packet, finds the stream with the packet's PID in every program and skips streams that
// are already complete or have a non-zero nParseState. ParseBlock, using a PESContext kept per
// PID, trims the block to the PES payload, which then goes to the codec parser. The pass ends when
// MediaInfoFinish returns 1 or the budget runs out.
void Probe::ParameterPass() {
  // A PESContext is created on first use in kSkip state, so parsing for a PID begins at its next
  // packet that starts a PES packet.
  std::map<unsigned, PESContext> pes;
  PacketWalker walker(m_reader, m_size, m_offset, kParameterPackets);
  uint8_t packet[1024];
  while (walker.Next(packet)) {
    const unsigned pid = TsPid(packet);
    MEDIA_BLOCK block = {};
    block.pBuffer = packet;
    // The block first spans the whole packet; ParseBlock narrows it to the payload.
    block.nDataEnd = m_size;
    block.dwStreamID = pid;
    for (int32_t p = 0; p < m_info->nProgramCount; ++p) {
      ProgramInfo& program = m_info->pPrograms[p];
      for (int kind = 0; kind < 2; ++kind) {
        const bool video = kind == 0;
        StreamInfo* streams = video ? program.pVideoStreams : program.pAudioStreams;
        const int32_t count = video ? program.nVideoCount : program.nAudioCount;
        StreamInfo* s = nullptr;
        for (int32_t i = 0; i < count && !s; ++i)
          if (streams[i].dwStreamID == pid) s = &streams[i];
        if (!s) continue;
        block.nType = video ? AV_STREAM_TYPE_VIDEO : AV_STREAM_TYPE_AUDIO;
        const bool complete =
            video ? (s->videoInfo.nWidth && s->videoInfo.nHeight && s->videoInfo.dFrameRate != 0)
                  : (s->audioInfo.nSampleRate && s->audioInfo.nChannels &&
                     s->audioInfo.nBitsPerSample);
        if (s->nParseState != 0 || complete) continue;
        ParseBlock(&pes[pid], &block, m_size, CalcFeild(packet));
        if (block.nDataEnd <= block.nDataOffset) continue;  // nothing to parse in this packet
        PARSE_CONTEXT* context = nullptr;
        bool contextVideo = false;
        // Codecs not listed in UsesParseContext get a null context, and each packet is parsed on
        // its own.
        if (UsesParseContext(s->dwFourCC, &contextVideo)) {
          auto it = m_parse.find(pid);
          if (it == m_parse.end())
            it = m_parse.emplace(pid, ParseEntry{PARSE_CONTEXT{0, 0, nullptr}, s->dwFourCC,
                                                 contextVideo})
                     .first;
          // Every call marks the context as mid-stream before it is parsed.
          it->second.context.nState = PARSE_STATE_BLOCK;
          context = &it->second.context;
        }
        const int result = ParseDetails(s, &block, context, video);
        // Marks the stream as failed, so later packets skip it and MediaInfoFinish counts it as
        // done. A missing parser also returns -1.
        if (result == -1) s->nParseState = -1;
      }
    }
    if (MediaInfoFinish(m_info) == 1) break;
  }
}

// Sends the block to the video or audio parser, which may fill the stream's format fields and
// nBitrate. It returns -1 when that parser is absent.
int Probe::ParseDetails(StreamInfo* s, MEDIA_BLOCK* block, PARSE_CONTEXT* context, bool video) {
  if (video)
    return m_parsers.ParseVideo ? m_parsers.ParseVideo(s->dwFourCC, block, context, &s->videoInfo,
                                                       &s->nBitrate, nullptr)
                                : -1;
  return m_parsers.ParseAudio ? m_parsers.ParseAudio(s->dwFourCC, block, context, &s->audioInfo,
                                                     &s->nBitrate, nullptr)
                              : -1;
}

// Makes a last call for each kept context, with PARSE_STATE_LAST and a null block, so the parser
// can finish with it, then empties the map. Run calls this straight after ParameterPass.
void Probe::ReleaseParseContexts() {
  for (auto& entry : m_parse) {
    ParseEntry& e = entry.second;
    e.context.nState = PARSE_STATE_LAST;
    if (e.video && m_parsers.ParseVideo)
      m_parsers.ParseVideo(e.fourcc, nullptr, &e.context, nullptr, nullptr, nullptr);
    else if (!e.video && m_parsers.ParseAudio)
      m_parsers.ParseAudio(e.fourcc, nullptr, &e.context, nullptr, nullptr, nullptr);
  }
  m_parse.clear();
}

// Records each stream's first PES stamp, scanning from the first packet until every stream has one
// or the budget ends. llStartTime is set only while it is still -1, the value AddStream gives;
// 90000 ticks become 10,000,000 in 100 ns units.
void Probe::FirstStampPass() {
  auto allHaveFirst = [this] {
    for (const StreamScan& s : m_scans)
      if (s.first < 0) return false;
    return true;
  };
  PacketWalker walker(m_reader, m_size, m_offset, kFirstStampPackets);
  uint8_t packet[1024];
  while (!allHaveFirst() && walker.Next(packet)) {
    const unsigned pid = TsPid(packet);
    // -2 makes PacketStamp run at most once per packet, even when several streams share the PID.
    int64_t t = -2;  // not parsed yet
    for (StreamScan& s : m_scans) {
      if (s.stream->dwStreamID != pid || s.first >= 0) continue;
      if (t == -2) t = PacketStamp(packet);
      // A packet without a stamp can serve none of the streams of its PID.
      if (t < 0) break;
      s.first = t;
      if (s.stream->llStartTime == -1) s.stream->llStartTime = ClockTo100ns(t, 90000);
    }
  }
}

bool Probe::AllHaveLast() const {
  for (const StreamScan& s : m_scans)
    if (!s.haveLast) return false;
  return true;
}

// Gives each stream of the packet's PID that has a first stamp but no last one a duration in
// seconds. Read from the end backwards, the first stamp found is the latest, and haveLast then
// shuts out earlier packets. For example, first 4294000000 and t 500000 wrap to 1467296 ticks, or
// 16.30 s.
void Probe::LastStampOf(const uint8_t* packet, double limit, double estimate) {
  const unsigned pid = TsPid(packet);
  int64_t t = -2;
  for (StreamScan& s : m_scans) {
    if (s.stream->dwStreamID != pid || s.first < 0 || s.haveLast) continue;
    if (t == -2) t = PacketStamp(packet);
    if (t < 0) return;
    // Modulo 2^32 ticks, so that one wrap of the tick counter is absorbed.
    double d = double(uint32_t(uint64_t(t) - uint64_t(s.first))) / kWrapTicks;
    // A limit of 0 turns the check off. Otherwise, with an estimate of 600 s the limit is 3000, so
    // a stamp giving 40000 s is replaced by 600.
    if (limit > 0 && d > limit) {
      LogEx(s.video ? L"***time stamp len:%.02f sec, modified stamp:%.02f sec"
                    : L"***time stamp length:%.02f sec, modified time:%.02f sec",
            d, estimate);
      d = estimate;
    }
    s.haveLast = true;
    s.duration = d;
  }
}

// Finds each stream's last stamp, first from single packets read backwards from the end, then from
// forward windows before them. For example, a length of 1,000,000 with offset 0 and 188-byte
// packets gives 5319 packets, the last one at 999,784.
void Probe::LastStampPass(double estimate) {
  const int64_t packets = (m_length - m_offset) / m_size;
  if (packets < 1 || m_scans.empty()) return;
  const int64_t last = m_offset + (packets - 1) * m_size;
  // Without an estimate there is nothing to hold the durations against.
  const double limit = estimate > 0 ? 5 * estimate : 0;
  uint8_t packet[1024];
  int bad = 0;
  int pid0 = 0;

  // The last packets, last one first.
  int64_t r = last;
  int64_t lowest = last;  // the earliest position read so far
  for (int i = 0; i < kBackwardPackets && r >= m_offset; ++i) {
    lowest = r;
    // A failed read skips that packet and steps back one packet.
    if (m_reader.ReadAt(r, packet, m_size)) {
      if (packet[0] != kTsSync) {
        if (++bad > kMaxBadSyncs) return;
        Log(L"[dmpTransportStream] Error Block '0x47 != buf[0]'");
        // The search jumps back to a synchronised stretch. continue skips the step back, so the
        // packet at the new position is read next; a result of -1 ends the pass.
        r = find_last_continuous_block(m_reader, m_offset, r, m_size);
        if (r < m_offset) return;
        continue;
      }
      // PID 0 packets counted here are not reset before window 1, so they count toward that
      // window's cap of 99.
      if (TsPid(packet) == 0)
        ++pid0;
      else
        LastStampOf(packet, limit, estimate);
      if (AllHaveLast()) return;
    }
    r -= m_size;
  }

  // Then windows of packets before them, each read in file order, back to
  // the first packet at most.
  r = lowest;
  // Each window covers the up to 10000 packets that end where the previous reading began. Near the
  // start it shrinks: with r 2500 packets past m_offset, count is 2500 and start is m_offset.
  for (int w = 1; w <= kMaxForwardWindows && r > m_offset; ++w) {
    int64_t count = kWindowPackets;
    int64_t start = r - count * m_size;
    if (start < m_offset) {
      count = (r - m_offset) / m_size;
      start = r - count * m_size;
    }
    if (count <= 0) break;
    if (w > 1) pid0 = 0;
    PacketWalker walker(m_reader, m_size, start, int(count));
    while (walker.Next(packet)) {
      if (TsPid(packet) == 0) {
        // More than 99 PID 0 packets end the current window early.
        if (++pid0 > 99) break;
        continue;
      }
      LastStampOf(packet, limit, estimate);
    }
    // The byte figure assumes full windows: at window 3 with 188-byte packets it prints 5,640,000.
    PrintFixedOut("forward = %d %lld bytes\r\n", w, (long long)w * kWindowPackets * m_size);
    if (AllHaveLast()) return;
    // The next window ends where this one began.
    r = start;
  }
}

// Copies each stream's duration into its StreamInfo. A program's duration is the largest of its
// streams' durations, and the file's is the largest of its programs'. Start offsets are measured
// from the earliest start in the program: starts of 10,000,000 and 10,400,000 give 0 and 400,000,
// and a stream without a start gets 0. dwAudioID is the PID of the first audio stream, or 0 when
// there is none.
void Probe::Finish() {
  for (StreamScan& s : m_scans) {
    // A stream whose last time stamp was not found reports no duration.
    s.stream->dDuration = s.haveLast ? s.duration : 0;
    if (s.haveLast) {
      if (s.video)
        s.stream->videoInfo.dDuration = s.duration;
      else
        s.stream->audioInfo.dDuration = s.duration;
    }
  }
  m_info->dDuration = 0;
  for (int32_t p = 0; p < m_info->nProgramCount; ++p) {
    ProgramInfo& program = m_info->pPrograms[p];
    double duration = 0;
    int64_t earliest = -1;
    for (int kind = 0; kind < 2; ++kind) {
      StreamInfo* streams = kind == 0 ? program.pVideoStreams : program.pAudioStreams;
      const int32_t count = kind == 0 ? program.nVideoCount : program.nAudioCount;
      for (int32_t i = 0; i < count; ++i) {
        duration = std::max(duration, streams[i].dDuration);
        // A stream without a start time does not move the others.
        if (streams[i].llStartTime != -1 && (earliest == -1 || streams[i].llStartTime < earliest))
          earliest = streams[i].llStartTime;
      }
    }
    program.dDuration = duration;
    m_info->dDuration = std::max(m_info->dDuration, duration);
    for (int kind = 0; kind < 2; ++kind) {
      StreamInfo* streams = kind == 0 ? program.pVideoStreams : program.pAudioStreams;
      const int32_t count = kind == 0 ? program.nVideoCount : program.nAudioCount;
      for (int32_t i = 0; i < count; ++i)
        streams[i].llStartOffset =
            streams[i].llStartTime != -1 ? streams[i].llStartTime - earliest : 0;
    }
    program.dwAudioID = program.nAudioCount > 0 ? program.pAudioStreams[0].dwStreamID : 0;
  }
}

// The order of steps matters. The packet size comes first, the association table lists programs
// for the maps, the maps give the streams for parsing, the contexts are released before the
// estimate, and m_scans is built last because it holds pointers into the final stream arrays.
// Every failure returns null.
MEDIA_FILE_INFO* Probe::Run(int* packetSize, int* startOffset) {
  if (!m_reader.Usable()) return nullptr;
  m_info = AVInfoCreate();
  if (!m_info) return nullptr;
  ReadAheadPause pause(m_reader);
  m_length = m_reader.Length();

  if (!FindPacketSize()) return nullptr;  // not a transport stream: nothing to log
  if (!AssociationPass()) {
    LogEx(L"[dmpTransportStream] no program association table in %d-byte packets", m_size);
    return nullptr;
  }
  m_info->dwFourCC = FourCC("TS  ");
  MapPass();
  if (!AnyStream(m_info)) {
    Log(L"[dmpTransportStream] no program map lists a known stream");
    return nullptr;
  }
  ParameterPass();
  ReleaseParseContexts();
  // Estimates the file duration from about one second of video DTS at the head of the file; 0 when
  // that cannot be measured, which turns the duration limit off.
  const double estimate = GetAvgLength(m_reader, m_info, m_size, m_offset, 1.0, nullptr);
  DropVariableRateMarkers(m_info);

  m_info->nBitrate = 0;
  for (int32_t p = 0; p < m_info->nProgramCount; ++p) {
    ProgramInfo& program = m_info->pPrograms[p];
    int64_t sum = 0;
    for (int32_t i = 0; i < program.nVideoCount; ++i) sum += program.pVideoStreams[i].nBitrate;
    for (int32_t i = 0; i < program.nAudioCount; ++i) sum += program.pAudioStreams[i].nBitrate;
    // The sum is taken in 64 bits and capped at INT32_MAX.
    program.nBitrate = int32_t(std::min<int64_t>(sum, INT32_MAX));
    m_info->nBitrate = std::max(m_info->nBitrate, program.nBitrate);
  }
  UTF8toW("Transport Stream", -1, m_info->szFormatName, 64, 0);

  // The stream arrays do not change any more: the scan keeps pointers.
  for (int32_t p = 0; p < m_info->nProgramCount; ++p) {
    ProgramInfo& program = m_info->pPrograms[p];
    for (int32_t i = 0; i < program.nVideoCount; ++i)
      m_scans.push_back(StreamScan{&program.pVideoStreams[i], true});
    for (int32_t i = 0; i < program.nAudioCount; ++i)
      m_scans.push_back(StreamScan{&program.pAudioStreams[i], false});
  }
  FirstStampPass();
  LastStampPass(estimate);
  Finish();

  // Leaves the reader at the first packet for the caller.
  m_reader.Seek(m_offset);
  if (packetSize) *packetSize = m_size;
  if (startOffset) *startOffset = m_offset;
  // Ownership passes to the caller; clearing m_info keeps the destructor from releasing it.
  MEDIA_FILE_INFO* result = m_info;
  m_info = nullptr;
  return result;
}

}  // namespace

// Returns the first row with a matching stream_type, or null when none matches.
const TsStreamType* FindStreamType(int streamType) {
  for (const TsStreamType& row : kStreamTypes)
    if (row.streamType == streamType) return &row;
  return nullptr;
}

// Ignores a null program, unknown stream types and rows that are neither video nor audio. The
// names are converted to wide characters within szCodecName's capacity. llStartTime -1 marks an
// unknown start, which FirstStampPass and Finish rely on.
void AddStream(ProgramInfo* program, int streamType, int pid) {
  const TsStreamType* row = FindStreamType(streamType);
  if (!program || !row || (row->kind != AV_STREAM_TYPE_VIDEO && row->kind != AV_STREAM_TYPE_AUDIO))
    return;
  StreamInfo* s = AVInfoAddStream(program, row->kind, uint32_t(pid), row->fourcc);
  if (!s) return;
  const int chars = int(sizeof(s->szCodecName) / sizeof(s->szCodecName[0]));
  UTF8toW(row->name, -1, s->szCodecName, chars, 0);
  UTF8toW(row->description, -1, s->szCodecDesc, chars, 0);
  s->llStartTime = -1;
}

// Returns 1 once every program has a stream, every video stream has a frame rate and every audio
// stream has a bitrate, a non-zero nParseState counting as done. A null info gives 0, and no
// programs gives 1.
int MediaInfoFinish(const MEDIA_FILE_INFO* info) {
  if (!info) return 0;
  for (int32_t p = 0; p < info->nProgramCount; ++p) {
    const ProgramInfo& program = info->pPrograms[p];
    if (program.nVideoCount == 0 && program.nAudioCount == 0) return 0;
    for (int32_t i = 0; i < program.nVideoCount; ++i)
      if (program.pVideoStreams[i].videoInfo.dFrameRate == 0 &&
          program.pVideoStreams[i].nParseState == 0)
        return 0;
    for (int32_t i = 0; i < program.nAudioCount; ++i)
      if (program.pAudioStreams[i].nBitrate == 0 && program.pAudioStreams[i].nParseState == 0)
        return 0;
  }
  return 1;
}

// Measures bytes per second over about `seconds` of DTS from the first video PID (0, meaning any
// PID, when there is none) and divides the file's length from startOffset by it. For example, 5000
// packets of 188 bytes over 1.0 s give 940,000 bytes/s, so 94,000,000 bytes give 100 s.
double GetAvgLength(const ReaderView& reader, const MEDIA_FILE_INFO* info, int packetSize,
                    int startOffset, double seconds, int* /*unused*/) {
  if (!info || packetSize <= 0) return 0;
  const int64_t position = reader.Pos();
  unsigned pid = 0;
  if (info->nProgramCount > 0 && info->pPrograms[0].nVideoCount > 0)
    pid = info->pPrograms[0].pVideoStreams[0].dwStreamID;

  int64_t index = -1, firstIndex = -1, endIndex = -1;
  int64_t first = -1, last = -1;
  const int64_t span = int64_t(seconds * kUnitsPerSecond);
  while (last - first < span) {
    // The index starts at -1, so the search begins at packet 0. find_block_dts moves index to the
    // packet it found, so each search starts after the last stamp.
    ++index;
    if (firstIndex >= 0 && index - firstIndex > kAvgLengthPackets) break;
    const int64_t t = find_block_dts(nullptr, reader, index, 10000, packetSize, startOffset,
                                     AV_STREAM_TYPE_VIDEO, pid, 0);
    if (t == -1) break;
    if (first == -1) {
      first = t;
      firstIndex = index;
    }
    endIndex = index;
    // Stops on a stamp that goes backward or jumps more than 30000000 units past the previous one.
    if (last != -1 && (t < last || t > last + 30000000)) break;
    last = t;
  }
  // find_block_dts moves the reader, so the caller's position is restored.
  if (position >= 0) reader.Seek(position);

  // No stamp, or a single one, yields no estimate.
  if (first == -1 || last == first) return 0;
  const double spanned = double(last - first) / kUnitsPerSecond;
  if (spanned <= 0) return 0;
  const int64_t bitrate = int64_t(double(endIndex - firstIndex) * packetSize * 8 / spanned);
  const int64_t bytesPerSecond = bitrate / 8;
  if (bytesPerSecond <= 0) return 0;
  return double(reader.Length() - startOffset) / double(bytesPerSecond);
}

// The Probe lives only for this call; the returned info belongs to the caller.
MEDIA_FILE_INFO* TSGetFileInfo(const STREAM_READER* reader, const CodecParsers& parsers,
                               int* packetSize, int* startOffset) {
  Probe probe(reader, parsers);
  return probe.Run(packetSize, startOffset);
}

// Checks the reader first, then probes and discards the packet size and offset.
MEDIA_FILE_INFO* TSGetFileInfo(const STREAM_READER* reader, const CodecParsers& parsers) {
  if (!ReaderView(reader).Usable()) return nullptr;
  int size = 0, offset = 0;
  return TSGetFileInfo(reader, parsers, &size, &offset);
}
