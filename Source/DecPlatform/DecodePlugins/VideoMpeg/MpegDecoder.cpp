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
// A presentation time this far from the block's decoding time is not one the
// reordering of pictures explains: the demuxer repaired a jump in the
// decoding times only.
constexpr int64_t kMaxReorderDelay = 20000000;  // 2 s

int32_t SaturateInt32(int64_t v) {
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return int32_t(v);
}

unsigned CodingType(const mpeg2_picture_t* pic) { return pic->flags & PIC_MASK_CODING_TYPE; }

// The time that goes with the pictures starting in a block.
int64_t BlockTime(const MEDIA_BLOCK* block) {
  const int64_t pts = block->llPTS;
  const int64_t dts = block->llDTS;
  if (pts < 0) return -1;
  if (dts >= 0 && (pts < dts || pts - dts > kMaxReorderDelay)) return -1;
  return pts;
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
  m_repeat = false;
  m_endQueued = false;
  ForgetPictures();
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
      m_disposable.push_back(false);
      m_endQueued = true;
    }
    return 0;
  }
  const int64_t length = int64_t(block->nDataEnd) - block->nDataOffset;
  if (length <= 0 || block->nDataOffset < 0 || !block->pBuffer) return 1;
  if (m_input.PutData(block->pBuffer + block->nDataOffset, int(length), BlockTime(block)) <= 0) {
    // Not stored: drop its entry again so that entries and bytes stay paired.
    m_input.Reset();
    m_disposable.clear();
    return 0;
  }
  m_disposable.push_back((block->dwFlags & MEDIA_BLOCK_DISPOSABLE) != 0);
  m_endQueued = false;
  return 0;
}

// Hands libmpeg2 the bytes of one put, with the put's time stamp as the tag
// of the picture that starts in it.
bool MpegDecoder::FeedParser() {
  const int valid = m_input.GetValidSize();
  if (valid <= 0) return false;
  int n = valid;
  const auto& codes = m_input.TimeCodes();
  const bool onePut = !codes.empty() && codes.front().nLength > 0 && codes.front().nLength <= valid &&
                      m_disposable.size() == codes.size();
  if (onePut) n = codes.front().nLength;
  size_t capacity = m_parseBuffer.size();
  while (size_t(n) > capacity) capacity += kParseBufferStep;
  if (capacity != m_parseBuffer.size()) {
    std::vector<uint8_t> grown(capacity);  // libmpeg2 holds nothing of the old one now
    m_parseBuffer.swap(grown);
  }
  const int got = m_input.GetData(m_parseBuffer.data(), n, 0);
  if (got <= 0) return false;
  const int64_t time = m_input.GetPTS(got);
  if (onePut && got == n) {
    m_parsingDisposable = m_disposable.front();
    m_disposable.pop_front();
  } else {
    m_parsingDisposable = false;
    m_disposable.clear();
  }
  if (time >= 0)
    mpeg2_tag_picture(m_decoder, uint32_t(uint64_t(time)), uint32_t(uint64_t(time) >> 32));
  mpeg2_buffer(m_decoder, m_parseBuffer.data(), m_parseBuffer.data() + got);
  return true;
}

void MpegDecoder::NoteFieldFlags(const mpeg2_info_t* info) {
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

// A new picture header: decide whether it is worth decoding and remember it.
// Pictures before the first I picture, and the B pictures that lean on a
// picture from before it, come out of buffers that were never decoded into;
// B pictures of disposable blocks are not wanted.
void MpegDecoder::StartPicture(const mpeg2_info_t* info) {
  const mpeg2_picture_t* pic = info->current_picture;
  if (!pic) return;
  const unsigned type = CodingType(pic);
  bool skip = false;
  if (!m_intraSeen) {
    if (type == PIC_FLAG_CODING_TYPE_I) {
      m_intraSeen = true;
      m_leadingB = !(info->gop && (info->gop->flags & GOP_FLAG_CLOSED_GOP));
    } else {
      skip = true;
    }
  } else if (type == PIC_FLAG_CODING_TYPE_B) {
    skip = m_leadingB || m_parsingDisposable;
  } else {
    m_leadingB = false;
  }
  mpeg2_skip(m_decoder, skip ? 1 : 0);
  SkipUnsafeField(info);

  // A slot libmpeg2 fills again has no earlier picture left to display.
  m_pending.erase(std::remove_if(m_pending.begin(), m_pending.end(),
                                 [pic](const Pending& p) { return p.picture == pic; }),
                  m_pending.end());
  int64_t time = -1;
  if (pic->flags & PIC_FLAG_TAGS) time = int64_t((uint64_t(pic->tag2) << 32) | pic->tag);
  m_pending.push_back({pic, time, false});
}

// libmpeg2 decodes a field picture in whole field macroblock rows, 32
// frame lines each, and its buffers are only 16-line aligned in MPEG-1 and
// progressive sequences: such a field (only a damaged stream has one) would
// be written past the buffer's end, so its slices are not decoded.
void MpegDecoder::SkipUnsafeField(const mpeg2_info_t* info) {
  const mpeg2_picture_t* pic = info->current_picture;
  const mpeg2_sequence_t* seq = info->sequence;
  if (!pic || !seq || pic->nb_fields != 1) return;
  const bool fieldSequence = (seq->flags & SEQ_FLAG_MPEG2) && !(seq->flags & SEQ_FLAG_PROGRESSIVE_SEQUENCE);
  if (fieldSequence && seq->height >= 32 && seq->height % 32 == 0) return;
  mpeg2_skip(m_decoder, 1);
  if (!m_fieldLogged) Log(L"MpegDecoder: a field picture in a progressive sequence is skipped.");
  m_fieldLogged = true;
}

// Lets libmpeg2 take on the new sequence it announced: until then it holds
// the old size's buffers with the new size's geometry, and a reset would
// keep both, so that the next picture is written past those buffers.
void MpegDecoder::FinishSizeChange() {
  if (!m_decoder || !m_sizeChangePending) return;
  m_sizeChangePending = false;
  for (int i = 0; i < 4; ++i) {
    const mpeg2_state_t state = mpeg2_parse(m_decoder);
    if (state == STATE_SEQUENCE || state == STATE_BUFFER) return;
  }
  // Not where it should be: start from nothing, the next sequence header
  // sets everything up again.
  mpeg2_reset(m_decoder, 1);
}

void MpegDecoder::FinishPicture(const mpeg2_info_t* info) {
  const mpeg2_picture_t* pic = info->current_picture;
  if (!pic || (pic->flags & PIC_FLAG_SKIP)) return;
  for (Pending& p : m_pending)
    if (p.picture == pic) p.decoded = true;
}

void MpegDecoder::ForgetPictures() {
  m_pending.clear();
  m_intraSeen = false;
  m_leadingB = false;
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
    const mpeg2_info_t* info = mpeg2_info(m_decoder);
    switch (state) {
      case STATE_BUFFER:
        if (!FeedParser()) return nullptr;
        idle = 0;
        break;
      case STATE_SEQUENCE:
        // A first or changed sequence: libmpeg2 allocates its buffers anew.
        m_sizeChangePending = false;
        ForgetPictures();
        break;
      case STATE_PICTURE:
        StartPicture(info);
        NoteFieldFlags(info);
        break;
      case STATE_PICTURE_2ND:
        SkipUnsafeField(info);
        NoteFieldFlags(info);
        break;
      case STATE_SLICE:
        FinishPicture(info);
        if (MEDIA_FRAME* f = Display(info)) return f;
        break;
      case STATE_INVALID_END:
        m_sizeChangePending = true;
        if (MEDIA_FRAME* f = Display(info)) return f;
        break;
      case STATE_END:
        if (MEDIA_FRAME* f = Display(info)) return f;
        break;
      default:
        break;
    }
  }
  Log(L"MpegDecoder: libmpeg2 makes no progress; input dropped.");
  m_input.Reset();
  m_disposable.clear();
  return nullptr;
}

// The picture libmpeg2 displays now, if it is one of this sequence that was
// decoded; a display of any other slot reads memory libmpeg2 freed or never
// filled.
MEDIA_FRAME* MpegDecoder::Display(const mpeg2_info_t* info) {
  const mpeg2_picture_t* pic = info->display_picture;
  if (!pic || !info->display_fbuf || !info->sequence) return nullptr;
  const auto it = std::find_if(m_pending.begin(), m_pending.end(),
                               [pic](const Pending& p) { return p.picture == pic; });
  if (it == m_pending.end()) return nullptr;
  const Pending shown = *it;
  m_pending.erase(it);

  const mpeg2_sequence_t* seq = info->sequence;
  if (m_frameDuration <= 0 && seq->frame_period > 0)
    m_frameDuration = RescaleTime(seq->frame_period, kUnitsPerSecond, 27000000);
  // Display order: a picture without a stamp of its own follows the one
  // before it by a frame.
  int64_t time = shown.time;
  if (time == -1 && m_lastTime != -1) time = m_lastTime + m_frameDuration;
  m_lastTime = time;
  if (!shown.decoded) return nullptr;

  m_frame.video.bKeyFrame = CodingType(pic) == PIC_FLAG_CODING_TYPE_I ? 1 : 0;
  // A frame picture of two fields from different instants.
  const bool interlaced =
      !(seq->flags & SEQ_FLAG_PROGRESSIVE_SEQUENCE) && !(pic->flags & PIC_FLAG_PROGRESSIVE_FRAME);
  m_frame.video.nReserved =
      interlaced ? MEDIA_PICTURE_INTERLACED | ((pic->flags & PIC_FLAG_TOP_FIELD_FIRST) ? MEDIA_PICTURE_TOP_FIELD_FIRST : 0)
                 : 0;
  // libmpeg2's buffers are laid out at the coded size: rows are
  // coded-width (and chroma-width) bytes apart, whatever the picture width.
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
  m_frame.nDuration = SaturateInt32(m_frameDuration);
  m_frame.llTimeStamp = time;
  m_frame.llPTS = time;

  if (m_repeatFirstField && m_topFieldFirst) m_repeat = true;
  return &m_frame;
}

void MpegDecoder::Reset() {
  FinishSizeChange();
  if (m_decoder) mpeg2_reset(m_decoder, 0);
  m_input.Reset();
  m_disposable.clear();
  m_parsingDisposable = false;
  ForgetPictures();
  m_repeat = false;
  m_lastTime = -1;
  m_endQueued = false;
}

void MpegDecoder::Close() {
  m_sizeChangePending = false;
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
  m_disposable.clear();
  ForgetPictures();
}
