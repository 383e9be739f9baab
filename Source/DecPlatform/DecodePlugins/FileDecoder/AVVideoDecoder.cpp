#include "AVVideoDecoder.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstring>

#include "ElapsedClock.h"
#include "LogClient.h"
#include "StreamSelect.h"
#include "SyncEvent.h"
#include "TimeBase.h"

namespace {

// Payload a stream may swallow without giving a picture.
constexpr int64_t kMaxBytesWithoutPicture = 20971520;
constexpr int kMaxBlocksWithoutTime = 100000;
// Seeks that land beyond the wanted picture step back 1 s, then twice as far
// each time, and at last decode from the start.
constexpr int kSeekAttempts = 4;
constexpr int64_t kSeekStepBack = 10000000;
// Frames before the wanted picture from which on every picture is decoded.
constexpr int kDisposableMargin = 4;

// trunc(x + 0.5) as a frame index, saturated.
int RoundIndex(double x) {
  const double r = std::trunc(x + 0.5);
  if (!(r > -2147483648.0)) return INT32_MIN;
  if (!(r < 2147483647.0)) return INT32_MAX;
  return int(r);
}

}  // namespace

AVVideoDecoder::AVVideoDecoder() { pthread_mutex_init(&m_mutex, nullptr); }

AVVideoDecoder::~AVVideoDecoder() {
  Close();
  pthread_mutex_destroy(&m_mutex);
}

bool AVVideoDecoder::IsPicture(const MEDIA_FRAME* f) {
  return f && f->nType == MEDIA_FRAME_VIDEO && f->video.nKind == MEDIA_FRAME_KIND_PICTURE;
}

int64_t AVVideoDecoder::FrameTime(int k) const {
  const double t = std::trunc(double(k) / m_videoInfo->dFrameRate * double(kUnitsPerSecond) + 0.5);
  return int64_t(t);
}

int AVVideoDecoder::FrameIndexOf(int64_t time, int64_t origin) const {
  return RoundIndex(double(time - origin) / double(kUnitsPerSecond) * m_videoInfo->dFrameRate);
}

double AVVideoDecoder::GetOffset() const {
  if (!m_videoInfo || !(m_videoInfo->dFrameRate > 0)) return 0;
  return double(m_position) / m_videoInfo->dFrameRate;
}

void AVVideoDecoder::ClearPictures() {
  m_current = nullptr;
  m_last = nullptr;
}

void AVVideoDecoder::Close() {
  m_work.reset();
  m_demux.reset();
  m_codec.reset();
  m_block.reset();
  m_info.reset();
  if (m_subDecoder && DVDSubPicClose) DVDSubPicClose(m_subDecoder);
  m_subDecoder = nullptr;
  m_subPic.reset();  // the planes stay the sub-picture decoder's
  m_stream = nullptr;
  m_videoInfo = nullptr;
  m_subPicStream = nullptr;
  m_keySeen = false;
  m_drained = false;
  m_blockSize = 0;
  m_startTime = 0;
  m_originTime = kNoTime;
  m_position = -1;
  ClearPictures();
}

bool AVVideoDecoder::ReadBlock() {
  MEDIA_BLOCK* b = m_block.get();
  b->nType = MEDIA_BLOCK_VIDEO;
  b->nDataOffset = 0;
  b->nDataEnd = m_blockSize;
  b->dwFlags &= ~MEDIA_BLOCK_DISPOSABLE;  // a seek's mark stays with its own blocks
  if (m_subPicStream) {
    b->dwStreamID = kAnyStream;
    return AVDemuxGetBlock(m_demux.get(), b, STREAM_GET_NEXT) != 0;
  }
  b->dwStreamID = m_stream->dwStreamID;
  return AVDemuxGetBlock(m_demux.get(), b, STREAM_GET_STREAM) != 0;
}

int64_t AVVideoDecoder::DispatchBlock() {
  MEDIA_BLOCK* b = m_block.get();
  if (b->nType == MEDIA_BLOCK_VIDEO && b->dwStreamID == m_stream->dwStreamID) {
    AVDecoderPutData(m_codec.get(), b);
    const int64_t payload = int64_t(b->nDataEnd) - b->nDataOffset;
    return payload > 0 ? payload : 0;
  }
  if (b->nType == MEDIA_BLOCK_SUBPIC && m_subPicStream && b->dwStreamID == m_subPicStream->dwStreamID &&
      m_subDecoder && DVDSubPicPutData)
    DVDSubPicPutData(m_subDecoder, b);
  return 0;
}

AVVideoDecoder::Feed AVVideoDecoder::ReadOrDrain() {
  if (ReadBlock()) return Feed::kBlock;
  if (m_drained) return Feed::kEnded;
  AVDecoderPutData(m_codec.get(), nullptr);
  m_drained = true;
  return Feed::kDrained;
}

MEDIA_FRAME* AVVideoDecoder::NextFrame(int64_t subPicStart) {
  MEDIA_FRAME* f = AVDecoderGetNextFrame(m_codec.get());
  if (m_subDecoder && DVDSubPicGetNextFrame) {
    if (const SubPicFrame* sp = DVDSubPicGetNextFrame(m_subDecoder)) {
      if (m_subPic) {
        *m_subPic = *sp;
        m_subPic->llStartTime = subPicStart;
      }
    }
  }
  return f;
}

bool AVVideoDecoder::PastKeyWait(const MEDIA_FRAME* f) {
  if (!m_keySeen && f->video.bKeyFrame) m_keySeen = true;
  return m_keySeen;
}

bool AVVideoDecoder::SubPicVisible(int64_t t) const {
  if (!m_subPic || !m_subPic->pY) return false;
  return m_subPic->llStartTime < t && t < m_subPic->llStartTime + int64_t(m_subPic->nDuration);
}

void AVVideoDecoder::Present(MEDIA_FRAME* f, int64_t t) {
  const bool overlay = SubPicVisible(t);
  const bool deinterlace = m_style >= DEINTERLACE_DOUBLE_EVEN && m_style <= DEINTERLACE_BLEND_EVEN;
  if ((overlay || deinterlace) && m_work) {
    CopyVideoFrame(m_work.get(), f, true);
    if (deinterlace) DeinterlaceImage(m_work.get(), DEINTERLACE_STYLE(m_style));
    if (overlay) WriteSubPic(m_work.get(), m_subPic.get());
    m_current = m_work.get();
  } else {
    m_current = f;
  }
  YUVImage& img = m_current->video.image;
  if (img.nWidth > m_videoInfo->nWidth) img.nWidth = m_videoInfo->nWidth;
  if (img.nHeight > m_videoInfo->nHeight) img.nHeight = m_videoInfo->nHeight;
}

int AVVideoDecoder::Open(const wchar_t* path, const DecParam* param, int*) {
  if (!path) return 0;
  Close();
  const ElapsedClock clock;
  auto fail = [&] {
    Close();
    LogEx(L"AVVD Failed Load [%ls] cost %d ms.", path, clock.Milliseconds());
    return 0;
  };
  ProgramInfo* program = nullptr;
  m_stream = SelectFileStream(path, param, AV_STREAM_TYPE_VIDEO, m_info, &program);
  if (!m_stream) return fail();
  m_videoInfo = &m_stream->videoInfo;
  const int width = m_videoInfo->nWidth;
  const int height = m_videoInfo->nHeight;
  const double fps = m_videoInfo->dFrameRate;
  if (width <= 0 || height <= 0 || !(fps > 0) || !std::isfinite(fps)) return fail();

  const DEMUX_PARAM demuxParam{program->dwProgramID, 0};
  m_demux.reset(AVDemuxFileCreate(path, m_info->dwFourCC, 0, &demuxParam));
  if (!m_demux) return fail();
  {
    ExtraDataPtr extra(AVDemuxGetExtraData(m_demux.get(), m_stream->dwStreamID));
    m_codec.reset(AVDecoderInit(m_stream, extra.get()));
  }
  if (!m_codec) return fail();
  if (param && param->nDeinterlace != 0)
    SetExDecodeParam(DECODE_PARAM_DEINTERLACE, uint32_t(param->nDeinterlace), 0);

  m_work.reset(CreateYV12Frame(width, height, false, true));
  m_blockSize = AVDemuxGetMaxBlockSize(m_demux.get());
  if (!m_work || m_blockSize <= 0) return fail();
  m_block.reset(AVDemuxCreateBlock(MEDIA_BLOCK_VIDEO, m_blockSize));
  if (!m_block) return fail();

  for (int i = 0; i < kMaxBlocksWithoutTime && ReadBlock(); ++i) {
    if (m_block->llDTS != kNoTime) {
      m_startTime = m_block->llDTS;
      break;
    }
  }
  AVDemuxSeek(m_demux.get(), 0, DEMUX_SEEK_BLOCK, m_stream->dwStreamID);

  if (SubPicStreamInfo* sub = SelectSubPicStream(program, param)) {
    m_subPicStream = sub;
    ExtraDataPtr palette(AVDemuxGetExtraData(m_demux.get(), sub->dwStreamID));
    // The decoder copies a whole 16-entry palette; a shorter one is no palette.
    if (DVDSubPicCreate && palette && palette->pData[0] && palette->nSize[0] >= kSubPicPaletteBytes)
      m_subDecoder = DVDSubPicCreate(width, height, palette->pData);
    if (DVDSubPicCreate) {
      m_subPic.reset(new SubPicFrame);
      memset(m_subPic.get(), 0, sizeof(SubPicFrame));
    }
  }

  // The first key frame, at frame 0; not the read-ahead variant's Forward.
  m_position = 0;
  if (AVVideoDecoder::Forward(1) != 1) return fail();
  m_position = 0;
  // Frame indexes count from the presentation time of this first picture.
  m_originTime = m_last ? m_last->llPTS : kNoTime;
  LogEx(L"AVVD Successful to Load [%ls][%d]\r\n\t[%dx%d] %.02ffps cost %d ms.", path,
        param ? param->nProgramID : -1, width, height, fps, clock.Milliseconds());
  return 1;
}

int AVVideoDecoder::Forward(int count) {
  CSingleLock lock(&m_mutex);
  if (!IsOpen() || count <= 0) return 0;
  AVDemuxEnableMultiThread(m_demux.get(), 1);
  int got = 0;
  int64_t bytes = 0;
  MEDIA_FRAME* f = nullptr;
  for (;;) {
    f = NextFrame(FrameTime(m_position));
    if (IsPicture(f)) {
      if (PastKeyWait(f) && ++got >= count) break;
      bytes = 0;
      continue;
    }
    const Feed feed = ReadOrDrain();
    if (feed == Feed::kDrained) continue;
    if (feed == Feed::kEnded) {
      ClearPictures();
      return 0;
    }
    if (bytes > kMaxBytesWithoutPicture) {
      LogEx(L"continue put data %d bytes but not decoding one frame.\r\n", int(bytes));
      ClearPictures();
      return 0;
    }
    bytes += DispatchBlock();
  }
  m_last = f;
  Present(f, FrameTime(m_position));
  m_position += got;
  return got;
}

int AVVideoDecoder::Seek(int target, uint32_t accurate) {
  CSingleLock lock(&m_mutex);
  if (!IsOpen()) return 0;
  if ((target == m_position && m_position != 0) || (m_videoInfo->dwFlags & AV_STREAM_FLAG_NOSEEK_MASK))
    return m_position;
  const int before = m_position;
  AVDemuxEnableMultiThread(m_demux.get(), 0);
  // An accurate seek rests on the picture before the target, so that the next
  // Forward(1) delivers the target itself.
  const int wanted = accurate && target > 0 ? target - 1 : target;
  // The demuxer lands on a time stamp some way before the time asked for;
  // when the first key picture after it still lies beyond the wanted one,
  // ask again further back, and at last from the start of the file.
  int64_t back = 0;
  for (int attempt = 0;; ++attempt) {
    const int64_t time = FrameTime(target) - back;
    const bool fromStart = time <= 0 || attempt >= kSeekAttempts;
    if (DecodeTo(fromStart ? 0 : time, fromStart, wanted, accurate != 0, before) != kOvershot ||
        fromStart)
      break;
    back = back ? 2 * back : kSeekStepBack;
  }
  return m_position;
}

int AVVideoDecoder::IndexOf(const MEDIA_FRAME* f, int previous, int64_t firstBlockTime) const {
  int index = previous == kUnknownIndex ? kUnknownIndex : previous + 1;
  if (f->llPTS != kNoTime && m_originTime != kNoTime) {
    const int stamped = FrameIndexOf(f->llPTS, m_originTime);
    // A stamp never moves the count backwards within one run of pictures.
    if (index == kUnknownIndex || stamped > index) index = stamped;
  }
  if (index != kUnknownIndex) return index;
  // No stamps to go by: the first block's time gives the first key picture.
  int e = FrameIndexOf(firstBlockTime, m_startTime);
  if (e < 0) {
    LogEx(L"lost timestamp start = %" PRId64 " seek_start = %" PRId64, m_startTime, firstBlockTime);
    e = FrameIndexOf(firstBlockTime, 0);
  }
  return e;
}

AVVideoDecoder::SeekOutcome AVVideoDecoder::DecodeTo(int64_t time, bool fromStart, int wanted,
                                                     bool accurate, int before) {
  if (fromStart)
    AVDemuxSeek(m_demux.get(), 0, DEMUX_SEEK_BLOCK, m_stream->dwStreamID);
  else
    AVDemuxSeek(m_demux.get(), time, DEMUX_SEEK_TIME_ALT, m_stream->dwStreamID);
  AVDecoderReset(m_codec.get());
  m_drained = false;
  if (m_subDecoder) {
    if (DVDSubPicReset) DVDSubPicReset(m_subDecoder);
    if (m_subPic) memset(m_subPic.get(), 0, sizeof(SubPicFrame));
  }
  m_keySeen = false;
  // B pictures well before the wanted one are never shown: the codec may
  // skip them. A B picture is shown at its decoding time, which is at most a
  // few frames after the latest block time seen when it starts (a packet's
  // stamp belongs to its first picture); the margin covers that.
  const double frame = double(kUnitsPerSecond) / m_videoInfo->dFrameRate;
  const int64_t disposableBefore =
      accurate && m_originTime != kNoTime ? m_originTime + FrameTime(wanted) - int64_t(kDisposableMargin * frame)
                                          : kNoTime;
  int64_t latest = kNoTime;
  bool disposable = disposableBefore != kNoTime;
  int64_t first = kNoTime;
  int index = kUnknownIndex;
  MEDIA_FRAME* f = nullptr;
  for (;;) {
    // A sub-picture unit's own date counts from its packet, not from the
    // file (and the codec's pictures lag behind the blocks): it starts at the
    // picture the seek lands on, so that it shows after the seek as one met
    // while decoding forward does.
    f = NextFrame(FrameTime(wanted));
    if (IsPicture(f)) {
      const bool firstKey = !m_keySeen;
      if (!PastKeyWait(f)) continue;
      index = IndexOf(f, firstKey ? kUnknownIndex : index, first);
      if (firstKey && index > wanted && !fromStart) return kOvershot;
      if (!accurate || index >= wanted) break;
      continue;
    }
    const Feed feed = ReadOrDrain();
    if (feed == Feed::kDrained) continue;
    if (feed == Feed::kEnded) {
      // Past the end: the last index by the duration, without a picture.
      ClearPictures();
      m_position = RoundIndex(m_videoInfo->dDuration * m_videoInfo->dFrameRate) - 1;
      return kEnded;
    }
    MEDIA_BLOCK* b = m_block.get();
    if (first == kNoTime) first = b->llDTS;
    if (b->nType == MEDIA_BLOCK_VIDEO && b->dwStreamID == m_stream->dwStreamID) {
      // The demuxer's repaired decoding time where the block has one.
      const int64_t t = b->llDTS != kNoTime ? b->llDTS : b->llPTS;
      if (disposable && t != kNoTime) {
        latest = latest == kNoTime ? t : std::max(latest, t);
        if (latest >= disposableBefore) disposable = false;
      }
      if (disposable && latest != kNoTime)
        b->dwFlags |= MEDIA_BLOCK_DISPOSABLE;
      else
        b->dwFlags &= ~MEDIA_BLOCK_DISPOSABLE;
    }
    DispatchBlock();
  }
  m_last = f;
  Present(f, FrameTime(before));
  m_position = index;
  return kLanded;
}

double AVVideoDecoder::Seek(double seconds, uint32_t flag) {
  if (!IsOpen()) return -1;
  const double fps = m_videoInfo->dFrameRate;
  const int k = Seek(RoundIndex(seconds * fps), flag);
  return double(k) / fps;
}

int AVVideoDecoder::SetExDecodeParam(uint32_t id, uint32_t value, uint32_t) {
  CSingleLock lock(&m_mutex);
  if (id != DECODE_PARAM_DEINTERLACE || int32_t(value) == m_style) return 0;
  m_style = int32_t(value);
  if (m_last) Present(m_last, FrameTime(m_position));
  return 0;
}
