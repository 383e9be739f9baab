/*
 * Reads a PES packet header in stages. First comes the six-byte prefix: start code, stream id and
 * length. Then, for ids that carry one, comes either the MPEG-2 optional header, recognised by 10
 * in the top bits of the seventh byte, or the MPEG-1 stuffing, STD and time stamp form. Each stage
 * returns kNeedMore once the header runs past size, and kInvalid when fields contradict.
 * headerSize is set before the last size check, so a caller can learn how much to buffer.
 */
#include "PesHeader.h"

#include "ByteReader.h"
#include "StartCodes.h"
#include "TimeBase.h"

namespace {

bool PrefixMatches(const uint8_t* data, size_t size) {
  static const uint8_t kPrefix[3] = {0x00, 0x00, 0x01};
  // Only as many prefix bytes as size holds are checked, so a short buffer holding a valid partial
  // prefix passes and becomes kNeedMore.
  for (size_t i = 0; i < 3 && i < size; ++i)
    if (data[i] != kPrefix[i]) return false;
  return true;
}

// The header may not claim more bytes than the packet holds.
bool FitsPacket(const PesHeader& h) {
  // packetLength counts the bytes after the six-byte prefix: a length of 3 allows a header of at
  // most 9 bytes.
  return h.packetLength == 0 || h.headerSize <= 6u + h.packetLength;
}

PesStatus ParseMpeg2(const uint8_t* data, size_t size, PesHeader* out) {
  if (size < kPesFixedHeaderSize) return PesStatus::kNeedMore;
  ByteReader r(data + 6, size - 6);
  r.Skip(1);
  // The flag values are 2 for a PTS only and 3 for both PTS and DTS; 1 is not acted on.
  const unsigned flags = r.U8() >> 6;
  const unsigned dataLength = r.U8();
  out->syntax = kPesMpeg2;
  out->headerSize = uint32_t(kPesFixedHeaderSize + dataLength);
  if (!FitsPacket(*out)) return PesStatus::kInvalid;
  // A time stamp flag whose field does not fit the header is damage, not a
  // stamp to read from the payload.
  if ((flags & 2) && dataLength < 5) return PesStatus::kInvalid;
  if (flags == 3 && dataLength < 10) return PesStatus::kInvalid;
  if (size < out->headerSize) return PesStatus::kNeedMore;
  if (flags & 2) {
    out->hasPts = true;
    // The PTS field starts right after the nine fixed bytes, and the DTS field five bytes after
    // it.
    out->pts = ReadPesTimeStamp(data + 9, 5);
  }
  if (flags == 3) {
    out->hasDts = true;
    out->dts = ReadPesTimeStamp(data + 14, 5);
  }
  return PesStatus::kOk;
}

PesStatus ParseMpeg1(const uint8_t* data, size_t size, PesHeader* out) {
  out->syntax = kPesMpeg1;
  ByteReader r(data, size);
  r.Skip(6);
  int stuffing = 0;
  // At most 16 stuffing bytes are consumed; a seventeenth 0xFF sets tooMuchStuffing and is then
  // read as the one-byte field.
  while (r.Has(1) && r.PeekU8() == 0xFF && stuffing < 16) {
    r.Skip(1);
    ++stuffing;
  }
  if (!r.Has(1)) return PesStatus::kNeedMore;
  if (stuffing == 16 && r.PeekU8() == 0xFF) out->tooMuchStuffing = true;
  if ((r.PeekU8() & 0xC0) == 0x40) {  // STD buffer scale and size
    r.Skip(2);
    if (!r.Has(1)) return PesStatus::kNeedMore;
  }
  const unsigned kind = r.PeekU8() >> 4;
  // A top nibble of 0010 is PTS only (5 bytes) and 0011 is PTS and DTS (10 bytes); any other value
  // is a one-byte field.
  const size_t fieldSize = kind == 2 ? 5 : kind == 3 ? 10 : 1;
  out->headerSize = uint32_t(r.Pos() + fieldSize);
  if (!FitsPacket(*out)) return PesStatus::kInvalid;
  if (!r.Has(fieldSize)) return PesStatus::kNeedMore;
  if (kind == 2 || kind == 3) {
    out->hasPts = true;
    out->pts = ReadPesTimeStamp(r.Current(), 5);
  }
  if (kind == 3) {
    out->hasDts = true;
    out->dts = ReadPesTimeStamp(r.Current() + 5, 5);
  }
  return PesStatus::kOk;
}

}  // namespace

bool PesHasOptionalHeader(uint8_t streamId) {
  switch (streamId) {
    case kProgramStreamMapId:
    case kPaddingStreamId:
    case kPrivateStream2Id:
    case 0xF0:  // ECM
    case 0xF1:  // EMM
    case 0xF2:  // DSM-CC
    case 0xF8:  // H.222.1 type E
    case 0xFF:  // program stream directory
      return false;
    default:
      // Ids below 0xBC are not stream ids; the others carry the optional header unless they are
      // listed above.
      return streamId >= kProgramStreamMapId;
  }
}

uint64_t ReadPesTimeStamp(const uint8_t* field, size_t size) {
  if (!field || size < 5) return 0;
  // Bits 32-30 come from the first byte, and bits 29-15 and 14-0 from the two byte pairs that
  // follow, each pair shifted right past its marker bit.
  return (uint64_t(field[0] >> 1) & 7) << 30 | uint64_t((field[1] << 8 | field[2]) >> 1) << 15 |
         uint64_t((field[3] << 8 | field[4]) >> 1);
}

PesStatus ParsePesHeader(const uint8_t* data, size_t size, PesHeader* out, bool allowMpeg1) {
  if (!out) return PesStatus::kInvalid;
  *out = PesHeader();
  if (!data) return PesStatus::kInvalid;
  if (!PrefixMatches(data, size)) return PesStatus::kInvalid;
  if (size < 6) return PesStatus::kNeedMore;
  ByteReader r(data, size);
  r.Skip(3);
  out->streamId = r.U8();
  out->packetLength = r.U16BE();
  if (out->streamId < kProgramStreamMapId) return PesStatus::kInvalid;  // not a stream id
  if (!PesHasOptionalHeader(out->streamId)) {
    out->headerSize = 6;
    return PesStatus::kOk;
  }
  if (!r.Has(1)) return PesStatus::kNeedMore;
  if ((r.PeekU8() & 0xC0) == 0x80) return ParseMpeg2(data, size, out);
  if (!allowMpeg1) return PesStatus::kInvalid;
  return ParseMpeg1(data, size, out);
}

int64_t PesTicksTo100ns(uint64_t ticks) {
  // floor(2x) + 1, halved, is floor(x + 0.5) for x >= 0
  const int64_t twice = RescaleTime(int64_t(ticks & kPesTimeStampMask), 2 * kUnitsPerSecond, 90000);
  return (twice + 1) / 2;
}
