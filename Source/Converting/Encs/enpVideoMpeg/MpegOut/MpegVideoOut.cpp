/*
 * Wraps a libavcodec MPEG-1 or MPEG-2 video encoder behind C-style calls, which are made in this
 * order: New, Init, PutFrame for each picture, Flush until it returns 0, Done, Free.
 * mpegOutVideoNew copies the settings into a codec context and opens it, and mpegOutVideoInit
 * attaches the MpegFifo. Each picture is lent to the codec, and Receive moves every finished
 * packet into the fifo, followed by its access-unit record with 27 MHz times. Flush drains the
 * pictures the codec held back for B-frames.
 */
#include "MpegVideoOut.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/opt.h>
}

#include <cstring>
#include <new>

namespace {

constexpr int kDefaultVbv = 1835008;
constexpr int kSmallVbv = 327680;   // MPEG-1 constrained parameters
constexpr int kLargeVbv = 9781248;  // high definition
// Scene-change threshold set for closed picture groups, set high so picture groups keep the
// spacing that nGopSize gives.
constexpr int kClosedGopNoSceneCut = 1000000000;

}  // namespace

class MpegVideoEncoder {
 public:
  ~MpegVideoEncoder() {
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&ctx);
  }
  int Receive();

  AVCodecContext* ctx = nullptr;
  AVFrame* frame = nullptr;
  AVPacket* packet = nullptr;
  MpegFifo* out = nullptr;
  int64_t next = 0;
  bool flushing = false;
  int fieldOrder = 0;  // as the settings gave it
};

// Every packet the codec has ready into the output; the count, -1 on error.
int MpegVideoEncoder::Receive() {
  int count = 0;
  for (;;) {
    const int r = avcodec_receive_packet(ctx, packet);
    // EAGAIN means the codec needs more input and EOF means it is fully drained; both end the loop
    // with the count so far.
    if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return count;
    if (r < 0) return -1;
    uint8_t* room = out->Request(uint32_t(packet->size));
    memcpy(room, packet->data, size_t(packet->size));
    out->Confirm(uint32_t(packet->size));
    MpegVideoAU au{};
    au.nBytes = uint32_t(packet->size);
    au.nFlags = (packet->flags & AV_PKT_FLAG_KEY) ? 1 : 0;
    // Codec times count frame periods and are rescaled to a 27 MHz clock; at 25 fps, pts 3 becomes
    // 3 × 27000000 / 25 = 3240000.
    const AVRational clock{1, 27000000};
    au.llPts = av_rescale_q(packet->pts, ctx->time_base, clock);
    au.llDts = av_rescale_q(packet->dts, ctx->time_base, clock);
    out->AuxInfo(MPEG_AU_VIDEO, &au, sizeof(au));
    av_packet_unref(packet);
    ++count;
    if (flushing) return count;  // one per call while draining
  }
}

void mpegOutVideoDefaults(MpegVideoSettings* s, int preset, int pal) {
  if (!s) return;
  memset(s, 0, sizeof(*s));
  s->nPreset = preset;
  s->bPal = pal;
  // Preset 0 gets the small buffer, preset 25 the large one, and every other preset the default.
  s->nVbvBits = preset == 0 ? kSmallVbv : (preset == 25 ? kLargeVbv : kDefaultVbv);
  s->nGopSize = 15;
  s->nBFrames = 2;
  s->bClosedGop = 1;
  s->nRateControl = 1;
}

MpegVideoEncoder* mpegOutVideoNew(const MpegVideoSettings* s) {
  if (!s || s->nWidth <= 0 || s->nHeight <= 0 || s->nRateNum <= 0 || s->nRateDen <= 0) return nullptr;
  const AVCodec* codec = avcodec_find_encoder(s->bMpeg1 ? AV_CODEC_ID_MPEG1VIDEO : AV_CODEC_ID_MPEG2VIDEO);
  if (!codec) return nullptr;
  auto* e = new (std::nothrow) MpegVideoEncoder();
  if (!e) return nullptr;
  e->ctx = avcodec_alloc_context3(codec);
  e->frame = av_frame_alloc();
  e->packet = av_packet_alloc();
  if (!e->ctx || !e->frame || !e->packet) {
    delete e;
    return nullptr;
  }
  AVCodecContext* c = e->ctx;
  c->width = s->nWidth;
  c->height = s->nHeight;
  c->pix_fmt = AV_PIX_FMT_YUV420P;
  c->framerate = AVRational{s->nRateNum, s->nRateDen};
  c->time_base = AVRational{s->nRateDen, s->nRateNum};
  c->gop_size = s->nGopSize;
  c->max_b_frames = s->nBFrames;
  c->thread_count = 1;
  c->rc_buffer_size = s->nVbvBits;
  c->bit_rate = s->nBitrate;
  // Constant rate pins minimum and maximum to the target. Variable rate takes its ceiling from
  // nMaxBitrate and its floor from nVbrPair[1] when that is positive, else no floor.
  if (s->nRateControl) {
    c->rc_min_rate = s->nBitrate;
    c->rc_max_rate = s->nBitrate;
  } else {
    c->rc_max_rate = s->nMaxBitrate;
    c->rc_min_rate = s->nVbrPair[1] > 0 ? s->nVbrPair[1] : 0;
  }
  if (s->bClosedGop) {
    c->flags |= AV_CODEC_FLAG_CLOSED_GOP;
    av_opt_set_int(c, "sc_threshold", kClosedGopNoSceneCut, AV_OPT_SEARCH_CHILDREN);
  }
  // DC precision is stored as bits minus 8, so 10 bits gives 2; values outside 8 to 11, and any
  // MPEG-1 stream, leave the context field untouched.
  if (s->nIntraDcBits >= 8 && s->nIntraDcBits <= 11 && !s->bMpeg1)
    c->intra_dc_precision = s->nIntraDcBits - 8;
  if (s->nSarNum > 0 && s->nSarDen > 0) c->sample_aspect_ratio = AVRational{s->nSarNum, s->nSarDen};
  if (!s->bMpeg1) av_opt_set(c, "video_format", s->bPal ? "pal" : "ntsc", AV_OPT_SEARCH_CHILDREN);
  if (!s->bMpeg1 && (s->nFieldOrder == 1 || s->nFieldOrder == 2)) {
    // Pictures of two instants are coded as fields, in their own order.
    c->flags |= AV_CODEC_FLAG_INTERLACED_DCT | AV_CODEC_FLAG_INTERLACED_ME;
    c->field_order = s->nFieldOrder == 1 ? AV_FIELD_TT : AV_FIELD_BB;
    e->fieldOrder = s->nFieldOrder;
  }
  if (avcodec_open2(c, codec, nullptr) < 0) {
    delete e;
    return nullptr;
  }
  e->frame->format = AV_PIX_FMT_YUV420P;
  e->frame->width = s->nWidth;
  e->frame->height = s->nHeight;
  return e;
}

int mpegOutVideoInit(MpegVideoEncoder* e, MpegFifo* output) {
  if (!e || !output) return -1;
  e->out = output;
  return 0;
}

int mpegOutVideoPutFrame(MpegVideoEncoder* e, const uint8_t* yv12, int width, int pitch, int height,
                         uint32_t /*fourcc*/) {
  if (!e || !e->out || !yv12 || e->flushing) return -1;
  if (width != e->ctx->width || height != e->ctx->height || pitch < width) return -1;
  // Chroma planes are half size, rounded up, and packed without padding; for 720×576 with pitch
  // 720, V starts at 414720 and U at 414720 + 360 × 288 = 518400, both with rows 360 bytes apart.
  const int cw = (width + 1) / 2, chh = (height + 1) / 2;
  AVFrame* f = e->frame;
  f->data[0] = const_cast<uint8_t*>(yv12);
  f->data[2] = const_cast<uint8_t*>(yv12) + size_t(pitch) * size_t(height);  // V follows the luma
  f->data[1] = f->data[2] + size_t(cw) * size_t(chh);
  f->linesize[0] = pitch;
  f->linesize[1] = f->linesize[2] = cw;
  f->pts = e->next++;
  f->interlaced_frame = e->fieldOrder != 0;
  f->top_field_first = e->fieldOrder == 1;
  const int r = avcodec_send_frame(e->ctx, f);
  // The plane pointers belong to the caller; they are cleared after the send so the frame keeps
  // none of them.
  f->data[0] = f->data[1] = f->data[2] = nullptr;
  if (r < 0) return -1;
  return e->Receive() < 0 ? -1 : 0;
}

int mpegOutVideoFlush(MpegVideoEncoder* e) {
  if (!e || !e->out) return -1;
  if (!e->flushing) {
    e->flushing = true;
    // The null frame is sent only on the first call; later calls only drain, one packet each
    // through Receive.
    if (avcodec_send_frame(e->ctx, nullptr) < 0) return -1;
  }
  return e->Receive();
}

int mpegOutVideoDone(MpegVideoEncoder* e, int /*abort*/) {
  if (!e) return -1;
  e->out = nullptr;
  return 0;
}

void mpegOutVideoFree(MpegVideoEncoder* e) { delete e; }
