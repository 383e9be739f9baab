// The FLV probe. The names ("FLV Movie File", "H.264") are the system's own.
#include "FlvFileInfo.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "ByteReader.h"
#include "FlvMetadata.h"
#include "LogClient.h"
#include "PluginTable.h"
#include "PortTypes.h"
#include "TimeBase.h"

namespace {

constexpr int kProbeTags = 100;
// A walk back over a damaged end stops after this many steps.
constexpr int kMaxWalkSteps = 1 << 20;
const uint32_t kH264 = FourCC("H264");


ProgramInfo* Program(MEDIA_FILE_INFO* info) {
  return info && info->nProgramCount > 0 ? &info->pPrograms[0] : nullptr;
}

StreamInfo* StreamOf(MEDIA_FILE_INFO* info, bool video, uint32_t fourcc) {
  ProgramInfo* program = Program(info);
  if (!program) return nullptr;
  if (video)
    return program->nVideoCount > 0 ? &program->pVideoStreams[0]
                                    : AVInfoAddStream(program, AV_STREAM_TYPE_VIDEO, 2, fourcc);
  return program->nAudioCount > 0 ? &program->pAudioStreams[0]
                                  : AVInfoAddStream(program, AV_STREAM_TYPE_AUDIO, 1, fourcc);
}

void SetName(StreamInfo* s, const wchar_t* name) {
  if (!name) return;
  wcsncpy(s->szCodecName, name, 127);
  s->szCodecName[127] = 0;
}

}  // namespace

int MediaInfoFinish(const MEDIA_FILE_INFO* info) {
  if (!info) return 0;
  for (int p = 0; p < info->nProgramCount; ++p) {
    const ProgramInfo& program = info->pPrograms[p];
    if (program.nVideoCount <= 0 || program.nAudioCount <= 0) return 0;
    for (int i = 0; i < program.nVideoCount; ++i) {
      const StreamInfo& s = program.pVideoStreams[i];
      if (s.videoInfo.dFrameRate == 0 && s.nParseState == 0) return 0;
    }
    for (int i = 0; i < program.nAudioCount; ++i) {
      const StreamInfo& s = program.pAudioStreams[i];
      if (s.nBitrate == 0 && s.nParseState == 0) return 0;
    }
  }
  return 1;
}

void ParseVideoTag(MEDIA_FILE_INFO* info, const uint8_t* tagData, int length,
                   const CodecParsers& parsers) {
  if (!tagData || length < 1) return;
  StreamInfo* s = StreamOf(info, true, 0);
  if (!s || s->videoInfo.nWidth > 0) return;
  const int codec = tagData[0] & 0x0F;
  const wchar_t* name = nullptr;
  s->dwFourCC = FlvVideoFourCC(codec, &name);
  SetName(s, name);
  s->dDuration = Program(info)->dDuration;
  const int extra = codec == 4 || codec == 5 ? 1 : codec == 7 ? 4 : 0;
  if (length <= 1 + extra || !parsers.ParseVideo) return;
  MEDIA_BLOCK block{};
  block.nType = MEDIA_BLOCK_VIDEO;
  block.dwStreamID = 2;
  block.dwFourCC = s->dwFourCC;
  block.llPTS = block.llDTS = kNoTime;
  block.pBuffer = const_cast<uint8_t*>(tagData + 1 + extra);
  block.nDataEnd = length - 1 - extra;
  block.nPayloadSize = block.nDataEnd;
  parsers.ParseVideo(s->dwFourCC, &block, nullptr, &s->videoInfo, &s->nBitrate, nullptr);
}

void ParseAudioTag(MEDIA_FILE_INFO* info, const uint8_t* tagData, int length) {
  if (!tagData || length < 1) return;
  StreamInfo* s = StreamOf(info, false, 0);
  if (!s || s->audioInfo.nSampleRate > 0) return;
  static const int kRates[] = {5500, 11025, 22050, 44100};
  const uint8_t b = tagData[0];
  const wchar_t* name = nullptr;
  s->dwFourCC = FlvAudioFourCC(b >> 4, &name);
  SetName(s, name);
  // An AAC tag's byte always reads 44100 Hz, two channels, 16 bits; the
  // real values are in the configuration, and these are what is kept.
  s->audioInfo.nSampleRate = kRates[(b >> 2) & 3];
  // Nellymoser 8 kHz is 8 kHz whatever its rate bits say (writers put 0,
  // which would read 5500).
  if ((b >> 4) == kFlvSoundNelly8) s->audioInfo.nSampleRate = 8000;
  s->audioInfo.nBitsPerSample = (b & 2) ? 16 : 8;
  s->audioInfo.nChannels = (b & 1) ? 2 : 1;
  s->audioInfo.nBytesPerSecond =
      s->audioInfo.nSampleRate * (s->audioInfo.nBitsPerSample / 8) * s->audioInfo.nChannels;
  s->dDuration = s->audioInfo.dDuration = Program(info)->dDuration;
}

void Parse264Info(MEDIA_FILE_INFO* info, MEDIA_BLOCK* block, PARSE_CONTEXT* context,
                  const CodecParsers& parsers) {
  if (!info || !block) {
    if (parsers.ParseVideo) parsers.ParseVideo(kH264, nullptr, context, nullptr, nullptr, nullptr);
    return;
  }
  StreamInfo* s = StreamOf(info, true, block->dwFourCC);
  if (!s || s->videoInfo.nWidth > 0) return;
  plugintable::CopyName(s->szCodecName, L"H.264");
  if (parsers.ParseVideo)
    parsers.ParseVideo(s->dwFourCC, block, context, &s->videoInfo, &s->nBitrate, nullptr);
}

void ParsePacket(double& frameRate, MEDIA_FILE_INFO* info, MEDIA_BLOCK* block, FlvIndex* index,
                 const CodecParsers& parsers) {
  if (!block || block->nDataEnd <= kFlvBlockHeader) return;
  // The tag data starts after the block's own 15 bytes.
  const uint8_t* data = block->pBuffer + kFlvBlockHeader;
  const int length = block->nDataEnd - kFlvBlockHeader;
  if (block->nType == MEDIA_BLOCK_VIDEO)
    ParseVideoTag(info, data, length, parsers);
  else if (block->nType == MEDIA_BLOCK_AUDIO)
    ParseAudioTag(info, data, length);
  else if (block->nType == MEDIA_BLOCK_METADATA)
    ParseMetaTag(frameRate, info, data, length, index);
}

int FindCrecteBlock(const ReaderView& reader, int64_t end, int64_t& result) {
  if (end <= 3) return 0;
  std::vector<uint8_t> window;
  int64_t windowEnd = end;
  for (;;) {
    const int64_t start = std::max<int64_t>(0, windowEnd - kFlvSearchWindow);
    window.resize(size_t(windowEnd - start));
    const int n = reader.ReadUpToAt(start, window.data(), int(window.size()));
    for (int64_t e = start + n; e >= start + 4; --e) {
      const uint32_t p = ByteReader(&window[size_t(e - start - 4)], 4).U32BE();
      // A tag of 11 header bytes and up to 2^24 - 1 data bytes.
      if (p < 11 || p > 0xFFFFFF + 11 || e - 3 - int64_t(p) < 0) continue;
      const int64_t at = e - 3 - int64_t(p);
      uint8_t size[3];
      if (at >= start && at + 3 <= start + n)
        memcpy(size, &window[size_t(at - start)], 3);
      else if (!reader.ReadAt(at, size, 3))
        continue;
      if (ByteReader(size, sizeof(size)).U24BE() + 11 == p) {
        result = e;
        return 1;
      }
    }
    if (start == 0) return 0;
    windowEnd = start + 3;
  }
}

int FLVGetLastInfo(const ReaderView& reader, int64_t* lastTagPosition, int64_t* lastVideoTime,
                   int64_t* lastAudioTime) {
  const FlvKeepPosition keep(reader);

  int64_t length = reader.Length();
  uint8_t b[12];
  if (length < 4 || !reader.ReadAt(length - 4, b, 4)) return 0;
  int64_t previous = ByteReader(b, 4).U32BE();
  if (previous == 0) {
    if (!FindCrecteBlock(reader, length, length)) return 0;
    if (!reader.ReadAt(length - 4, b, 4)) return 0;
    previous = ByteReader(b, 4).U32BE();
  }
  // A previous tag size beyond the file is refused.
  if (length - previous - 3 < 0) return 0;
  int64_t last = -1;
  if (reader.ReadAt(length - previous - 3, b, 3) && int64_t(ByteReader(b, 3).U24BE()) + 11 == previous) {
    last = length - 4 - previous;
  } else {
    const int count = int(std::min<int64_t>(length, kFlvSearchWindow));
    std::vector<uint8_t> window(static_cast<size_t>(count));
    const int64_t start = length - count;
    const int n = reader.ReadUpToAt(start, window.data(), count);
    const int64_t i = FlvFindWholeTag(window.data(), n, true);
    if (i >= 0) last = start + i;
  }
  if (lastTagPosition) *lastTagPosition = last;
  if (lastVideoTime) *lastVideoTime = -1;
  if (lastAudioTime) *lastAudioTime = -1;
  if ((lastVideoTime || lastAudioTime) && last > 0) {
    int64_t at = last - 4;
    for (int step = 0; step < kMaxWalkSteps && at >= 0; ++step) {
      if (!reader.ReadAt(at, b, 12)) break;
      const int64_t time = FlvTagTime(b + 8);
      if (b[4] == 8 && lastAudioTime && *lastAudioTime == -1) *lastAudioTime = time;
      if (b[4] == 9 && lastVideoTime && *lastVideoTime == -1) *lastVideoTime = time;
      if ((!lastVideoTime || *lastVideoTime != -1) && (!lastAudioTime || *lastAudioTime != -1))
        break;
      at -= 4 + int64_t(ByteReader(b, sizeof(b)).U32BE());
    }
  }
  return 1;
}

MEDIA_FILE_INFO* FLVGetFileInfo(const ReaderView& reader, const CodecParsers& parsers,
                                int64_t* dataOffsetOut, int64_t* lastTagPositionOut,
                                int64_t* lastVideoTimeOut, int64_t* lastAudioTimeOut,
                                FlvIndex* index) {
  if (!reader.Sized()) return nullptr;
  const ReadAheadPause readAhead(reader);
  uint8_t head[9];
  if (!reader.ReadAt(0, head, 9)) return nullptr;
  if (memcmp(head, "FLV", 3) != 0 || head[3] > 4 || head[5] != 0) return nullptr;
  ByteReader header(head, sizeof(head));
  header.Seek(6);
  const int64_t dataOffset = header.U24BE();
  if (!reader.Seek(dataOffset)) return nullptr;
  if (dataOffsetOut) *dataOffsetOut = dataOffset;

  struct InfoDeleter {
    void operator()(MEDIA_FILE_INFO* p) const { AVInfoRelease(p); }
  };
  std::unique_ptr<MEDIA_FILE_INFO, InfoDeleter> info(AVInfoCreate());
  if (!info) return nullptr;
  info->dwFourCC = FourCC("FLV ");
  plugintable::CopyName(info->szFormatName, L"FLV Movie File");
  if (!AVInfoAddProgram(info.get(), 0, 1)) return nullptr;

  const std::unique_ptr<uint8_t[]> buffer = FlvBuffer(kFlvTagBufferSize);
  if (!buffer) return nullptr;
  MEDIA_BLOCK block{};
  block.pBuffer = buffer.get();
  FLV_STREAM_EX ex;
  PARSE_CONTEXT context{};
  bool haveContext = false;
  double frameRate = 0;
  int videoTags = 0;
  int64_t firstVideo = kNoTime, lastVideo = kNoTime;
  int64_t lastTagPosition = 0, lastVideoTime = -1, lastAudioTime = -1;
  bool askedEnd = false, askedVideo = false, askedAudio = false;

  for (int tag = 0; tag < kProbeTags; ++tag) {
    unsigned truncated = 0, sequenceHeader = 0;
    if (!ReadPacket(reader, &block, kFlvTagBufferSize, &truncated, &sequenceHeader, &ex)) break;
    // The configuration is the decoder's business (extra data), not the probe's.
    if (sequenceHeader) continue;
    const ProgramInfo* program = Program(info.get());
    if (truncated && ((block.nType == MEDIA_BLOCK_VIDEO && program->nVideoCount > 0) ||
                      (block.nType == MEDIA_BLOCK_AUDIO && program->nAudioCount > 0)))
      break;
    if (block.nDataOffset >= block.nDataEnd) continue;
    if (block.nType == MEDIA_BLOCK_VIDEO) {
      ++videoTags;
      if (firstVideo == kNoTime) firstVideo = block.llDTS;
      lastVideo = block.llDTS;
      if (block.dwFourCC == kH264) {
        haveContext = true;
        Parse264Info(info.get(), &block, &context, parsers);
      } else if (program->nVideoCount == 0 || program->pVideoStreams[0].videoInfo.nWidth <= 0) {
        ParsePacket(frameRate, info.get(), &block, index, parsers);
      }
    } else {
      ParsePacket(frameRate, info.get(), &block, index, parsers);
    }
    if (MediaInfoFinish(info.get()) == 1) break;

    program = Program(info.get());
    const bool wantVideo = program->nVideoCount > 0 && !askedVideo;
    const bool wantAudio = program->nAudioCount > 0 && !askedAudio;
    if (!askedEnd || wantVideo || wantAudio) {
      int64_t position = lastTagPosition, video = -1, audio = -1;
      if (FLVGetLastInfo(reader, &position, wantVideo ? &video : nullptr,
                         wantAudio ? &audio : nullptr)) {
        lastTagPosition = position;
        if (wantVideo) lastVideoTime = video;
        if (wantAudio) lastAudioTime = audio;
      }
      askedEnd = true;
      askedVideo = askedVideo || wantVideo;
      askedAudio = askedAudio || wantAudio;
    }
    const int64_t lastTime = lastVideoTime != -1 ? lastVideoTime : lastAudioTime;
    if (lastTime != -1) {
      const double duration = double(uint32_t(lastTime)) / 1000;
      info->dDuration = info->pPrograms[0].dDuration = duration;
      ProgramInfo* p = &info->pPrograms[0];
      for (int i = 0; i < p->nVideoCount; ++i) {
        StreamInfo& s = p->pVideoStreams[i];
        s.llStartTime = s.llStartOffset = 0;
        s.dDuration = s.videoInfo.dDuration = duration;
        s.videoInfo.dFrameRate = frameRate;
      }
      for (int i = 0; i < p->nAudioCount; ++i) {
        StreamInfo& s = p->pAudioStreams[i];
        s.llStartTime = s.llStartOffset = 0;
        s.dDuration = s.audioInfo.dDuration = duration;
        p->dwAudioID = s.dwStreamID;
      }
    }
  }

  ProgramInfo* program = &info->pPrograms[0];
  if (program->nVideoCount > 0) {
    StreamInfo& s = program->pVideoStreams[0];
    if (s.videoInfo.dFrameRate < 0.1) {
      s.videoInfo.dFrameRate = lastVideo != firstVideo
                                   ? (videoTags - 1) / (double(lastVideo - firstVideo) / 1e7)
                                   : 25.0;
    }
    s.videoInfo.dDuration = s.dDuration;
  }
  if (lastTagPositionOut) *lastTagPositionOut = lastTagPosition;
  if (lastVideoTimeOut) *lastVideoTimeOut = lastVideoTime;
  if (lastAudioTimeOut) *lastAudioTimeOut = lastAudioTime;
  reader.Seek(dataOffset);
  if (haveContext) {
    context.nState = PARSE_STATE_LAST;
    Parse264Info(nullptr, nullptr, &context, parsers);
  }
  return info.release();
}
