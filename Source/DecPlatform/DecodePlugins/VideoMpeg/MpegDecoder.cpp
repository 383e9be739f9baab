#include "MpegDecoder.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "DemuxHost/DemuxInterface.h"
#include "LogClient.h"
#include "Programs/MediaInfo.h"
#include "TimeBase.h"

namespace {

constexpr size_t kParseBufferSize = 0x100000;
constexpr size_t kParseBufferStep = 10240;
// libmpeg2 states that do not consume input; far more of them in a row than
// any stream produces means it is stuck.
constexpr int kMaxIdleStates = 1 << 16;
const uint8_t kSequenceEndCode[4] = {0x00, 0x00, 0x01, 0xB7};

int32_t SaturateInt32(int64_t v) {
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return int32_t(v);
}

}  // namespace

MpegDecoder::MpegDecoder() = default;

MpegDecoder::~MpegDecoder() { Close(); }

bool MpegDecoder::Init(const StreamInfo* stream) {
  if (!stream) return false;
  Close();
  m_parseBuffer.assign(kParseBufferSize, 0);
  m_decoder = mpeg2_init();
  if (!m_decoder) return false;

  const xVideoInfo& vi = stream->videoInfo;
  m_frame = MEDIA_FRAME{};
  m_frame.nType = MEDIA_FRAME_VIDEO;
  m_frame.video.nKind = MEDIA_FRAME_KIND_PICTURE;
  YUVImage& img = m_frame.video.image;
  img.nFormat = MEDIA_FORMAT_YV12;
  img.nWidth = vi.nWidth;
  img.nHeight = vi.nHeight;
  img.nPitchY = vi.nWidth;
  img.nPitchU = (vi.nWidth + 1) / 2;
  img.nPitchV = (vi.nWidth + 1) / 2;
  m_frame.llTimeStamp = -1;
  m_frame.llPTS = -1;

  m_lastTime = -1;
  m_pendingBytes = 0;
  m_repeat = false;
  m_endQueued = false;
  m_frameDuration = 0;
  // A missing or absurd rate leaves it to the sequence header's frame period.
  const double seconds = vi.dFrameRate > 0 ? 1.0 / vi.dFrameRate : 0.0;
  if (std::isfinite(seconds) && seconds > 0 && seconds < 1e6)
    m_frameDuration = int64_t(seconds * double(kUnitsPerSecond));
  return true;
}

int MpegDecoder::PutData(const MEDIA_BLOCK* block) {
  if (!m_decoder) return 0;
  if (!block) {
    // End of stream: the end code lets libmpeg2 give up its last reference
    // picture.
    if (!m_endQueued) {
      m_input.PutData(kSequenceEndCode, int(sizeof(kSequenceEndCode)), -1);
      m_endQueued = true;
    }
    return 0;
  }
  const int64_t length = int64_t(block->nDataEnd) - block->nDataOffset;
  if (length <= 0 || block->nDataOffset < 0 || !block->pBuffer) return 1;
  m_input.PutData(block->pBuffer + block->nDataOffset, int(length), block->llDTS);
  m_endQueued = false;
  return 0;
}

bool MpegDecoder::FeedParser() {
  const int n = m_input.GetValidSize();
  if (n <= 0) return false;
  size_t capacity = m_parseBuffer.size();
  while (size_t(n) > capacity) capacity += kParseBufferStep;
  if (capacity != m_parseBuffer.size()) {
    std::vector<uint8_t> grown(capacity);  // libmpeg2 holds nothing of the old one now
    m_parseBuffer.swap(grown);
  }
  const int got = m_input.GetData(m_parseBuffer.data(), n, 0);
  if (got <= 0) return false;
  m_pendingBytes += got;
  mpeg2_buffer(m_decoder, m_parseBuffer.data(), m_parseBuffer.data() + got);
  return true;
}

void MpegDecoder::NotePicture(const mpeg2_info_t* info) {
  const mpeg2_picture_t* pic = info->current_picture;
  if (!pic || !info->sequence) return;
  // libmpeg2 reports the two bits as flags only in interlaced sequences; in
  // progressive ones it folds them into the field count (6: both, 4: repeat
  // only).
  if (info->sequence->flags & SEQ_FLAG_PROGRESSIVE_SEQUENCE) {
    m_repeatFirstField = pic->nb_fields >= 4;
    m_topFieldFirst = pic->nb_fields == 6;
  } else {
    m_repeatFirstField = (pic->flags & PIC_FLAG_REPEAT_FIRST_FIELD) != 0;
    m_topFieldFirst = (pic->flags & PIC_FLAG_TOP_FIELD_FIRST) != 0;
  }
}

MEDIA_FRAME* MpegDecoder::GetNextFrame() {
  if (!m_decoder) return nullptr;
  if (m_repeat) {
    m_repeat = false;
    if (m_lastTime != -1) m_lastTime += m_frameDuration;
    m_frame.llTimeStamp = m_lastTime;
    m_frame.llPTS = m_lastTime;
    return &m_frame;
  }
  for (int idle = 0; idle < kMaxIdleStates; ++idle) {
    const mpeg2_state_t state = mpeg2_parse(m_decoder);
    switch (state) {
      case STATE_BUFFER:
        if (!FeedParser()) return nullptr;
        idle = 0;
        break;
      case STATE_PICTURE:
      case STATE_PICTURE_2ND:
        NotePicture(mpeg2_info(m_decoder));
        break;
      case STATE_SLICE:
      case STATE_END:
      case STATE_INVALID_END: {
        const mpeg2_info_t* info = mpeg2_info(m_decoder);
        if (info->display_fbuf && info->sequence) return Deliver(info);
        break;
      }
      default:
        break;
    }
  }
  Log(L"MpegDecoder: libmpeg2 makes no progress; input dropped.");
  m_input.Reset();
  return nullptr;
}

MEDIA_FRAME* MpegDecoder::Deliver(const mpeg2_info_t* info) {
  const int64_t held = mpeg2_getpos(m_decoder);
  const int64_t consumed = m_pendingBytes - held;
  m_pendingBytes = held;

  const mpeg2_picture_t* pic = info->display_picture;
  m_frame.video.bKeyFrame =
      pic && (pic->flags & PIC_MASK_CODING_TYPE) == PIC_FLAG_CODING_TYPE_I ? 1 : 0;

  // libmpeg2's buffers are laid out at the coded size: rows are
  // coded-width (and chroma-width) bytes apart, whatever the picture width.
  const mpeg2_sequence_t* seq = info->sequence;
  YUVImage& img = m_frame.video.image;
  img.pY = info->display_fbuf->buf[0];
  img.pU = info->display_fbuf->buf[1];
  img.pV = info->display_fbuf->buf[2];
  img.pA = nullptr;
  img.nWidth = int32_t(seq->picture_width);
  img.nHeight = int32_t(seq->picture_height);
  img.nPitchY = int32_t(seq->width);
  img.nPitchU = int32_t(seq->chroma_width);
  img.nPitchV = int32_t(seq->chroma_width);

  if (m_frameDuration <= 0 && seq->frame_period > 0)
    m_frameDuration = RescaleTime(seq->frame_period, kUnitsPerSecond, 27000000);

  // No bytes consumed means no time stamp of its own: the front entry belongs
  // to later bytes.
  int64_t pts = consumed > 0 ? m_input.GetPTS(int(std::min<int64_t>(consumed, INT_MAX))) : -1;
  if (pts == -1 && m_lastTime != -1) pts = m_lastTime + m_frameDuration;
  const int64_t next = m_input.GetPTS(0);
  m_frame.nDuration =
      (next == -1 || pts == -1) ? SaturateInt32(m_frameDuration) : SaturateInt32(next - pts);
  m_lastTime = pts;
  m_frame.llTimeStamp = pts;
  m_frame.llPTS = pts;

  if (m_repeatFirstField && m_topFieldFirst) m_repeat = true;
  return &m_frame;
}

void MpegDecoder::Reset() {
  if (m_decoder) mpeg2_reset(m_decoder, 0);
  m_input.Reset();
  m_repeat = false;
  m_lastTime = -1;
  m_pendingBytes = 0;
  m_endQueued = false;
}

void MpegDecoder::Close() {
  if (m_decoder) {
    mpeg2_close(m_decoder);
    m_decoder = nullptr;
  }
  m_frame.video.image.pY = nullptr;
  m_frame.video.image.pU = nullptr;
  m_frame.video.image.pV = nullptr;
  m_parseBuffer.clear();
  m_parseBuffer.shrink_to_fit();
  m_input.Reset();
}
