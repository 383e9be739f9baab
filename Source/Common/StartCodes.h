#pragma once
// MPEG start codes (00 00 01 and a code byte) as the system and video layers
// name them, and the one scan for their prefix, shared by the program stream
// demuxer and the video header parser.
#include <cstddef>
#include <cstdint>

// The code bytes of the system layer (ISO/IEC 11172-1, 13818-1).
constexpr uint8_t kProgramEndCode = 0xB9;
constexpr uint8_t kPackStartCode = 0xBA;
constexpr uint8_t kSystemHeaderCode = 0xBB;
// Codes below the end code belong to the video layer.
constexpr uint8_t kFirstSystemCode = kProgramEndCode;

// Stream identifiers of PES packets.
constexpr uint8_t kProgramStreamMapId = 0xBC;
constexpr uint8_t kPrivateStream1Id = 0xBD;
constexpr uint8_t kPaddingStreamId = 0xBE;
constexpr uint8_t kPrivateStream2Id = 0xBF;
constexpr uint8_t kFirstAudioStreamId = 0xC0;
constexpr uint8_t kLastAudioStreamId = 0xDF;
constexpr uint8_t kFirstVideoStreamId = 0xE0;
constexpr uint8_t kLastVideoStreamId = 0xEF;

constexpr size_t kStartCodePrefixSize = 3;  // 00 00 01
constexpr size_t kStartCodeSize = 4;        // with the code byte

// Offset of the first 00 00 01 at or after pos, or size when there is none.
inline size_t FindStartCode(const uint8_t* data, size_t size, size_t pos = 0) {
  if (!data) return size;
  for (size_t i = pos; i + 2 < size; ++i) {
    if (data[i + 2] > 1) {
      i += 2;  // no prefix can hold a byte above 1, so none starts at i, i + 1 or i + 2
      continue;
    }
    if (data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 1) return i;
  }
  return size;
}

// Whether data[pos] begins the start code 00 00 01 code.
inline bool IsStartCodeAt(const uint8_t* data, size_t size, size_t pos, uint8_t code) {
  return data && pos < size && size - pos >= kStartCodeSize && data[pos] == 0 &&
         data[pos + 1] == 0 && data[pos + 2] == 1 && data[pos + 3] == code;
}
