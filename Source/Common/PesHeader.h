#pragma once
// MPEG PES packet headers (ISO/IEC 13818-1 and the MPEG-1 system form), read
// from bytes that start at the 00 00 01 start code. Shared by the program
// stream and transport stream demuxers; every field is read through a
// bounded reader, so a damaged or short header never reads past its data.
#include <cstddef>
#include <cstdint>

constexpr size_t kPesFixedHeaderSize = 9;                          // up to PES_header_data_length
constexpr size_t kPesMaxHeaderSize = kPesFixedHeaderSize + 255;    // 264
constexpr uint64_t kPesTimeStampMask = (uint64_t(1) << 33) - 1;

enum PesSyntax {
  kPesNoOptionalHeader = 0,  // padding, private stream 2, maps, directories ...
  kPesMpeg1 = 1,
  kPesMpeg2 = 2,
};

struct PesHeader {
  uint8_t streamId = 0;
  uint16_t packetLength = 0;     // PES_packet_length; 0 means unbounded
  int syntax = kPesNoOptionalHeader;
  uint32_t headerSize = 0;       // bytes from the start code to the first payload byte
  bool hasPts = false;
  bool hasDts = false;
  uint64_t pts = 0;              // 33-bit 90 kHz ticks
  uint64_t dts = 0;
  bool tooMuchStuffing = false;  // MPEG-1: more than 16 stuffing bytes met

  // Bytes of the whole PES packet, or 0 when it is unbounded.
  uint32_t TotalSize() const { return packetLength ? 6u + packetLength : 0u; }
};

enum class PesStatus {
  kOk,        // header complete and consistent
  kNeedMore,  // consistent so far, but the header continues past the data given
  kInvalid,   // no start code, or fields that contradict each other
};

// Whether a stream id is followed by the optional PES header (with time
// stamps); padding (0xBE), private stream 2 (0xBF), the stream map and the
// directories carry data directly after the length.
bool PesHasOptionalHeader(uint8_t streamId);

// The 33-bit time stamp of a 5-byte PTS/DTS field; marker bits are ignored.
// Fewer than 5 bytes give 0.
uint64_t ReadPesTimeStamp(const uint8_t* field, size_t size);

// Parses the header at data[0] (the start code). MPEG-1 syntax is accepted
// only with allowMpeg1 (a transport stream always carries MPEG-2 headers).
PesStatus ParsePesHeader(const uint8_t* data, size_t size, PesHeader* out, bool allowMpeg1);

// 90 kHz ticks to 100 ns, rounded to the nearest unit.
int64_t PesTicksTo100ns(uint64_t ticks);
