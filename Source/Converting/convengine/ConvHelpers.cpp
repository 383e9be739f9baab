// Exported picture and sound helpers of the engine.
#include <pthread.h>

#include <cmath>
#include <cstring>

#include "ConvEngine.h"

// Minutes and seconds come from what is left after whole hours. For example, 3725500 ms gives 1 h,
// 2 min, 5 s and 500 ms.
MC_TIME GetTimeData(uint32_t ms) {
  MC_TIME t;
  t.nHours = int32_t(ms / 3600000);
  t.nMinutes = int32_t((ms / 1000 % 3600) / 60);
  t.nSeconds = int32_t((ms / 1000 % 3600) % 60);
  t.nMilliseconds = int32_t(ms % 1000);
  return t;
}

StreamInfo* PlayAudio(AudioDecoder* decoder) { return decoder ? decoder->GetStreamInfo() : nullptr; }

// Every sample is doubled across and every row is doubled down, so dst holds (2·width)×(2·height)
// bytes. Source row y fills dst rows 2y and 2y+1.
void YUV420_2_444(uint8_t* dst, const uint8_t* src, int width, int height) {
  if (!dst || !src || width <= 0 || height <= 0) return;
  const size_t pitch = size_t(width) * 2;
  for (int y = 0; y < height; ++y) {
    uint8_t* row = dst + size_t(y) * 2 * pitch;
    const uint8_t* in = src + size_t(y) * width;
    for (int x = 0; x < width; ++x) row[2 * x] = row[2 * x + 1] = in[x];
    memcpy(row + pitch, row, pitch);
  }
}

// The source rows are (width+1)/2 samples apart, but only width/2 × height/2 samples are read.
// Output rows are width apart. For width 5 the source row step is 3, and 4 columns are written in
// each output row.
void YUV420_2_444Ex(uint8_t* dst, const uint8_t* src, int width, int height) {
  if (!dst || !src || width <= 0 || height <= 0) return;
  const int cw = width / 2, ch = height / 2, srcPitch = (width + 1) / 2;
  for (int y = 0; y < ch; ++y) {
    uint8_t* row = dst + size_t(y) * 2 * width;
    const uint8_t* in = src + size_t(y) * srcPitch;
    for (int x = 0; x < cw; ++x) row[2 * x] = row[2 * x + 1] = in[x];
    memcpy(row + width, row, size_t(cw) * 2);
  }
}

// Each output sample is the truncated mean of a 2×2 block. For width 3 there are 2 output columns,
// and the second block reads column 2 twice.
void YUV444_2_420(uint8_t* dst, const uint8_t* src, int width, int height) {
  if (!dst || !src || width <= 0 || height <= 0) return;
  const int cw = (width + 1) / 2, ch = (height + 1) / 2;
  auto at = [&](int x, int y) -> int {
    // An odd edge repeats its last row or column.
    x = x < width ? x : width - 1;
    y = y < height ? y : height - 1;
    return src[size_t(y) * width + x];
  };
  for (int y = 0; y < ch; ++y)
    for (int x = 0; x < cw; ++x)
      dst[size_t(y) * cw + x] =
          uint8_t((at(2 * x, 2 * y) + at(2 * x + 1, 2 * y) + at(2 * x, 2 * y + 1) + at(2 * x + 1, 2 * y + 1)) >> 2);
}

namespace {

// This state is shared by all callers under the mutex. The piece returned is this struct's member,
// so each call overwrites the last result.
struct SmallFrameState {
  pthread_mutex_t mutex = PTHREAD_MUTEX_INITIALIZER;
  MEDIA_FRAME* frame = nullptr;  // the decoder's current frame
  int consumed = 0;
  MEDIA_FRAME piece{};
};
SmallFrameState g_small;

}  // namespace

MEDIA_FRAME* get_small_frame(AudioDecoder* decoder) {
  SmallFrameState& s = g_small;
  pthread_mutex_lock(&s.mutex);
  MEDIA_FRAME* out = nullptr;
  // A null decoder resets the state so that the next call starts from a fresh frame.
  if (!decoder) {
    s.frame = nullptr;
    s.consumed = 0;
  } else {
    // A new frame is fetched only when the current one is fully consumed.
    if (!s.frame || s.consumed >= s.frame->audio.nDataSize) {
      s.frame = decoder->GetNextFrame();
      s.consumed = 0;
    }
    MEDIA_FRAME* f = s.frame;
    const int frameBytes = f ? f->audio.nChannels * f->audio.nBitsPerSample / 8 : 0;
    if (f && f->audio.pData && f->audio.nDataSize > 0 && frameBytes > 0 && f->audio.nSampleRate > 0) {
      const int64_t rate = f->audio.nSampleRate;
      const int rest = f->audio.nDataSize - s.consumed;
      int size = rest;
      // Pieces are cut only while at least 1/20 s is left; each piece is 30 ms of whole samples.
      // At 48000 Hz, stereo, 16-bit: 4-byte samples, a 9600-byte threshold and 5760-byte pieces.
      if (rest >= rate * frameBytes / 20) {
        const int piece = int(std::trunc(double(rate) * 0.03 + 0.5)) * frameBytes;
        size = std::min(rest, piece);
      }
      const double bps = double(rate) * frameBytes;
      s.piece = *f;
      s.piece.audio.pData = f->audio.pData + s.consumed;
      s.piece.audio.nDataSize = size;
      s.piece.audio.nBufferSize = size;
      // Times are in 1e7 units per second; the offset is consumed bytes divided by bytes per
      // second. For example, 5760 bytes at 192000 B/s adds 300000. A PTS of -1 stays -1.
      const int64_t start = f->llPTS == -1 ? -1 : f->llPTS + int64_t(std::llround(s.consumed / bps * 1e7));
      s.piece.llTimeStamp = s.piece.llPTS = start;
      s.piece.nDuration = int32_t(std::llround(size / bps * 1e7));
      s.consumed += size;
      out = &s.piece;
    } else {
      // A missing or unusable frame clears the state and returns null.
      s.frame = nullptr;
      s.consumed = 0;
    }
  }
  pthread_mutex_unlock(&s.mutex);
  return out;
}

int ConvertTo16BitsStero(int16_t* dst, int bits, int channels, const uint8_t* src, int count) {
  if (!dst || !src || count <= 0 || (channels != 1 && channels != 2)) return 0;
  if (bits == 16) {
    const auto* in = reinterpret_cast<const int16_t*>(src);
    if (channels == 2) {
      memcpy(dst, in, size_t(count) * 2);
    } else {
      for (int i = 0; i < count; ++i) dst[2 * i] = dst[2 * i + 1] = in[i];
    }
  } else if (bits == 8) {
    for (int i = 0; i < count; ++i) {
      // The unsigned byte is shifted left by 7, so 255 becomes 32640.
      const auto v = int16_t(src[i] << 7);
      if (channels == 2)
        dst[i] = v;
      else
        dst[2 * i] = dst[2 * i + 1] = v;
    }
  } else {
    return 0;
  }
  // The result is the number of 16-bit values written: count for stereo and 2·count for mono.
  return count * (2 / channels);
}
