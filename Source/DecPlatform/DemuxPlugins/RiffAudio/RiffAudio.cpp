// The WAV demuxer plug-in: its tables and entry points.
#include <cstdint>
#include <cwchar>
#include <new>

#include "DemuxInterface.h"
#include "MediaInfo.h"
#include "PortTypes.h"
#include "WaveDemuxer.h"
#include "WaveHeader.h"

namespace {

const DEMUX_INFO g_DemuxInfoList[] = {
    {L"WAV File Demuxer", FourCC("WAV "), 15, DemuxCreate, DemuxGetMaxBlockSize, DemuxGetBlock,
     DemuxSeek, DemuxDestroy, DemuxGetExtraData},
    {},
};

const FILE_INFO g_FileInfos[] = {
    {L"WAV File", FourCC("WAV "), L".wav", 15, GetFileInfo},
    {},
};

int32_t BitRate(uint32_t bytesPerSecond) {
  const uint64_t bits = uint64_t(bytesPerSecond) * 8;
  return bits > uint64_t(INT32_MAX) ? INT32_MAX : int32_t(bits);
}

CWaveDemuxer* AsDemuxer(void* object) { return static_cast<CWaveDemuxer*>(object); }

}  // namespace

MV_CAPI const FILE_INFO* QueryMediaInfo() { return g_FileInfos; }
MV_CAPI const DEMUX_INFO* QueryDemuxFormatList() { return g_DemuxInfoList; }

MV_CAPI MEDIA_FILE_INFO* GetFileInfo(STREAM_READER reader) {
  if (!reader.hStream) return nullptr;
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

MV_CAPI void* DemuxCreate(STREAM_READER reader, uint32_t, DEMUX_STYLE, const DEMUX_PARAM*) {
  auto* demuxer = new (std::nothrow) CWaveDemuxer;
  if (!demuxer) return nullptr;
  if (!demuxer->Open(reader)) {
    delete demuxer;
    return nullptr;
  }
  return demuxer;
}

MV_CAPI int32_t DemuxGetMaxBlockSize(void* demux) {
  return demux ? AsDemuxer(demux)->GetMaxBlockSize() : 0;
}

MV_CAPI int32_t DemuxGetBlock(void* demux, MEDIA_BLOCK* block, STREAM_GET_FLAG flag) {
  return demux ? AsDemuxer(demux)->GetBlockData(block, flag) : 0;
}

MV_CAPI int64_t DemuxSeek(void* demux, int64_t position, int32_t flags, uint32_t) {
  return demux ? AsDemuxer(demux)->Seek(position, flags) : 0;
}

MV_CAPI void DemuxDestroy(void* demux) {
  if (!demux) return;
  AsDemuxer(demux)->Close();
  delete AsDemuxer(demux);
}

MV_CAPI EXTRA_DATA* DemuxGetExtraData(void* demux, uint32_t streamID) {
  return demux ? AsDemuxer(demux)->GetExtraData(streamID) : nullptr;
}

// Little-endian readers; a null pointer gives all ones.
MV_CAPI uint16_t WGetLEData(const unsigned char* p) {
  return p ? uint16_t(p[0] | (p[1] << 8)) : 0xFFFF;
}
MV_CAPI uint32_t DWGetLEData(const unsigned char* p) {
  return p ? uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) |
                 (uint32_t(p[3]) << 24)
           : 0xFFFFFFFFu;
}

MV_CAPI int DllMain(void*, unsigned long, void*) { return 1; }
