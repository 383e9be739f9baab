/*
 * Turns a parsed WAV header into a media record with one audio stream. The bit rate comes from the
 * header's average bytes per second, and the duration from the data size and the derived byte
 * rate. The stream's FourCC is chosen from the coding tag.
 */
#include "WaveFileInfo.h"

#include <cstdint>
#include <cwchar>

#include "AudioFileInfo.h"
#include "PortTypes.h"
#include "WaveDemuxer.h"
#include "WaveHeader.h"

namespace {

// Multiplied in 64 bits, so 0xFFFFFFFF bytes per second can't overflow; results above INT32_MAX
// clamp to it. 176400 gives 1411200.
int32_t BitRate(uint32_t bytesPerSecond) {
  const uint64_t bits = uint64_t(bytesPerSecond) * 8;
  return bits > uint64_t(INT32_MAX) ? INT32_MAX : int32_t(bits);
}

}  // namespace

MEDIA_FILE_INFO* WaveFileInfo(const STREAM_READER& reader) {
  if (!ReaderView(reader).Usable()) return nullptr;
  WaveHeader header;
  if (ParseWaveHeader(reader, &header) != WaveParse::Ok) return nullptr;

  // Whole seconds: the integer division the format has always reported.
  const double duration = double(uint64_t(header.llDataSize) / uint64_t(header.nByteRate));
  AudioFileRecord record{1, CWaveDemuxer::kStreamID, FourCC("WAV "), L"WAV Audio", L"WAV Audio FILE",
                         L"PCM Audio Data", L"PCM Audio Data", BitRate(header.nAvgBytesPerSec),
                         duration, xAudioInfo{}};
  record.audio.nSampleRate = int32_t(header.nSampleRate);
  record.audio.nChannels = header.nChannels;
  record.audio.nBitsPerSample = header.nBitsPerSample;
  record.audio.nBytesPerSecond = header.nByteRate;
  StreamInfo* stream = nullptr;
  // On success stream points at the record's audio stream; a failure gives no record.
  MEDIA_FILE_INFO* info = AVInfoCreateAudio(record, nullptr, &stream);
  if (!info) return nullptr;
  stream->dwFourCC = WaveCodecFourCC(header);  // the file's FourCC stays "WAV "
  return info;
}
