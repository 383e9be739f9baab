// The MPEG-1/2 video encoder entries: pictures packed as YV12 into the MPEG
// layer, coded pictures collected from its fifo as the encoder's packet.
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "MpegFifo.h"
#include "MpegPlugin.h"
#include "MpegVideoOut.h"
#include "PortTypes.h"
#include "TimeBase.h"

namespace {

// The fifo capacity: 2 × 1024 × 1024 bytes.
constexpr uint32_t kFifoBytes = 2097152;

// One instance per CreateEncoder handle. The destructor finishes and frees the coder before it
// frees the fifo that the coder was initialised with.
struct VideoEncoder {
  ~VideoEncoder() {
    if (coder) {
      mpegOutVideoDone(coder, 0);
      mpegOutVideoFree(coder);
    }
    free_fifo_buf(fifo);
  }
  MpegFifo* fifo = nullptr;
  MpegVideoEncoder* coder = nullptr;
  std::vector<uint8_t> picture;  // packing buffer
  std::vector<uint8_t> bytes;    // the packet's bytes
  // pData points into bytes, so a returned packet stays valid only until the next Encode call on
  // the same handle.
  MEDIA_FRAME packet{};
  int width = 0;
  int height = 0;
  int64_t frameTime = 0;  // 100 ns
  // Set by the fifo consumer for the first video record after the previous packet, and cleared
  // again by TakePacket.
  bool haveUnit = false;
  MpegVideoAU firstUnit{};
};

// Scales 27 MHz ticks by 10/27 into 100 ns units. For example, one 25 fps step of 1,080,000 ticks
// becomes 400,000, the same value that frameTime holds for 25 fps.
int64_t From27MHz(int64_t ticks) { return RescaleTime(ticks, 10, 27); }

// The coded bytes the fifo holds as the encoder's packet.
int TakePacket(VideoEncoder* e, MEDIA_FRAME** out) {
  // Everything the fifo holds goes into one packet, so a call that produced no picture returns
  // length 0.
  e->bytes.clear();
  e->fifo->TakeAll(e->bytes);
  MEDIA_FRAME& p = e->packet;
  p.nType = MEDIA_FRAME_VIDEO;
  p.packet.nKind = MEDIA_FRAME_KIND_PACKET;
  p.packet.pData = e->bytes.data();
  p.packet.nLength = int32_t(e->bytes.size());
  p.packet.nLength2 = p.packet.nLength;
  // The key flag and both times come from the first record taken; without a record the packet is
  // not a key frame and both times are kNoTime. llTimeStamp gets the record's pts and llPTS its
  // dts.
  p.packet.bKeyFrame = e->haveUnit ? (e->firstUnit.nFlags & 1) : 0;
  p.llTimeStamp = e->haveUnit ? From27MHz(e->firstUnit.llPts) : kNoTime;
  p.llPTS = e->haveUnit ? From27MHz(e->firstUnit.llDts) : kNoTime;
  p.nDuration = int32_t(e->frameTime);
  e->haveUnit = false;
  if (out) *out = &p;
  return p.packet.nLength;
}

}  // namespace

void* CreateEncoder(uint32_t fourcc, const EncodeParam* p) {
  if (!p || p->video.nWidth <= 0 || p->video.nHeight <= 0) return nullptr;
  auto* e = new (std::nothrow) VideoEncoder();
  if (!e) return nullptr;
  const int w = p->video.nWidth, h = p->video.nHeight;
  e->fifo = new_fifo_buf(kFifoBytes, MPEG_FIFO_FLAGS);
  if (!e->fifo) {
    delete e;
    return nullptr;
  }
  MpegVideoSettings s;
  mpegOutVideoDefaults(&s, VideoPreset(*p), IsPal(*p));
  // Any FourCC other than MP1V gives MPEG-2.
  s.bMpeg1 = fourcc == FourCC("MP1V");
  VideoRate(p->video.dFrameRate, &s.nRateNum, &s.nRateDen);
  // 30000/1001 (29.97002…) passes the test and gets a GOP of 18; a rate of 25 keeps the preset's
  // GOP.
  if (double(s.nRateNum) / s.nRateDen >= 29.97) s.nGopSize = 18;
  if (p->video.bVBR) {
    s.nRateControl = 0;
    s.nBitrate = p->video.nBitrate;
    s.nMaxBitrate = p->video.nMaxBitrate;
    s.nVbrPair[0] = p->video.nBitrate;
    // The second value mirrors the maximum around the average: an average of 6,000,000 with a
    // maximum of 8,000,000 gives 4,000,000.
    s.nVbrPair[1] = 2 * p->video.nBitrate - p->video.nMaxBitrate;
  } else {
    s.nRateControl = 1;
    s.nBitrate = p->video.nBitrate;
  }
  s.nWidth = w;
  s.nHeight = h;
  SampleAspect(*p, &s.nSarNum, &s.nSarDen);
  s.nIntraDcBits = 8;
  s.nFieldOrder = p->video.reserved[0];
  e->coder = mpegOutVideoNew(&s);
  if (!e->coder || mpegOutVideoInit(e->coder, e->fifo) != 0) {
    if (e->coder) printf("mpegOutVideoInit fails.\n");
    delete e;
    return nullptr;
  }
  // Only records that are video units and at least sizeof(MpegVideoAU) long are kept, and only the
  // first one per packet.
  e->fifo->SetConsumer([e](uint32_t code, const void* record, uint32_t size) {
    if (code == MPEG_AU_VIDEO && size >= sizeof(MpegVideoAU) && !e->haveUnit) {
      memcpy(&e->firstUnit, record, sizeof(MpegVideoAU));
      e->haveUnit = true;
    }
  });
  e->width = w;
  e->height = h;
  // Rounded to whole 100 ns units: 1001/30000 s is 333,666.67 units, which becomes 333,667.
  e->frameTime = int64_t(1e7 * s.nRateDen / s.nRateNum + 0.5);
  // Holds a Y plane plus two chroma planes with odd sizes rounded up, plus 1024 spare bytes. For
  // 720×576 that is 414,720 + 2 × 103,680 + 1024.
  e->picture.resize(size_t(w) * h + 2 * size_t((w + 1) / 2) * ((h + 1) / 2) + 1024);
  return e;
}

int Encode(void* handle, const MEDIA_FRAME* in, MEDIA_FRAME** out, int** /*aux*/) {
  auto* e = static_cast<VideoEncoder*>(handle);
  if (!e) return 0;
  // Cleared first, so any early return leaves an empty packet behind.
  e->packet.packet.nLength = 0;
  // Flush reports a positive value while it still releases pictures. The caller repeats null calls
  // until 0 comes back, and then *out is null.
  if (!in) {  // drain: one held picture per call
    if (mpegOutVideoFlush(e->coder) <= 0) {
      e->bytes.clear();
      e->packet.packet.nLength = 0;
      if (out) *out = nullptr;
      return 0;
    }
    return TakePacket(e, out);
  }
  if (in->nType != MEDIA_FRAME_VIDEO || in->video.nKind != MEDIA_FRAME_KIND_PICTURE) return 0;
  const YUVImage& img = in->video.image;
  const int w = img.nWidth, h = img.nHeight;
  // A picture whose size differs from the one given at creation, or that lacks a plane, is dropped
  // and returns 0 without setting *out.
  if (w != e->width || h != e->height || !img.pY || !img.pU || !img.pV) return 0;
  const size_t luma = size_t(w) * h, chroma = size_t((w + 1) / 2) * ((h + 1) / 2);
  const uint8_t* picture = img.pY;
  // A picture already laid out as contiguous YV12 (Y, then V, then U, with tight pitches) goes to
  // the coder as it is; any other layout is copied into picture in that order.
  const bool packed = img.pV == img.pY + luma && img.pU == img.pV + chroma && img.nPitchY == w &&
                      img.nPitchU == (w + 1) / 2 && img.nPitchV == (w + 1) / 2;
  if (!packed) {
    uint8_t* dst = e->picture.data();
    for (int y = 0; y < h; ++y) memcpy(dst + size_t(y) * w, img.pY + size_t(y) * img.nPitchY, size_t(w));
    uint8_t* v = dst + luma;
    uint8_t* u = v + chroma;
    const int cw = (w + 1) / 2;
    for (int y = 0; y < (h + 1) / 2; ++y) {
      memcpy(v + size_t(y) * cw, img.pV + size_t(y) * img.nPitchV, size_t(cw));
      memcpy(u + size_t(y) * cw, img.pU + size_t(y) * img.nPitchU, size_t(cw));
    }
    picture = dst;
  }
  if (mpegOutVideoPutFrame(e->coder, picture, w, w, h, FourCC("YV12")) != 0) {
    printf("\nmpegOutVideoPutFrame() returns error");
    return 0;
  }
  return TakePacket(e, out);
}

void DestroyEncoder(void* handle) { delete static_cast<VideoEncoder*>(handle); }
