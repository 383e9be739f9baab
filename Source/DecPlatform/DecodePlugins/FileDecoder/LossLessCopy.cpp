#include "LossLessCopy.h"

#include <cinttypes>
#include <cmath>
#include <cstring>

#include "ElapsedClock.h"
#include "LogClient.h"
#include "StreamSelect.h"
#include "TimeBase.h"

LossLessCopy::LossLessCopy() { memset(&m_frame, 0, sizeof(m_frame)); }

LossLessCopy::~LossLessCopy() { Close(); }

void LossLessCopy::Close() {
  m_position = -1;
  m_delivered = nullptr;
  m_sources.clear();
  m_info.reset();
  m_stream = nullptr;
  m_videoInfo = nullptr;
}

bool LossLessCopy::AddSource(const wchar_t* path, uint32_t fourcc, uint32_t programID, uint32_t streamID,
                             int32_t type) {
  const DEMUX_PARAM param{programID, 0};
  Source s;
  s.demux.reset(AVDemuxFileCreate(path, fourcc, 0, &param));
  if (!s.demux) return false;
  s.blockSize = AVDemuxGetMaxBlockSize(s.demux.get());
  AVDemuxSeek(s.demux.get(), 0, DEMUX_SEEK_BLOCK, streamID == kAnyStream ? m_stream->dwStreamID : streamID);
  s.block.reset(AVDemuxCreateBlock(type, s.blockSize));
  if (s.blockSize <= 0 || !s.block) return false;
  s.streamID = streamID;
  s.type = type;
  m_sources.push_back(std::move(s));
  return true;
}

bool LossLessCopy::Read(Source& s) {
  MEDIA_BLOCK* b = s.block.get();
  b->nType = s.type;
  b->dwStreamID = s.streamID;
  b->nDataOffset = 0;
  b->nDataEnd = s.blockSize;
  const bool any = s.streamID == kAnyStream;
  s.pending = AVDemuxGetBlock(s.demux.get(), b, any ? STREAM_GET_NEXT : STREAM_GET_STREAM) != 0;
  if (s.pending) {
    const int64_t t = b->llDTS != kNoTime ? b->llDTS : b->llPTS;
    if (t != kNoTime) s.time = t;  // a block without a time follows its stream's last one
  }
  return s.pending;
}

bool LossLessCopy::Deliver() {
  // The block handed out last stays valid until now; its source reads on.
  if (m_delivered) Read(*m_delivered);
  m_delivered = nullptr;
  for (Source& s : m_sources) {
    if (!s.pending) continue;
    // The earliest time first; the video stream (first source) on a tie.
    if (!m_delivered || (s.time != kNoTime && (m_delivered->time == kNoTime || s.time < m_delivered->time)))
      m_delivered = &s;
  }
  if (!m_delivered) return false;
  m_delivered->pending = false;
  const MEDIA_BLOCK* b = m_delivered->block.get();
  // Each packet carries its own block's time, not a sum over the blocks.
  m_frame.llTimeStamp = 0;
  MediaBlockToMediaFrame(m_frame, b);
  return true;
}

int LossLessCopy::Open(const wchar_t* path, const DecParam* param, int*) {
  if (!path) return 0;
  Close();
  const ElapsedClock clock;
  auto fail = [&] {
    Close();
    LogEx(L"AVP Failed to load [%ls] use %d ms.", path, clock.Milliseconds());
    return 0;
  };
  ProgramInfo* program = nullptr;
  m_stream = SelectFileStream(path, param, AV_STREAM_TYPE_VIDEO, m_info, &program);
  if (!m_stream) return fail();
  m_videoInfo = &m_stream->videoInfo;
  const uint32_t fourcc = m_info->dwFourCC;
  if (!AddSource(path, fourcc, program->dwProgramID, kAnyStream, MEDIA_BLOCK_VIDEO)) return fail();
  if (param && param->nDeinterlace != 0)
    SetExDecodeParam(DECODE_PARAM_DEINTERLACE, uint32_t(param->nDeinterlace), 0);
  if (!Read(m_sources[0])) {
    // Demuxers that serve one stream at a time (program streams, AVI, FLV)
    // answer a request for any stream with nothing: read each stream of the
    // program on its own demuxer instead and interleave them by time.
    m_sources.clear();
    if (!AddSource(path, fourcc, program->dwProgramID, m_stream->dwStreamID, MEDIA_BLOCK_VIDEO))
      return fail();
    for (int i = 0; i < program->nAudioCount && program->pAudioStreams; ++i)
      if (!AddSource(path, fourcc, program->dwProgramID, program->pAudioStreams[i].dwStreamID,
                     MEDIA_BLOCK_AUDIO))
        return fail();
    for (Source& s : m_sources) Read(s);
  }
  if (!Deliver()) return fail();
  m_position = 0;
  LogEx(L"AVP Success to load [%ls][%d]\r\n\t[%dx%d] %.02ffps use %d ms.", path,
        param ? param->nProgramID : -1, m_videoInfo->nWidth, m_videoInfo->nHeight, m_videoInfo->dFrameRate,
        clock.Milliseconds());
  return 1;
}

int LossLessCopy::Forward(int count) {
  if (!IsOpen() || count <= 0) return 0;
  for (Source& s : m_sources) AVDemuxEnableMultiThread(s.demux.get(), 1);
  // One block per call, whatever the count.
  if (!Deliver()) return 0;
  ++m_position;
  return 1;
}

double LossLessCopy::GetOffset() const {
  const double fps = m_videoInfo ? m_videoInfo->dFrameRate : 0;
  return fps > 0 ? m_position / fps : 0;
}

double LossLessCopy::Seek(double seconds, uint32_t) {
  if (!IsOpen() || !std::isfinite(seconds)) return -1;
  const int64_t time = int64_t(seconds * double(kUnitsPerSecond));
  int64_t reached = 0;
  for (size_t i = 0; i < m_sources.size(); ++i) {
    Source& s = m_sources[i];
    const uint32_t id = s.streamID == kAnyStream ? m_stream->dwStreamID : s.streamID;
    const int64_t r = AVDemuxSeek(s.demux.get(), time, DEMUX_SEEK_TIME_ALT, id);
    if (i == 0) reached = r;
    s.time = kNoTime;
    Read(s);
  }
  m_delivered = nullptr;
  const double fps = m_videoInfo->dFrameRate;
  m_position = int(std::trunc(seconds * (fps > 0 ? fps : 0) + 0.5));
  Deliver();  // none: the record keeps its packet
  return double(reached) / double(kUnitsPerSecond);
}

int LossLessCopy::Seek(int frame, uint32_t flag) {
  // Frames are counted by the frame rate: without one there is no frame
  // to seek to.
  if (!IsOpen() || !(m_videoInfo->dFrameRate > 0)) return -1;
  Seek(double(frame) / m_videoInfo->dFrameRate, flag);
  m_position = frame;
  return m_position;
}
