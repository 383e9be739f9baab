/*
 * Maps one video file's frames onto its slot on the slideshow timeline. Construction copies both
 * watermark bitmaps and reads the source's stream information. From that it works out the output
 * and source frame counts and their ratio. The decoder and processor are opened only in Start,
 * which Next, TakeFrame and both Seeks call on first use. Next moves one output frame on, either
 * repeating the held picture or stepping the processor, by comparing produced and consumed counts
 * against m_framesPerSource. TakeFrame returns the held picture and refreshes the audio-video
 * offset, and End releases everything so the next use starts again from dSourceBegin.
 */
#include "VideoClip.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "AVEffect.h"
#include "EffectSettings.h"
#include "DecodeFront/DecodeFront.h"
#include "LogClient.h"
#include "TimeBase.h"

namespace {

// The unit is 100 ns: 20,000,000 × 100 ns = 2 s. When a mark's stamp is farther than this from the
// frame's stamp, TakeFrame drops the offset to 0.
constexpr int64_t kMarkDistance = 20000000;  // 2 s

// Pixel bytes of a bitmap from its size and depth. The header's image size
// is 0 for uncompressed pictures, so it cannot be trusted for the copy.
size_t BitmapBytes(const tagBITMAPINFOHEADER& h) {
  const size_t w = size_t(std::abs(int64_t(h.biWidth))), rows = size_t(std::abs(int64_t(h.biHeight)));
  // Planar case, full-size plane pair plus quarter-size plane pair, with odd sizes rounded up:
  // w=5, rows=3 gives 2·15 + 2·3·2 = 42 bytes.
  if (h.biBitCount == kWatermarkPlanarBits) return 2 * w * rows + 2 * ((w + 1) / 2) * ((rows + 1) / 2);
  // Each row is padded to 4 bytes: w=3 at 24 bits gives (72+31)/32·4 = 12 bytes per row instead of
  // 9; w=16 at 32 bits gives 64 bytes per row, 1024 for 16 rows.
  return (w * h.biBitCount + 31) / 32 * 4 * rows;
}

// A copy of the header (with its first colour entry) and of the pixels;
// null bits are taken from behind the header.
void CopyWatermark(tagBITMAPINFO*& bmi, uint8_t*& bits) {
  const tagBITMAPINFO* from = bmi;
  const uint8_t* pixels = bits;
  // Both outputs are cleared before any check, so every early return leaves the pair null; the
  // caller's buffers are read but never freed here.
  bmi = nullptr;
  bits = nullptr;
  if (!from) return;
  if (!pixels) pixels = reinterpret_cast<const uint8_t*>(from) + sizeof(tagBITMAPINFOHEADER);
  const size_t bytes = BitmapBytes(from->bmiHeader);
  auto* header = new (std::nothrow) tagBITMAPINFO(*from);
  // The copy carries 16 extra bytes past the pixels, zeroed below.
  auto* copy = new (std::nothrow) uint8_t[bytes + 16];
  // If either allocation fails, both are freed and the watermark is dropped (both pointers stay
  // null); no error reaches the caller.
  if (!header || !copy) {
    delete header;
    delete[] copy;
    return;
  }
  memcpy(copy, pixels, bytes);
  memset(copy + bytes, 0, 16);
  bmi = header;
  bits = copy;
}

void ReleaseWatermark(tagBITMAPINFO*& bmi, uint8_t*& bits) {
  delete bmi;
  delete[] bits;
  bmi = nullptr;
  bits = nullptr;
}

}  // namespace

// The records are copied, so the watermark pointers first point into caller memory; CopyWatermark
// swaps them for owned copies, which lets the caller free its bitmap once the clip is added. Init
// runs here so the settled interval can be read straight after construction.
VideoClip::VideoClip(const wchar_t* path, const VideoProcessParam* param, const VideoSlideParam* slide)
    : m_param(*param), m_slide(*slide), m_path(path) {
  CopyWatermark(m_slide.watermark.pbmi, m_slide.watermark.pBits);
  CopyWatermark(m_param.userWatermark.pbmi, m_param.userWatermark.pBits);
  Init();
}

VideoClip::~VideoClip() {
  // End releases the processor and source before the watermark copies they were given are freed.
  End();
  ReleaseWatermark(m_slide.watermark.pbmi, m_slide.watermark.pBits);
  ReleaseWatermark(m_param.userWatermark.pbmi, m_param.userWatermark.pBits);
}

void VideoClip::Init() {
  StreamInfo s{};
  // On failure m_srcInfo stays zeroed and m_outTotal stays 0, so Next never yields a frame for
  // this clip.
  if (!FindSourceStream(m_path.c_str(), m_param.dwDecoderFourCC, &m_param.decParam, AV_STREAM_TYPE_VIDEO, &s)) {
    LogEx(L"VC::GetVideoInfo failed with decType[%d].", int(m_param.dwDecoderFourCC));
    return;
  }
  m_srcInfo = s.videoInfo;
  LogEx(L"VC::Source Video Info: (%dx%d) %ffps, %f seconds, flag[%d].", m_srcInfo.nWidth, m_srcInfo.nHeight,
        m_srcInfo.dFrameRate, m_srcInfo.dDuration, int(m_srcInfo.dwFlags));
  // Sources of 1 ms or less skip both steps, so m_outInfo stays zeroed and the clip has 0 output
  // frames.
  if (m_srcInfo.dDuration > 0.001) {
    CheckParam();
    FlushVideoInfo();
  }
}

void VideoClip::CheckParam() {
  const ClipInterval c = CheckInterval(m_param.dStart, m_param.dEnd, m_param.dSourceBegin, m_param.dSourceEnd,
                                       m_srcInfo.dDuration, m_srcInfo.dwFlags);
  m_outDuration = c.outDuration;
  m_srcDuration = c.srcDuration;
  const double outRate = SaneFrameRate(m_slide.dFrameRate);
  const double srcRate = SaneFrameRate(m_srcInfo.dFrameRate);
  // The sane rate is written back, so every later method uses the same rate.
  m_slide.dFrameRate = outRate;
  // 29.97 fps over 3 s gives round(89.91) = 90 output frames.
  m_outTotal = std::max(0, RoundToInt32(outRate * m_outDuration));
  if (std::fabs(outRate - srcRate) >= 1e-6) {
    // For a 25 fps source over 3 s there are 75 source frames, so m_framesPerSource = 90/75 = 1.2
    // output frames per source frame.
    m_srcTotal = std::max(0, RoundToInt32(srcRate * m_srcDuration));
    m_framesPerSource = m_srcTotal > 0 ? double(m_outTotal) / double(m_srcTotal) : 1.0;
    // A source with no frames leaves conversion off with a ratio of 1.
    m_rateConversion = m_srcTotal > 0;
  } else {
    m_srcTotal = m_outTotal;
    m_framesPerSource = 1.0;
    m_rateConversion = false;
  }
  // The processor is given a resize only when the size differs or a non-zero resize method is
  // asked for.
  m_resize = !(m_slide.nWidth == m_srcInfo.nWidth && m_slide.nHeight == m_srcInfo.nHeight &&
               m_param.nResizeMethod == 0);
}

void VideoClip::FlushVideoInfo() {
  const double rate = SaneFrameRate(m_slide.dFrameRate);
  m_outInfo.nWidth = m_slide.nWidth;
  m_outInfo.nHeight = m_slide.nHeight;
  m_outInfo.dFrameRate = rate;
  m_outInfo.nAspectX = m_srcInfo.nAspectX;
  m_outInfo.nAspectY = m_srcInfo.nAspectY;
  m_outInfo.dwCompression = m_slide.dwFourCC;
  m_outInfo.nBitCount = m_slide.nBitCount;
  m_outInfo.dwFlags = m_srcInfo.dwFlags;
  // Duration comes from the rounded frame count: 90 / 29.97 ≈ 3.003 s.
  m_outInfo.dDuration = rate > 0 ? m_outTotal / rate : 0;
}

bool VideoClip::CreateDecoder() {
  m_source = VDInit(m_path.c_str(), &m_param.decParam, nullptr, m_param.dwDecoderFourCC);
  if (!m_source) return false;
  const RESIZE_PARAM resize{m_slide.nWidth, m_slide.nHeight, m_param.nInterpolation, m_param.nResizeMethod};
  // The clip counts frames itself, so the source keeps its own timing: an
  // even clock over it would seek by the stream's start time and land late
  // on files whose first picture is not stamped 0. The processor keeps a
  // copy of the last picture, which the clip shows on once the source has
  // ended and the decoder's own buffers are gone.
  m_proc = PCVideoInit(m_source, m_resize ? &resize : nullptr, -1.0, true);
  // On failure the source is released too, so nothing stays half-open.
  if (!m_proc) {
    VDRelease(m_source);
    m_source = nullptr;
    return false;
  }
  ApplyPictureSettings(m_proc, m_param.rtCrop, m_param.nBrightness, m_param.nContrast, m_param.nSaturation,
                       m_param.dwFilterFlags, m_param.dwFlipFlags, m_param.nDeinterlace);
  ApplyWatermark(m_proc, m_slide.watermark);
  const UserWatermarkParam& user = m_param.userWatermark;
  // The user watermark is applied only when both copies were made.
  if (user.pbmi && user.pBits)
    PCSetUserWatermarkImage(m_proc, user.pbmi, user.pBits, &user.rtPlace, user.nOpacity, 0);
  return true;
}

int VideoClip::Start() {
  // m_started is set even if loading fails, so later calls do not retry; they find m_proc null and
  // return 0 or a null frame.
  m_started = true;
  if (!m_proc && !CreateDecoder()) {
    LogEx(L"VC::Failed to load[%ls]", m_path.c_str());
    return 0;
  }
  // The source is placed at dSourceBegin and its picture is held, so TakeFrame has a frame before
  // the first Next.
  PCVideoSeek(m_proc, m_param.dSourceBegin, 1);
  m_frame = m_proc->GetFrame();
  m_consumed = m_produced = m_counter = 0;
  return 1;
}

int VideoClip::Next() {
  if (!m_started) Start();
  if (!m_proc || m_produced >= m_outTotal) return 0;
  if (m_rateConversion) {
    for (;;) {
      // d is the produced count owed after consuming one more source frame. With ratio 1.2: d=1
      // steps at consumed 0 and 1; at consumed 2, round(3.6)=4 minus 2 gives d=2, so the frame
      // repeats; then d=1 steps again, giving 6 output frames per 5 source frames.
      const int64_t d = RoundToInt64((m_consumed + 1) * m_framesPerSource) - m_produced;
      if (d == 1) break;
      if (d > 1) {
        // Behind the output: the current frame repeats.
        ++m_produced;
        ++m_counter;
        return 1;
      }
      // d < 1 means the source runs ahead, and one source frame is skipped. With ratio 0.4,
      // round(0.4)=0 skips frame one, then round(0.8)=1 steps, so every other source frame is
      // shown.
      const int moved = m_proc->Forward(1);
      m_frame = m_proc->GetFrame();
      // If the source runs dry while skipping, the clip stops, although m_frame was already
      // refreshed.
      if (moved < 1) return 0;
      ++m_consumed;
    }
  }
  const int moved = m_proc->Forward(1);
  // Once the source has none, the processor's copy of its last frame.
  m_frame = m_proc->GetFrame();
  if (moved < 1) return 0;
  ++m_consumed;
  ++m_produced;
  ++m_counter;
  return 1;
}

int VideoClip::Forward(int count) { return NextTimes(*this, count); }

MEDIA_FRAME* VideoClip::TakeFrame() {
  if (!m_started) Start();
  int64_t stamp, output;
  const double rate = SaneFrameRate(m_slide.dFrameRate);
  if (m_frame && m_frame->llTimeStamp != kNoTime && rate > 0 && AvMarkGet(&stamp, &output)) {
    // m_counter frames have been produced since the last start or seek, so this subtracts their
    // output time from the frame's stamp. For example, 50 frames at 25 fps subtracts 2 s
    // (20,000,000 units). The offset is updated only when the frame has a stamp, the rate is
    // positive and a mark exists; otherwise the previous offset stays.
    const int64_t local = m_frame->llTimeStamp - RoundToInt64(m_counter / rate * 1e7);
    m_avOffset = (output - stamp) + local;
    if (std::llabs(stamp - m_frame->llTimeStamp) > kMarkDistance) m_avOffset = 0;
  }
  return m_frame;
}

double VideoClip::Seek(double seconds, uint32_t /*flags*/) {
  if (!m_started) Start();
  if (!m_proc) return 0;
  const double begin = m_param.dSourceBegin;
  const double rate = SaneFrameRate(m_slide.dFrameRate);
  // The clip time is divided by the ratio and shifted by dSourceBegin: with 2.4 s, ratio 1.2 and
  // begin 0, the source is sought to 2.0 s.
  const double r = PCVideoSeek(m_proc, std::max(seconds, 0.0) / m_framesPerSource + begin, 1);
  m_frame = m_proc->GetFrame();
  // A negative result leaves the consumed and produced counts as they were.
  if (r > -0.00001) {
    // With r=2.0, begin 0 and rate 30, consumed becomes 60 and produced becomes trunc(72.5) = 72;
    // the return value is 2.0·1.2 = 2.4.
    m_consumed = int32_t(std::trunc((r - begin) * rate + 0.5));
    m_produced = int32_t(std::trunc(m_consumed * m_framesPerSource + 0.5));
  }
  m_counter = 0;
  return (r - begin) * m_framesPerSource;
}

int VideoClip::Seek(int frame, uint32_t flags) {
  if (!m_started) Start();
  if (!m_proc) return 0;
  const double rate = SaneFrameRate(m_slide.dFrameRate);
  const double srcRate = SaneFrameRate(m_srcInfo.dFrameRate);
  if (srcRate <= 0) return 0;
  // With begin 0, frame 60 and ratio 1.2, the index is 50, which is sought to 50/25 = 2.0 s for a
  // 25 fps source; produced becomes round(72) = 72.
  const double index = std::trunc((m_param.dSourceBegin * rate + frame) / m_framesPerSource + 0.5);
  m_proc->Seek(index / srcRate, flags);
  m_frame = m_proc->GetFrame();
  m_consumed = frame;
  m_produced = RoundToInt32(frame * m_framesPerSource);
  m_counter = 0;
  return m_produced;
}

double VideoClip::GetOffset() const {
  const double rate = SaneFrameRate(m_slide.dFrameRate);
  return rate > 0 ? m_produced / rate : 0;
}

void VideoClip::End() {
  // The processor is released before the source it was built over. Clearing m_started makes the
  // next use restart from dSourceBegin.
  if (m_proc) PCVideoRelease(m_proc);
  if (m_source) VDRelease(m_source);
  m_proc = nullptr;
  m_source = nullptr;
  m_frame = nullptr;
  m_started = false;
}
