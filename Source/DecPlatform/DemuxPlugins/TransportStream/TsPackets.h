#pragma once
// Packet-level routines of the transport stream demuxer: packet size and
// first-packet offset, sync chains, payload ranges, PES headers reassembled
// across packets, and time-stamp searches over the file. `CalcFeild` is the
// system's own name, misspelt as it is.
#include <cstdint>

#include "DemuxInterface.h"
#include "PesHeader.h"
#include "ReaderView.h"

constexpr int kTsPacketSize = 188;  // the transport packet; M2TS and 204-byte packets carry more
constexpr uint8_t kTsSync = 0x47;
constexpr int kTsHeadSize = 4096;
constexpr unsigned kTsPidPrivate2 = 191;  // delivered as block type 1

inline unsigned TsPid(const uint8_t* packet) { return unsigned(packet[1] & 0x1F) << 8 | packet[2]; }
inline bool TsUnitStart(const uint8_t* packet) { return (packet[1] & 0x40) != 0; }
inline bool TsHasPayload(const uint8_t* packet) { return (packet[3] & 0x10) != 0; }

// The first offset whose sync bytes repeat every `step` bytes to the end of
// the data, with at least one further sync byte: its count of further sync
// bytes (0 when none qualifies), and the offset through `first`.
int analyze(const uint8_t* data, int count, int step, const uint8_t** first);

// Packet size (188, 192 or 204) and offset of the first packet, from a head
// of the file read at 0; false when no size has a chain of 10 sync bytes.
bool TsPacketSizeOf(const uint8_t* head, int count, int* packetSize, int* startOffset);

// Bytes of the adaptation field (with its length byte); 0 without one.
int CalcFeild(const uint8_t* packet);
int CalcFeild(const MEDIA_BLOCK* block);

// One PES header parser; a new one skips until a packet starts a PES packet.
struct PESContext {
  enum State : int32_t { kHeader = 0, kHeaderFill = 1, kPayload = 2, kSkip = 3 };
  int32_t state = kSkip;
  int32_t collected = 0;   // header bytes gathered
  int32_t total = 0;       // PES_packet_length + 6, 0 when unbounded
  int32_t headerSize = 0;  // 9 + PES_header_data_length
  uint8_t header[kPesMaxHeaderSize] = {};

  void Reset() { *this = PESContext(); }
};

// Feeds one packet's payload to the parser (null: a fresh one). Time stamps
// are 32-bit ticks, -1 when not found: a PTS goes to pts; a DTS to dts, and
// for audio a PTS without DTS too. Returns whether the PES payload was
// reached in this packet; then headerBytes and payloadBytes give its range.
bool mpegts_push_data(PESContext* context, int isVideo, const uint8_t* data, int length,
                      int unitStart, int64_t* pts, int64_t* dts, int* headerBytes,
                      int* payloadBytes);

// Payload range and time stamps (100 ns) of a block holding one packet. The
// range never leaves the 188-byte transport packet.
void ParseBlock(PESContext* context, MEDIA_BLOCK* block, int packetSize, int adaptationBytes);

// The llDTS of the first packet from packetIndex on (or back from it) of the
// PID (0: any) whose PES header gives one, with packetIndex moved to it; -1
// when none does within maxPackets.
int64_t find_block_dts(PESContext* context, const ReaderView& reader, int64_t& packetIndex,
                       int maxPackets, int packetSize, int startOffset, AV_STREAM_TYPE type,
                       unsigned pid, int backward);

// The file position of a sync byte in a synchronised stretch at or before
// position, or -1.
int64_t find_last_continuous_block(const ReaderView& reader, int startOffset, int64_t position,
                                   int packetSize);

// After a lost sync byte at position: the position of the next packet of a
// chain of at least 3 further sync bytes within 1024 bytes, or -1.
int64_t TsResync(const ReaderView& reader, int64_t position, int packetSize);
