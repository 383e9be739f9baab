/*
 * Codes interleaved 16-bit PCM with one libavcodec audio encoder. Open picks the codec's sample
 * format and allocates one reusable frame of frame_size samples; Put gathers samples in m_held,
 * carrying a split byte from one call to the next, and EncodeHeld converts each full frame to that
 * format and passes it to Send. Finish pads what is left with silence and sends a null frame to
 * drain the codec. Send queues each returned packet, stamped with the first sample of its frame
 * from m_frameStarts, and Take hands them out oldest first.
 */
#include "AvAudioEncoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

#include <algorithm>
#include <cstring>

// Each free function nulls the pointer it is given and accepts a null one, as after a failed Open.
AvAudioEncoder::~AvAudioEncoder() {
  av_packet_free(&m_packet);
  av_frame_free(&m_frame);
  avcodec_free_context(&m_ctx);
}

bool AvAudioEncoder::Open(const char* name, int sampleRate, int channels, int bitrate, int blockSize) {
  const AVCodec* codec = avcodec_find_encoder_by_name(name);
  // Mono or stereo only, at a positive rate.
  if (!codec || channels < 1 || channels > 2 || sampleRate <= 0) return false;
  m_ctx = avcodec_alloc_context3(codec);
  m_frame = av_frame_alloc();
  m_packet = av_packet_alloc();
  if (!m_ctx || !m_frame || !m_packet) return false;
  // The interleaved 16-bit form when the codec takes it, else its first.
  AVSampleFormat format = codec->sample_fmts ? codec->sample_fmts[0] : AV_SAMPLE_FMT_S16;
  for (const AVSampleFormat* f = codec->sample_fmts; f && *f != AV_SAMPLE_FMT_NONE; ++f)
    if (*f == AV_SAMPLE_FMT_S16) format = AV_SAMPLE_FMT_S16;
  // Only formats EncodeHeld can convert to; any other fails Open.
  if (format != AV_SAMPLE_FMT_S16 && format != AV_SAMPLE_FMT_S16P && format != AV_SAMPLE_FMT_FLTP &&
      format != AV_SAMPLE_FMT_FLT && format != AV_SAMPLE_FMT_S32P)
    return false;
  m_ctx->sample_fmt = format;
  m_ctx->sample_rate = sampleRate;
  av_channel_layout_default(&m_ctx->ch_layout, channels);
  m_ctx->bit_rate = bitrate;
  m_ctx->time_base = AVRational{1, sampleRate};
  m_ctx->thread_count = 1;
  // block_size is a private codec option; a codec without it fails Open.
  if (blockSize > 0 && av_opt_set_int(m_ctx->priv_data, "block_size", blockSize, 0) < 0) return false;
  if (avcodec_open2(m_ctx, codec, nullptr) < 0) return false;
  m_rate = sampleRate;
  m_channels = channels;
  // A codec with no fixed frame size (frame_size 0) gets 1152 samples per frame.
  m_frameSamples = m_ctx->frame_size > 0 ? m_ctx->frame_size : 1152;
  m_frame->format = format;
  m_frame->nb_samples = m_frameSamples;
  m_frame->sample_rate = sampleRate;
  if (av_channel_layout_copy(&m_frame->ch_layout, &m_ctx->ch_layout) < 0) return false;
  // One buffer serves the whole encoder; EncodeHeld reuses it after av_frame_make_writable.
  if (av_frame_get_buffer(m_frame, 0) < 0) return false;
  m_held.reserve(size_t(m_frameSamples) * size_t(channels));
  return true;
}

bool AvAudioEncoder::Send(const AVFrame* frame) {
  // A null frame starts draining, after which the loop ends on AVERROR_EOF; EAGAIN means the codec
  // wants more input.
  if (avcodec_send_frame(m_ctx, frame) < 0) return false;
  for (;;) {
    const int r = avcodec_receive_packet(m_ctx, m_packet);
    if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return true;
    if (r < 0) return false;
    Packet out;
    out.bytes.assign(m_packet->data, m_packet->data + m_packet->size);
    // Each packet counts as one whole frame, padding included.
    out.samples = m_frameSamples;
    // Packets take frame starts in order; with none queued, the count of samples sent so far
    // stands in.
    if (!m_frameStarts.empty()) {
      out.firstSample = m_frameStarts.front();
      m_frameStarts.pop_front();
    } else {
      out.firstSample = m_samplesCoded;
    }
    m_packets.push_back(std::move(out));
    av_packet_unref(m_packet);
  }
}

// Converts the held interleaved samples into the codec's frame, silence after
// them, and codes it.
bool AvAudioEncoder::EncodeHeld(bool pad) {
  const size_t have = m_held.size() / size_t(m_channels);
  // Nothing with no whole sample frame held, nor with a part frame unless padding.
  if (have == 0 || (!pad && have < size_t(m_frameSamples))) return true;
  // The codec may still reference the last frame's buffers; a shared buffer is replaced before
  // writing.
  if (av_frame_make_writable(m_frame) < 0) return false;
  const int n = m_frameSamples;
  const int16_t* in = m_held.data();
  const int ch = m_channels;
  switch (m_ctx->sample_fmt) {
    case AV_SAMPLE_FMT_S16: {
      auto* out = reinterpret_cast<int16_t*>(m_frame->data[0]);
      memcpy(out, in, have * size_t(ch) * sizeof(int16_t));
      // Silence after the held samples; zero bytes when the frame is full.
      memset(out + have * size_t(ch), 0, (size_t(n) - have) * size_t(ch) * sizeof(int16_t));
      break;
    }
    case AV_SAMPLE_FMT_FLT: {
      auto* out = reinterpret_cast<float*>(m_frame->data[0]);
      for (size_t i = 0; i < size_t(n) * size_t(ch); ++i)
        out[i] = i < have * size_t(ch) ? float(in[i]) * (1.0f / 32768.0f) : 0.0f;
      break;
    }
    default:
      for (int c = 0; c < ch; ++c) {
        uint8_t* plane = m_frame->extended_data[c];
        for (int i = 0; i < n; ++i) {
          const int16_t s = size_t(i) < have ? in[size_t(i) * size_t(ch) + size_t(c)] : int16_t(0);
          if (m_ctx->sample_fmt == AV_SAMPLE_FMT_FLTP)
            reinterpret_cast<float*>(plane)[i] = float(s) * (1.0f / 32768.0f);
          else if (m_ctx->sample_fmt == AV_SAMPLE_FMT_S16P)
            reinterpret_cast<int16_t*>(plane)[i] = s;
          else
            reinterpret_cast<int32_t*>(plane)[i] = int32_t(uint32_t(uint16_t(s)) << 16);
        }
      }
      break;
  }
  // pts in samples, matching the 1/sampleRate time base set in Open.
  m_frame->pts = m_samplesCoded;
  m_frameStarts.push_back(m_samplesCoded);
  // Counts the padded length: 100 real samples in a 1536-sample frame still advance it by 1536.
  m_samplesCoded += n;
  m_held.clear();
  return Send(m_frame);
}

bool AvAudioEncoder::Put(const uint8_t* pcm, size_t bytes) {
  if (!m_ctx || m_finished) return false;
  if (!pcm || bytes == 0) return true;
  const size_t frameValues = size_t(m_frameSamples) * size_t(m_channels);
  if (m_heldOddByte) {
    // The byte kept last call comes first in memory, then this call's first byte.
    const uint8_t pair[2] = {m_oddByte, pcm[0]};
    int16_t s;
    memcpy(&s, pair, 2);
    m_held.push_back(s);
    m_heldOddByte = 0;
    ++pcm;
    --bytes;
    // That sample may complete the frame, which is then coded before more is copied.
    if (m_held.size() == frameValues && !EncodeHeld(false)) return false;
  }
  while (bytes >= 2) {
    // Copies only up to the frame's end, so each full frame is coded before the next begins.
    const size_t room = frameValues - m_held.size();
    const size_t take = std::min(room, bytes / 2);
    const size_t old = m_held.size();
    m_held.resize(old + take);
    memcpy(m_held.data() + old, pcm, take * 2);
    pcm += take * 2;
    bytes -= take * 2;
    if (m_held.size() == frameValues && !EncodeHeld(false)) return false;
  }
  if (bytes == 1) {
    m_oddByte = pcm[0];
    m_heldOddByte = 1;
  }
  return true;
}

bool AvAudioEncoder::Finish() {
  // A second Finish returns true and does nothing; one before Open returns false.
  if (!m_ctx || m_finished) return m_finished;
  m_finished = true;
  // Whole sample frames only: a lone part of a sample frame is dropped.
  m_held.resize(m_held.size() - m_held.size() % size_t(m_channels));
  if (!EncodeHeld(true)) return false;
  // Drains the codec: Send collects every remaining packet.
  return Send(nullptr);
}

bool AvAudioEncoder::Take(Packet& out) {
  // Packets come out in the order Send queued them.
  if (m_packets.empty()) return false;
  out = std::move(m_packets.front());
  m_packets.pop_front();
  return true;
}
