/*
 * Low-level transport stream helpers. analyze finds chains of sync bytes at a fixed stride, and
 * TsPacketSizeOf, find_last_continuous_block and TsResync build on it to pick a packet size or
 * locate packets. ParseBlock passes a packet's payload through mpegts_push_data, a per-PID state
 * machine in PESContext that gathers the PES header across packets and reports where payload
 * begins. find_block_dts moves a reader forward or backward packet by packet until ParseBlock
 * yields a decode time for the wanted PID.
 */
#include "TsPackets.h"

#include <algorithm>
#include <cstring>

namespace {

// Private stream 1, the audio and video range 0xC0 to 0xEF, and extended stream id 0xFD.
bool AcceptedStreamId(uint8_t id) { return id == 0xBD || (id >= 0xC0 && id <= 0xEF) || id == 0xFD; }

}  // namespace

// Returns the number of further sync bytes for the first sync at i from which every step-th byte
// to the end of the buffer is also a sync. A single miss rejects that start, and at least one
// further sync is needed. For example, 400 bytes with syncs at 0, 188 and 376 and step 188 give 2.
int analyze(const uint8_t* data, int count, int step, const uint8_t** first) {
  if (!data || count <= 0 || step <= 0) return 0;
  for (int i = 0; i < count; ++i) {
    if (data[i] != kTsSync) continue;
    int further = 0;
    bool broken = false;
    for (int j = i + step; j < count; j += step) {
      if (data[j] != kTsSync) {
        broken = true;
        break;
      }
      ++further;
    }
    if (!broken && further > 0) {
      if (first) *first = data + i;
      return further;
    }
  }
  return 0;
}

// Needs more than 9 further syncs. A larger size wins only with a chain strictly longer than those
// of the smaller sizes, so ties go to the smaller size. Chains of 5, 12 and 0 choose 192.
bool TsPacketSizeOf(const uint8_t* head, int count, int* packetSize, int* startOffset) {
  static const int kSizes[3] = {188, 192, 204};
  int chains[3] = {0, 0, 0};
  int offsets[3] = {0, 0, 0};
  for (int k = 0; k < 3; ++k) {
    const uint8_t* first = nullptr;
    chains[k] = analyze(head, count, kSizes[k], &first);
    if (chains[k] > 0) offsets[k] = int(first - head);
  }
  int chosen = -1;
  if (chains[0] > 9) chosen = 0;
  if (chains[1] > 9 && chains[0] < chains[1]) chosen = 1;
  if (chains[2] > 9 && chains[0] < chains[2] && chains[1] < chains[2]) chosen = 2;
  if (chosen < 0) return false;
  if (packetSize) *packetSize = kSizes[chosen];
  if (startOffset) *startOffset = offsets[chosen];
  return true;
}

// With the adaptation flag (0x20 in byte 3), returns the length byte at offset 4 plus the byte
// itself. Without it, returns 0.
int CalcFeild(const uint8_t* packet) {
  if (!packet) return 0;
  return (packet[3] & 0x20) ? packet[4] + 1 : 0;
}

int CalcFeild(const MEDIA_BLOCK* block) { return block ? CalcFeild(block->pBuffer) : 0; }

// Without a context a temporary is used, so the state does not last between calls. Returns true
// only when the payload state is reached with bytes left in this packet. headerBytes is then the
// number of bytes this packet spent on the header.
bool mpegts_push_data(PESContext* context, int isVideo, const uint8_t* data, int length,
                      int unitStart, int64_t* pts, int64_t* dts, int* headerBytes,
                      int* payloadBytes) {
  PESContext fresh;
  PESContext& c = context ? *context : fresh;
  if (unitStart) {
    c.state = PESContext::kHeader;
    c.collected = 0;
  }
  int used = 0;
  while (data && used < length) {
    const int left = length - used;
    switch (c.state) {
      case PESContext::kHeader: {
        const int n = std::min(int(kPesFixedHeaderSize) - c.collected, left);
        memcpy(c.header + c.collected, data + used, size_t(n));
        c.collected += n;
        used += n;
        if (c.collected == int(kPesFixedHeaderSize)) {
          const uint8_t* h = c.header;
          if (h[0] == 0 && h[1] == 0 && h[2] == 1 && AcceptedStreamId(h[3])) {
            // A PES length of 0 means unbounded, and total 0 disables the payload limit. Otherwise
            // total adds the 6 bytes before the length end, so a length of 100 gives 106.
            const int packetLength = h[4] << 8 | h[5];
            c.state = PESContext::kHeaderFill;
            c.total = packetLength ? packetLength + 6 : 0;
            // The full header is the fixed part plus the header data length found at h[8].
            c.headerSize = int(kPesFixedHeaderSize) + h[8];
          } else {
            c.state = PESContext::kSkip;
          }
        }
        break;
      }
      case PESContext::kHeaderFill: {
        const int n = std::min(c.headerSize - c.collected, left);
        memcpy(c.header + c.collected, data + used, size_t(n));
        c.collected += n;
        used += n;
        if (c.collected == c.headerSize) {
          PesHeader h;
          if (ParsePesHeader(c.header, size_t(c.headerSize), &h, false) != PesStatus::kOk) {
            c.state = PESContext::kSkip;  // damaged header: wait for the next PES packet
            break;
          }
          // The stamps keep only their low 32 bits. Audio without a DTS takes its PTS as DTS,
          // while video without a DTS leaves dts untouched.
          if (h.hasPts && pts) {
            *pts = int64_t(uint32_t(h.pts));
            if (h.hasDts) {
              if (dts) *dts = int64_t(uint32_t(h.dts));
            } else if (!isVideo && dts) {
              *dts = *pts;
            }
          }
          c.state = PESContext::kPayload;
        }
        break;
      }
      case PESContext::kPayload: {
        int payload = left;
        // The payload is capped at what the PES length leaves after the header bytes collected.
        if (c.total) {
          const int limit = c.total - c.collected;
          if (limit <= 0) return false;
          payload = std::min(payload, limit);
        }
        if (headerBytes) *headerBytes = used;
        if (payloadBytes) *payloadBytes = payload;
        return true;
      }
      default:
        return false;
    }
  }
  // The data ran out, or was null, before the payload began.
  return false;
}

// Clears both stamps, then parses PES only for video and audio blocks. Other blocks just have
// their range clipped to the transport packet.
void ParseBlock(PESContext* context, MEDIA_BLOCK* block, int packetSize, int adaptationBytes) {
  if (!block || !block->pBuffer) return;
  block->llPTS = -1;
  block->llDTS = -1;
  // For example, 188 adaptation bytes in a 188-byte packet leave nothing to parse.
  if (adaptationBytes < 0 || adaptationBytes >= packetSize) {
    // No room for payload: an empty range at the packet's end.
    block->nDataOffset = block->nDataEnd = std::min(block->nDataEnd, kTsPacketSize);
    return;
  }
  const uint8_t* packet = block->pBuffer;
  if (block->nType == MEDIA_BLOCK_VIDEO || block->nType == MEDIA_BLOCK_AUDIO) {
    // Only the 188-byte transport packet is PES data: never the M2TS prefix
    // of the next packet or the parity bytes of a 204-byte one.
    const int payloadStart = std::min(4 + adaptationBytes, kTsPacketSize);
    int offset = payloadStart;
    int end = payloadStart;
    int64_t pts = -1, dts = -1;
    int headerBytes = 0, payloadBytes = 0;
    // A payload start of 188 means the adaptation field filled the packet, so the block keeps an
    // empty range.
    if (payloadStart < kTsPacketSize &&
        mpegts_push_data(context, block->nType == MEDIA_BLOCK_VIDEO, packet + payloadStart,
                         kTsPacketSize - payloadStart, TsUnitStart(packet), &pts, &dts,
                         &headerBytes, &payloadBytes)) {
      offset = payloadStart + headerBytes;
      end = offset + payloadBytes;
    }
    // A header still being gathered, or a skipped PES packet, has no payload.
    if (pts != -1) block->llPTS = PesTicksTo100ns(uint64_t(pts));
    if (dts != -1) block->llDTS = PesTicksTo100ns(uint64_t(dts));
    block->nDataOffset = offset;
    block->nDataEnd = end;
  } else if (packetSize >= kTsPacketSize) {
    block->nDataEnd = kTsPacketSize;
    if (block->nDataOffset > block->nDataEnd) block->nDataOffset = block->nDataEnd;
  }
}

// Forward mode reads packets in order, and backward mode seeks one packet earlier each step. On
// success, packetIndex moves to the packet found and its DTS is returned in the units
// PesTicksTo100ns yields. On failure it returns -1 with packetIndex unchanged. A pid of 0 matches
// any PID.
int64_t find_block_dts(PESContext* context, const ReaderView& reader, int64_t& packetIndex,
                       int maxPackets, int packetSize, int startOffset, AV_STREAM_TYPE type,
                       unsigned pid, int backward) {
  uint8_t packet[1024];
  // The 1024-byte buffer bounds the packet size.
  if (packetIndex < 0 || packetSize < kTsPacketSize || packetSize > int(sizeof(packet)))
    return -1;
  if (!reader.Seek(startOffset + packetIndex * packetSize)) return -1;
  for (int i = 0; i < maxPackets; ++i) {
    if (backward && i > 0) {
      const int64_t index = packetIndex - i;
      if (index < 0 || !reader.Seek(startOffset + index * packetSize)) return -1;
    }
    if (!reader.ReadFull(packet, packetSize)) {
      if (!backward) return -1;  // the end of the file: nothing further gives a time
      continue;
    }
    if (packet[0] != kTsSync) continue;
    const unsigned packetPid = TsPid(packet);
    if (pid != 0 && packetPid != pid) continue;
    MEDIA_BLOCK block = {};
    block.nType = type;
    block.dwStreamID = packetPid;
    block.pBuffer = packet;
    block.nDataEnd = packetSize;
    // With a null context each packet is parsed alone, so only a packet whose own bytes hold the
    // PES header gives a time.
    ParseBlock(context, &block, packetSize, CalcFeild(packet));
    if (block.llDTS != -1) {
      packetIndex += backward ? -i : i;
      return block.llDTS;
    }
  }
  return -1;
}

// Scans backward from position in 2048-byte windows, at most 5120 of them. Returns the last sync
// of the nearest chain with more than 3 further syncs. The nearest chain of exactly 3 is kept as a
// fallback. A chain of 4 starting 100 bytes into a window at S, with 188-byte packets, gives S +
// 664.
int64_t find_last_continuous_block(const ReaderView& reader, int /*startOffset*/, int64_t position,
                                   int packetSize) {
  constexpr int kWindow = 2048;
  constexpr int kMaxWindows = 5120;  // 10 MiB back at most
  uint8_t window[kWindow];
  int64_t end = position;
  int64_t remembered = -1;
  for (int w = 0; w < kMaxWindows && end > 0; ++w) {
    const int64_t start = std::max<int64_t>(0, end - kWindow);
    memset(window, 0, sizeof(window));
    if (!reader.Seek(start)) return -1;
    const int n = reader.Read(window, int(end - start));
    const uint8_t* first = nullptr;
    const int chain = analyze(window, n, packetSize, &first);
    if (chain > 0) {
      const int64_t at = start + (first - window) + int64_t(chain - 1) * packetSize;
      if (chain > 3) return at;
      if (chain == 3 && remembered < 0) remembered = at;
    }
    end = start;
  }
  return remembered;
}

// Reads up to 1024 bytes at position and needs at least 3 further syncs. Returns the file offset
// of the chain's first sync, so a sync found 50 bytes in gives position + 50.
int64_t TsResync(const ReaderView& reader, int64_t position, int packetSize) {
  uint8_t scratch[1024] = {};
  if (!reader.Seek(position)) return -1;
  const int n = reader.Read(scratch, int(sizeof(scratch)));
  const uint8_t* first = nullptr;
  if (analyze(scratch, n, packetSize, &first) < 3) return -1;
  return position + (first - scratch);
}
