/*
 * Puts a borrowed source decoder's pictures through the edit chain. The constructor takes the
 * geometry from the source's stream info and, when a positive frame rate results, reads every
 * frame through an owned VideoEvenProcess. Each GetFrame call runs RunChain under m_lock. RunChain
 * takes the current YV12 frame (or the kept copy) and redoes the layout if the size changed. It
 * then crops, resamples or copies into the work picture, and applies adjustments, filters, flips
 * and watermarks in that order. Layout stores the source and destination descriptions that
 * Resample later checks and uses. Publish mirrors m_out into the stream info that callers see.
 */
#include "VideoProcess.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "FrameCapture.h"
#include "PictureFilters.h"

namespace {

constexpr double kRateEpsilon = 0.001;

// False for a null frame, so a cached picture that does not exist yet counts as a size mismatch
// and gets created.
bool SameSize(const MEDIA_FRAME* f, int width, int height) {
  return f && f->video.image.nWidth == width && f->video.image.nHeight == height;
}

// Clears a packed work picture to black, exactly its planes.
void ClearPicture(MEDIA_FRAME* f) {
  YUVImage& img = f->video.image;
  // Chroma planes have half the rows, rounded up: a 5-row picture has 3 chroma rows. The values 16
  // and 128 are video-range black and neutral chroma.
  const size_t rows = size_t((img.nHeight + 1) / 2);
  memset(img.pY, 16, size_t(img.nHeight) * img.nPitchY);
  memset(img.pU, 128, rows * img.nPitchU);
  memset(img.pV, 128, rows * img.nPitchV);
}

// Clamps a 64-bit size to 0..INT32_MAX, so a derived display size never turns negative or wraps.
int Saturate(int64_t v) { return int(std::min<int64_t>(std::max<int64_t>(v, 0), INT32_MAX)); }

}  // namespace

VideoProcess::VideoProcess(VideoDecoder* source, const RESIZE_PARAM* resize, double rate, bool keepLastFrame)
    : m_source(source), m_inner(source), m_keepLast(keepLastFrame) {
  const StreamInfo* info = source->GetStreamInfo();
  // m_out starts as the source's video info; without stream info it stays zeroed.
  if (info) m_out = info->videoInfo;
  if (resize) m_resize.reset(new RESIZE_PARAM(*resize));
  // Recording the source size as the layout size means the first frame of that size does not run
  // Layout again.
  m_layoutWidth = m_out.nWidth;
  m_layoutHeight = m_out.nHeight;
  if (m_resize) LayoutResize(m_out.nWidth, m_out.nHeight);
  if (info) m_info.reset(new StreamInfo(*info));

  // A request within kRateEpsilon of zero counts as none and takes the source's own frame rate.
  // NaN also fails both comparisons, so it is treated the same way.
  if (!(rate >= kRateEpsilon) && !(rate <= -kRateEpsilon)) rate = m_out.dFrameRate;
  // A source without a frame rate cannot be put on an even clock.
  if (rate > 0) rate = VideoEvenProcess::EffectiveRate(source, rate);
  // EffectiveRate can return 0, and then no even clock is built and the source's timing is kept; a
  // negative request such as -1 skips re-timing too. Example: rate 0 with a 25 fps source builds a
  // VideoEvenProcess at 25 and publishes 25.
  if (rate > 0) {
    m_even.reset(new VideoEvenProcess(source, rate));
    m_inner = m_even.get();
    m_out.dFrameRate = rate;
  }
  // Runs after rate and geometry are final, because GetStreamInfo hands out m_info, not m_out.
  Publish();
}

VideoProcess::~VideoProcess() = default;

void VideoProcess::Publish() {
  if (m_info) m_info->videoInfo = m_out;
}

void VideoProcess::Close() {
  std::lock_guard<std::mutex> hold(m_lock);
  m_inner->Close();
  // Without the kept copy, RunChain returns null after Close instead of repeating the last
  // picture.
  m_kept.reset();
}

double VideoProcess::Seek(double seconds, uint32_t flags) {
  std::lock_guard<std::mutex> hold(m_lock);
  return m_inner->Seek(seconds, flags);
}

int VideoProcess::Seek(int frame, uint32_t flags) {
  std::lock_guard<std::mutex> hold(m_lock);
  return m_inner->Seek(frame, flags);
}

int VideoProcess::Forward(int count) {
  std::lock_guard<std::mutex> hold(m_lock);
  return m_inner->Forward(count);
}

int VideoProcess::SetExDecodeParam(uint32_t id, uint32_t value, uint32_t reserved) {
  // Forwarded without taking the lock.
  return m_inner ? m_inner->SetExDecodeParam(id, value, reserved) : 0;
}

void VideoProcess::SourceAspect(int& ax, int& ay) const {
  const StreamInfo* info = m_source->GetStreamInfo();
  ax = info ? info->videoInfo.nAspectX : 0;
  ay = info ? info->videoInfo.nAspectY : 0;
  if (ax <= 0 || ay <= 0) ax = ay = 0;  // unknown, or nonsense from a file
}

void VideoProcess::LayoutResize(int W, int H) {
  int ax, ay;
  SourceAspect(ax, ay);
  int outW = W, outH = H;
  // An explicit width and height override the aspect.
  if (m_resize->nWidth > 0 && m_resize->nHeight > 0) {
    outW = m_resize->nWidth;
    outH = m_resize->nHeight;
  } else if (ax) {
    // The display size of the source.
    if (ay < ax)
      outW = Saturate(int64_t(ax) * H / ay);
    else
      outH = Saturate(int64_t(ay) * W / ax);
  }
  m_out.nWidth = outW;
  m_out.nHeight = outH;
  // The resized output has square pixels, so its aspect is cleared.
  m_out.nAspectX = m_out.nAspectY = 0;
  tagRECT src{0, 0, W, H}, dst{0, 0, outW, outH};
  // cy converts outH into source rows under the display aspect, so outW:cy is the output shape
  // measured in source pixels. ResizeRect fits that shape into the source rectangle, and only that
  // part is read. Example: 1024x576 from 720x576 at 16:9 gives cy = 819.
  if (m_resize->nResizeMethod == IMAGE_RESIZE_CROP_FILL) {
    const int cy = ax && W > 0 ? TruncToInt(double(outH) * ax / ay * H / W) : outH;
    ResizeRect(&src, outW, cy, IMAGE_RESIZE_FIT);
  } else {
    // Otherwise the whole source is read. The destination rectangle inside outW x outH is shaped
    // by the requested method, using the display aspect, or the pixel size when the aspect is
    // unknown.
    ResizeRect(&dst, ax ? ax : W, ax ? ay : H, m_resize->nResizeMethod);
  }
  // Resample checks these two descriptions against each frame and passes them to ImageResizeYUV.
  DescribePlane(m_srcDesc, W, H, src);
  DescribePlane(m_dstDesc, outW, outH, dst);
}

void VideoProcess::LayoutCrop(const tagRECT& request, int W, int H) {
  // The previous crop is dropped first, so a request that turns out to be the whole picture leaves
  // m_crop null.
  m_crop.reset();
  const int m = m_resize ? m_resize->nResizeMethod : IMAGE_RESIZE_FIT;
  int ax, ay;
  SourceAspect(ax, ay);
  // Left and top into the picture first, so that no size turns negative.
  tagRECT c = request;
  c.left = std::min(std::max(c.left, 0), W);
  c.top = std::min(std::max(c.top, 0), H);
  c.right = std::min(c.right, W);
  c.bottom = std::min(c.bottom, H);
  // Example: request {100,50,900,700} on 720x576 clamps to {100,50,720,576}, giving 620x526. A
  // request whose left is 800 clamps to a width of 0 and counts as the whole picture.
  const int cw = c.right - c.left, ch = c.bottom - c.top;
  const bool whole = (request.left == 0 && request.top == 0 && cw == W && ch == H) || cw <= 0 || ch <= 0;
  tagRECT src{0, 0, W, H};
  int cropW = W, cropH = H;
  if (whole) {
    // The whole picture keeps the source aspect unless a resize will make square pixels.
    m_out.nAspectX = m_resize ? 0 : ax;
    m_out.nAspectY = m_resize ? 0 : ay;
  } else {
    src = c;
    m_crop.reset(new tagRECT(c));
    cropW = cw;
    cropH = ch;
    m_out.nAspectX = m_out.nAspectY = 0;
  }
  m_out.nWidth = cropW;
  m_out.nHeight = cropH;
  // A fixed resize size applies whatever the crop is; CalcResizeParam places the cropped source
  // rectangle in it using method m.
  if (m_resize && m_resize->nWidth > 0 && m_resize->nHeight > 0) {
    m_out.nWidth = m_resize->nWidth;
    m_out.nHeight = m_resize->nHeight;
    CalcResizeParam(m_srcDesc, m_dstDesc, ax, ay, W, H, &src, m_out.nWidth, m_out.nHeight, m);
    return;
  }
  // The work picture follows the new size with the next frame.
  if (ax) {
    // With a known aspect only the wider display side is rescaled. Example: 16:9 on 720x576 with a
    // 360-wide crop gives 16/9*576*360/720 + 0.5 = 512.5, truncated to 512, at the crop's height.
    // The + 0.5 makes the truncation round.
    if (ax > ay)
      m_out.nWidth = TruncToInt(double(ax) / ay * H * cropW / W + 0.5);
    else
      m_out.nHeight = TruncToInt(double(ay) / ax * W * cropH / H + 0.5);
    DescribePlane(m_srcDesc, W, H, src);
    DescribePlane(m_dstDesc, m_out.nWidth, m_out.nHeight, tagRECT{0, 0, m_out.nWidth, m_out.nHeight});
  } else {
    CalcResizeParam(m_srcDesc, m_dstDesc, ax, ay, W, H, &src, cropW, cropH, m);
  }
}

void VideoProcess::Layout(int W, int H) {
  // The size is recorded even when it is unusable, so RunChain does not call Layout again for
  // every frame of that size.
  m_layoutWidth = W;
  m_layoutHeight = H;
  if (W <= 0 || H <= 0) return;
  // A crop request takes precedence over a resize; LayoutCrop applies any resize parameters
  // itself.
  if (m_cropRequest) {
    LayoutCrop(*m_cropRequest, W, H);
  } else if (m_resize) {
    LayoutResize(W, H);
  } else {
    // Nothing asked for a size: stretch a changed picture over the output.
    DescribePlane(m_srcDesc, W, H, tagRECT{0, 0, W, H});
    DescribePlane(m_dstDesc, m_out.nWidth, m_out.nHeight, tagRECT{0, 0, m_out.nWidth, m_out.nHeight});
  }
  Publish();
}

void VideoProcess::SetCropRect(const tagRECT* rect) {
  std::lock_guard<std::mutex> hold(m_lock);
  // Ignored without a rectangle or while the inner decoder has no stream info; otherwise the
  // layout is redone at the last picture size.
  if (!rect || !m_inner->GetStreamInfo()) return;
  m_cropRequest.reset(new tagRECT(*rect));
  Layout(m_layoutWidth, m_layoutHeight);
}

bool VideoProcess::Deinterlacing() const {
  // Copied once from the atomic, so both bounds test the same value.
  const int s = m_deinterlace;
  return s >= DEINTERLACE_DOUBLE_EVEN && s <= DEINTERLACE_BLEND_EVEN;
}

const MEDIA_FRAME* VideoProcess::Prepared(const MEDIA_FRAME* frame) {
  if (!Deinterlacing()) return frame;
  const YUVImage& img = frame->video.image;
  // The scratch picture is reused while the size matches and is remade otherwise.
  if (!SameSize(m_scratch.get(), img.nWidth, img.nHeight))
    m_scratch.reset(CreateYV12Frame(img.nWidth, img.nHeight, false, false));
  // If the scratch picture cannot be made, the interlaced frame itself is resampled.
  if (!m_scratch) return frame;
  CopyVideoFrame(m_scratch.get(), frame, true);
  DeinterlaceImage(m_scratch.get(), DEINTERLACE_STYLE(int32_t(m_deinterlace)));
  return m_scratch.get();
}

void VideoProcess::Resample(const MEDIA_FRAME* frame) {
  // Never read outside the picture the descriptions were not made for.
  const YUVImage& img = frame->video.image;
  // A frame smaller than the layout expects draws nothing, and the work picture keeps what it held
  // (black after MakeResizeImage).
  if (m_srcDesc.x < 0 || m_srcDesc.y < 0 || m_srcDesc.x + m_srcDesc.cx > img.nWidth ||
      m_srcDesc.y + m_srcDesc.cy > img.nHeight)
    return;
  // Bilinear is used when there are no resize parameters.
  const IMAGE_INTERPOLATION method =
      m_resize ? IMAGE_INTERPOLATION(m_resize->nInterpolation) : IMAGE_INTERPOLATION_BILINEAR;
  ImageResizeYUV(m_srcDesc, Prepared(frame), m_dstDesc, m_work.get(), method);
}

void VideoProcess::MakeResizeImage(const MEDIA_FRAME* frame) {
  // Clearing first leaves black wherever the destination rectangle does not cover the output.
  ClearPicture(m_work.get());
  Resample(frame);
}

void VideoProcess::MakeCropImageEx(const MEDIA_FRAME* frame) {
  // RunChain reaches this only with m_crop set; unlike MakeResizeImage it does not clear the work
  // picture.
  if (m_crop) Resample(frame);
}

MEDIA_FRAME* VideoProcess::MakeCropImage() {
  std::lock_guard<std::mutex> hold(m_lock);
  const MEDIA_FRAME* frame = m_inner->GetFrame();
  if (!IsYV12Picture(frame)) return nullptr;
  const YUVImage& src = frame->video.image;
  // The layout is redone first, so m_crop is clamped to this frame's size before any row is
  // copied.
  if (src.nWidth != m_layoutWidth || src.nHeight != m_layoutHeight) Layout(src.nWidth, src.nHeight);
  if (!m_crop) return nullptr;
  const tagRECT c = *m_crop;  // clamped into this picture by the layout
  const int cw = c.right - c.left, ch = c.bottom - c.top;
  // A mismatched work picture moves to m_retired instead of being freed, so it stays allocated
  // until the next replacement.
  if (m_work && !SameSize(m_work.get(), cw, ch)) m_retired = std::move(m_work);
  if (!m_work) m_work.reset(CreateYV12Frame(cw, ch, false, true));
  MEDIA_FRAME* work = m_work.get();
  if (!work) return nullptr;
  YUVImage& dst = work->video.image;
  const size_t chromaWidth = size_t(cw + 1) / 2;
  for (int i = 0; i < ch; ++i) {
    memcpy(dst.pY + size_t(i) * dst.nPitchY, src.pY + size_t(c.top + i) * src.nPitchY + c.left, size_t(cw));
    // Only even rows copy a chroma row, taken from c.top/2 + i/2 and column c.left/2, (cw+1)/2
    // bytes wide. Example: with top 51, row 0 reads chroma row 25.
    if (i % 2) continue;
    const size_t from = size_t(c.top / 2 + i / 2);
    const size_t to = size_t(i / 2);
    memcpy(dst.pU + to * dst.nPitchU, src.pU + from * src.nPitchU + c.left / 2, chromaWidth);
    memcpy(dst.pV + to * dst.nPitchV, src.pV + from * src.nPitchV + c.left / 2, chromaWidth);
  }
  work->llTimeStamp = frame->llTimeStamp;
  work->llPTS = frame->llPTS;
  work->nDuration = frame->nDuration;
  return work;
}

// The interface makes GetFrame const, but the chain changes cached pictures, so the call goes
// through RunChain.
MEDIA_FRAME* VideoProcess::GetFrame() const { return const_cast<VideoProcess*>(this)->RunChain(); }

MEDIA_FRAME* VideoProcess::RunChain() {
  std::lock_guard<std::mutex> hold(m_lock);
  MEDIA_FRAME* frame = m_inner->GetFrame();
  // A missing or non-YV12 frame falls back to the kept copy; without one the result is null.
  if (!IsYV12Picture(frame)) {
    if (!m_kept) return nullptr;
    frame = m_kept.get();
  } else if (m_keepLast) {
    const YUVImage& img = frame->video.image;
    if (!SameSize(m_kept.get(), img.nWidth, img.nHeight))
      m_kept.reset(CreateYV12Frame(img.nWidth, img.nHeight, false, true));
    if (m_kept) CopyVideoFrame(m_kept.get(), frame, true);
  }
  const int W = frame->video.image.nWidth, H = frame->video.image.nHeight;
  if (W != m_layoutWidth || H != m_layoutHeight) Layout(W, H);
  const int outW = m_out.nWidth, outH = m_out.nHeight;
  const bool sizeDiffers = W != outW || H != outH;
  bool resample;
  // With resize parameters, methods beyond FIT other than FIT_KEEP resample even at equal size.
  // Without them, only an uncropped picture of another size is stretched; cropped pictures go
  // through MakeCropImageEx.
  if (m_resize)
    resample = sizeDiffers || (m_resize->nResizeMethod > IMAGE_RESIZE_FIT &&
                               m_resize->nResizeMethod != IMAGE_RESIZE_FIT_KEEP);
  else
    resample = !m_crop && sizeDiffers;

  // Adjustments, filters and flips are read into locals once, so a concurrent setter cannot change
  // them partway through a frame.
  const int brightness = m_brightness, contrast = m_contrast, saturation = m_saturation;
  const uint32_t filters = m_filters, flips = m_flips;
  // Frames pass through unchanged only while no work picture exists and nothing applies. Once
  // m_work exists, every frame is drawn into it.
  if (!m_work) {
    if (!m_crop && !resample && !brightness && !contrast && !saturation && !HasWatermark() && !filters &&
        !flips && !Deinterlacing())
      return frame;
  }
  // Same retiring rule as in MakeCropImage: the old picture stays allocated in m_retired.
  if (m_work && !SameSize(m_work.get(), outW, outH)) m_retired = std::move(m_work);
  if (!m_work) m_work.reset(CreateYV12Frame(outW, outH, false, true));
  MEDIA_FRAME* work = m_work.get();
  if (!work) return nullptr;

  work->llTimeStamp = frame->llTimeStamp;
  work->llPTS = frame->llPTS;
  work->nDuration = frame->nDuration;
  // A deinterlaced picture is progressive; otherwise its fields stay as they were.
  work->video.nReserved = Deinterlacing() ? 0 : frame->video.nReserved;
  // Bars take the brightness too: start them black on every frame.
  if (brightness) ClearPicture(work);

  // Cropped frames are resampled from the crop rectangle. Uncropped frames are resized, or at
  // equal size copied and deinterlaced in place.
  if (sizeDiffers || resample) {
    if (m_crop)
      MakeCropImageEx(frame);
    else
      MakeResizeImage(frame);
  } else if (m_crop) {
    MakeCropImageEx(frame);
  } else {
    CopyVideoFrame(work, frame, false);
    if (Deinterlacing()) {
      DeinterlaceImage(work, DEINTERLACE_STYLE(int32_t(m_deinterlace)));
      work->video.nReserved = 0;
    }
  }

  // Adjustments, then filters in this fixed order, then flips, then the watermarks, so the
  // watermarks are neither filtered nor mirrored.
  AdjustImage(work, brightness, contrast, saturation);
  if (filters & FILTER_GRAY) FilterGray(work);
  if (filters & FILTER_EMBOSS) FilterEmboss(work);
  if (filters & FILTER_NEGATIVE) FilterNegative(work);
  if (filters & FILTER_BLACK_WHITE) FilterBlackWhite(work);
  if (filters & FILTER_WHITE_BLACK) FilterWhiteBlack(work);
  if (filters & FILTER_OLD_PHOTO) FilterOldPhoto(work);
  if (flips & FLIP_HORIZONTAL) FlipImageHorz(work);
  if (flips & FLIP_VERTICAL) FlipImageVert(work);
  BlendWatermarks(work);
  return work;
}

namespace {

// The all-ones pointer of a caller that only moves its watermark.
bool KeepsPicture(const void* p) { return p == reinterpret_cast<const void*>(~uintptr_t(0)); }

// Clamps to the int32 range, so differences of extreme coordinates do not wrap.
int Saturate32(int64_t v) { return int(std::min<int64_t>(std::max<int64_t>(v, INT32_MIN), INT32_MAX)); }
// The size of a span, 0 for an inverted one.
int SizeOf(int32_t from, int32_t to) { return Saturate32(std::max<int64_t>(int64_t(to) - from, 0)); }

}  // namespace

void VideoProcess::ReplaceImageWatermark(const tagBITMAPINFO* bmi, const uint8_t* bits, const tagRECT* rect,
                                         int opacity) {
  // The old picture and rectangle are dropped first, so any rejected input leaves no image
  // watermark; the opacity is still taken.
  m_wmImage.reset();
  m_wmRect.reset();
  m_wmOpacity = opacity;
  if (!bmi) {
    printf("Watermark format error. lpbi = 0\r\n");
    fflush(stdout);
    return;
  }
  // WatermarkFormatOk guarantees a positive biWidth for the division below.
  if (!WatermarkFormatOk(bmi)) return;
  int w, h;
  if (rect) {
    m_wmRect.reset(new tagRECT(*rect));
    w = SizeOf(rect->left, rect->right);
    h = SizeOf(rect->top, rect->bottom);
  } else {
    const tagBITMAPINFOHEADER& hdr = bmi->bmiHeader;
    // Without a rectangle the picture is 4/5 of the output width in the bitmap's shape, capped at
    // the output height. Example: a 1280x720 output and a 400x100 bitmap give 1024x256.
    w = int(int64_t(m_out.nWidth) * 4 / 5);
    h = int(std::min<int64_t>(m_out.nHeight, int64_t(hdr.biHeight) * w / hdr.biWidth));
  }
  // A null result from MakeWatermarkFrame leaves no image watermark.
  m_wmImage.reset(MakeWatermarkFrame(bmi, bits, 0, w, h));
}

void VideoProcess::SetWatermarkImage(const tagBITMAPINFO* bmi, const uint8_t* bits, const tagRECT* rect,
                                     int opacity) {
  std::lock_guard<std::mutex> hold(m_lock);
  ReplaceImageWatermark(bmi, bits, rect, opacity);
}

void VideoProcess::SetWatermarkImageAlign(const tagBITMAPINFO* bmi, const uint8_t* bits, int align, int opacity) {
  std::lock_guard<std::mutex> hold(m_lock);
  // The alignment is stored before the picture is replaced; passing no rectangle selects aligned
  // placement.
  m_wmAlign = align;
  ReplaceImageWatermark(bmi, bits, nullptr, opacity);
}

int VideoProcess::DisableWatermark(int disable) {
  // No lock is taken: m_wmEnabled is atomic. The result is 1 when enabled.
  m_wmEnabled = disable == 0;
  return m_wmEnabled;
}

void VideoProcess::SetUserWatermarkImage(const tagBITMAPINFO* bmi, const uint8_t* bits, const tagFRECT* place,
                                         int opacity, int bottomUp) {
  std::lock_guard<std::mutex> hold(m_lock);
  // This path only updates the placement (when one is given) and the opacity. It keeps m_userWm,
  // which BlendWatermarks resamples to the new size.
  if (KeepsPicture(bmi) || KeepsPicture(bits)) {
    if (place) m_userPlace.reset(new tagFRECT(*place));
    m_userOpacity = opacity;
    return;
  }
  m_userCopy.reset();
  m_userWm.reset();
  m_userPlace.reset();
  // A null bitmap or null bits remove the user watermark.
  if (!bmi || !bits) return;
  m_userOpacity = opacity;
  if (!WatermarkFormatOk(bmi)) return;
  // Without a placement, nothing is stored in m_userPlace, and BlendWatermarks draws the user
  // picture only when one is stored.
  int w = m_out.nWidth, h = m_out.nHeight;
  if (place) {
    m_userPlace.reset(new tagFRECT(*place));
    // A placement is given in fractions of the output. Example: {0.1,0.1,0.5,0.3} on 1280x720
    // gives 512x144.
    w = TruncToInt(m_out.nWidth * (place->right - place->left) + 0.5);
    h = TruncToInt(m_out.nHeight * (place->bottom - place->top) + 0.5);
  }
  // A placement of a few pixels is not drawn.
  if (w > 3 && h > 3) m_userWm.reset(MakeWatermarkFrame(bmi, bits, bottomUp, w, h));
}

void VideoProcess::BlendWatermarks(MEDIA_FRAME* work) {
  const int W = work->video.image.nWidth, H = work->video.image.nHeight;
  // The fractions are scaled to this work picture, whose size may have changed since the watermark
  // was made.
  if (m_userWm && m_userPlace) {
    const tagFRECT& p = *m_userPlace;
    const tagRECT r{TruncToInt(W * p.left + 0.5), TruncToInt(H * p.top + 0.5), TruncToInt(W * p.right + 0.5),
                    TruncToInt(H * p.bottom + 0.5)};
    const int rw = SizeOf(r.left, r.right), rh = SizeOf(r.top, r.bottom);
    const MEDIA_FRAME* picture = m_userWm.get();
    // A picture that does not match the current placement size is resampled once and cached in
    // m_userCopy. The cache is rebuilt only when that size changes.
    if (!SameSize(picture, rw, rh)) {
      if (!SameSize(m_userCopy.get(), rw, rh)) m_userCopy.reset(ResampleWatermark(picture, rw, rh));
      picture = m_userCopy.get();
    }
    if (picture) AddWaterMark(work, picture, &r, m_userOpacity, 0);
  }
  // Drawn only while enabled; disabling keeps the picture.
  if (m_wmImage && m_wmEnabled) {
    if (m_wmRect) {
      // The rectangle is in source pixels: it moves with the crop.
      tagRECT r = *m_wmRect;
      if (m_crop) {
        r.left = Saturate32(int64_t(r.left) - m_crop->left);
        r.right = Saturate32(int64_t(r.right) - m_crop->left);
        r.top = Saturate32(int64_t(r.top) - m_crop->top);
        r.bottom = Saturate32(int64_t(r.bottom) - m_crop->top);
      }
      AddWaterMark(work, m_wmImage.get(), &r, m_wmOpacity, 0);
    } else {
      // Without a rectangle the watermark is placed in the work picture by m_wmAlign.
      AddWaterMark(work, m_wmImage.get(), nullptr, m_wmOpacity, m_wmAlign);
    }
  }
}

int VideoProcess::CaptureImage(const wchar_t* path, int format) {
  if (!path || !m_inner) return 0;
  FramePtr copy;
  {
    std::lock_guard<std::mutex> hold(m_lock);
    // The work picture holds the last processed output. While frames are still passing through
    // unchanged, the inner frame is captured instead.
    const MEDIA_FRAME* picture = m_work ? m_work.get() : m_inner->GetFrame();
    if (!IsYV12Picture(picture)) return 0;
    const YUVImage& img = picture->video.image;
    copy.reset(CreateYV12Frame(img.nWidth, img.nHeight, false, false));
    if (!copy) return 0;
    CopyVideoFrame(copy.get(), picture, true);
  }
  // The files are written outside the lock: the player goes on meanwhile.
  const YUVImage& img = copy->video.image;
  return SaveYUVImage(path, format, img.nWidth, img.nHeight, img.pY, img.pU, img.pV, img.nPitchY, img.nPitchU,
                      img.nPitchV);
}
