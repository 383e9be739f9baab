#include "WaveFileInfo.h"

#include <cstdint>
#include <cwchar>

#include "PortTypes.h"
#include "WaveDemuxer.h"
#include "WaveHeader.h"

namespace {

int32_t BitRate(uint32_t bytesPerSecond) {
  const uint64_t bits = uint64_t(bytesPerSecond) * 8;
  return bits > uint64_t(INT32_MAX) ? INT32_MAX : int32_t(bits);
}

}  // namespace

MEDIA_FILE_INFO* WaveFileInfo(const STREAM_READER& reader) {
  if (!ReaderView(reader).Usable()) return nullptr;
  WaveHeader header;
  if (ParseWaveHeader(reader, &header) != WaveParse::Ok) return nullptr;

  MEDIA_FILE_INFO* info = AVInfoCreate();
  ProgramInfo* program = AVInfoAddProgram(info, 1, 1);
  StreamInfo* stream =
      AVInfoAddStream(program, AV_STREAM_TYPE_AUDIO, CWaveDemuxer::kStreamID, FourCC("WAV "));
  if (!stream) {
    AVInfoRelease(info);
    return nullptr;
  }
  // Whole seconds: the integer division the format has always reported.
  const double duration = double(uint64_t(header.llDataSize) / uint64_t(header.nByteRate));

  info->dwFourCC = FourCC("WAV ");
  wcscpy(info->szFormatName, L"WAV Audio");
  wcscpy(info->szFormatDesc, L"WAV Audio FILE");
  info->dDuration = duration;

  program->dwProgramNumber = 1;
  program->dwProgramID = 1;
  program->nBitrate = BitRate(header.nAvgBytesPerSec);
  program->dwAudioID = 1;

  stream->nType = AV_STREAM_TYPE_AUDIO;
  stream->dwStreamID = CWaveDemuxer::kStreamID;
  stream->dwFourCC = WaveCodecFourCC(header);
  wcscpy(stream->szCodecName, L"PCM Audio Data");
  wcscpy(stream->szCodecDesc, L"PCM Audio Data");
  stream->nBitrate = BitRate(header.nAvgBytesPerSec);
  stream->audioInfo.nSampleRate = int32_t(header.nSampleRate);
  stream->audioInfo.nChannels = header.nChannels;
  stream->audioInfo.nBitsPerSample = header.nBitsPerSample;
  stream->audioInfo.nBytesPerSecond = header.nByteRate;
  stream->audioInfo.dDuration = duration;
  stream->dDuration = duration;
  stream->llStartTime = 0;
  stream->llStartOffset = 0;
  return info;
}
