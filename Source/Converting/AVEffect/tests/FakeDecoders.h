/*
 * Implements the video and audio decoder interfaces over data held in memory. FakeVideo keeps one
 * YV12 frame that Show repaints through a Painter whenever the position moves, stamping it from a
 * given list or from the frame rate, and ends once Forward would pass the picture count. FakeAudio
 * hands out its given PCM frames in order through one reused frame record. The painting and
 * reading helpers write a picture's index into its first luma bytes, flatten planes without
 * padding and read a column, so tests can tell pictures apart and compare them with raw files.
 */
#pragma once
// Decoders with chosen pictures, sizes and stamps, for driving the effect
// processors without files.
#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

#include "FileDecoder/DecoderInterfaces.h"
#include "TimeBase.h"

namespace avtest {

// Fills picture `index` of a frame.
using Painter = std::function<void(MEDIA_FRAME*, int index)>;

// The index is written into the first luma bytes (in the 16..235 range) so
// that a picture can be told apart after a copy.
inline void PaintIndex(MEDIA_FRAME* f, int index) {
  // Luma is a flat 100 and chroma a neutral 128 over whole pitched rows; the index then goes into
  // two base-200 digits, e.g. 437 becomes 16 + 37 = 53 and 16 + 2 = 18, and indices of 40000 or
  // more wrap around.
  YUVImage& img = f->video.image;
  memset(img.pY, 100, size_t(img.nPitchY) * img.nHeight);
  memset(img.pU, 128, size_t(img.nPitchU) * ((img.nHeight + 1) / 2));
  memset(img.pV, 128, size_t(img.nPitchV) * ((img.nHeight + 1) / 2));
  img.pY[0] = uint8_t(16 + index % 200);
  img.pY[1] = uint8_t(16 + index / 200 % 200);
}
inline int PaintedIndex(const MEDIA_FRAME* f) {
  // Reverses PaintIndex, (53 − 16) + (18 − 16) × 200 = 437, and holds only while the first two
  // luma bytes are unchanged.
  const uint8_t* y = f->video.image.pY;
  return (y[0] - 16) + (y[1] - 16) * 200;
}

// The planes of a picture without their padding, in the order and sizes of
// ffmpeg's raw yuv420p (Y, U, V).
inline std::vector<uint8_t> Planes(const MEDIA_FRAME* f) {
  // Chroma planes are (width + 1) / 2 by (height + 1) / 2, so 177x145 gives 89x73; each row copies
  // only its visible bytes, dropping the pitch padding.
  const YUVImage& img = f->video.image;
  std::vector<uint8_t> out;
  auto add = [&](const uint8_t* p, int pitch, int w, int h) {
    for (int r = 0; r < h; ++r) out.insert(out.end(), p + size_t(r) * pitch, p + size_t(r) * pitch + w);
  };
  const int cw = (img.nWidth + 1) / 2, ch = (img.nHeight + 1) / 2;
  add(img.pY, img.nPitchY, img.nWidth, img.nHeight);
  add(img.pU, img.nPitchU, cw, ch);
  add(img.pV, img.nPitchV, cw, ch);
  return out;
}

// Reads the last column of every step-th row, so that a picture handed out
// is touched (the sanitizer sees a freed one); non-zero for any real picture.
inline unsigned TouchLastColumn(const MEDIA_FRAME* f, int step) {
  const YUVImage& img = f->video.image;
  unsigned sum = 0;
  for (int y = 0; y < img.nHeight; y += step) sum += img.pY[y * img.nPitchY + img.nWidth - 1];
  return sum;
}

// GetFrame returns the same frame pointer for every picture; moving repaints it, and it is
// reallocated only when the picture size changes, so a held pointer either shows the new picture
// or is freed.
class FakeVideo : public VideoDecoder {
 public:
  // count pictures; stamps[i] is picture i's llPTS (kNoTime: none); a
  // shorter list is continued at the frame rate; count < 0 never ends.
  FakeVideo(int width, int height, double rate, int count, std::vector<int64_t> stamps = {},
            Painter paint = PaintIndex)
      : m_rate(rate), m_count(count), m_stamps(std::move(stamps)), m_paint(std::move(paint)) {
    // Zeroing makes every field not set here, such as the aspect and start offset, read as 0.
    memset(&m_info, 0, sizeof(m_info));
    m_info.nType = AV_STREAM_TYPE_VIDEO;
    m_info.videoInfo.nWidth = width;
    m_info.videoInfo.nHeight = height;
    m_info.videoInfo.dFrameRate = rate;
    m_info.llStartTime = kNoTime;
    // Painting picture 0 makes GetFrame usable right after construction.
    Show(0);
  }
  ~FakeVideo() override { ReleaseYV12Frame(m_frame); }

  // Pictures from index `from` on have this size.
  void ChangeSizeAt(int from, int width, int height) {
    // Takes effect on the next Show at or past from; the stream info keeps reporting the first
    // size.
    m_changeAt = from;
    m_newWidth = width;
    m_newHeight = height;
  }
  void SetAspect(int x, int y) {
    m_info.videoInfo.nAspectX = x;
    m_info.videoInfo.nAspectY = y;
  }
  void SetStart(int64_t start, int64_t offset) {
    // Only the stream info changes; picture stamps are not shifted.
    m_info.llStartTime = start;
    m_info.llStartOffset = offset;
  }
  int Position() const { return m_pos; }

  void Close() override {}
  int Open(const wchar_t*, const DecParam*, int*) override { return 1; }
  int SetExDecodeParam(uint32_t, uint32_t, uint32_t) override { return 0; }
  StreamInfo* GetStreamInfo() const override { return const_cast<StreamInfo*>(&m_info); }
  double Seek(double seconds, uint32_t) override {
    int i = 0;
    while ((m_count < 0 || i + 1 < m_count) && StampOf(i) != kNoTime && StampOf(i) < SecondsToTime(seconds)) ++i;
    Show(i);
    return double(i) / m_rate;
  }
  double GetOffset() const override { return double(m_pos) / m_rate; }
  MEDIA_FRAME* GetFrame() const override { return m_ended ? nullptr : m_frame; }
  int Forward(int n) override {
    if (n <= 0 || m_ended) return 0;
    // Stepping to or past the count ends the stream without moving: the position stays put and
    // GetFrame returns null until a seek shows a picture again.
    if (m_count >= 0 && m_pos + n >= m_count) {
      m_ended = true;
      return 0;
    }
    Show(m_pos + n);
    return n;
  }
  xVideoInfo* GetVideoInfo() const override { return const_cast<xVideoInfo*>(&m_info.videoInfo); }
  int Seek(int frame, uint32_t) override {
    // The index is shown as given, without a check against the count, and the end state is
    // cleared.
    Show(frame);
    return frame;
  }
  int GetFrameOffset() const override { return m_pos; }

  int64_t StampOf(int i) const {
    // Past the listed stamps, times continue at the frame rate from the last listed stamp, or from
    // that picture's frame time when it is kNoTime: stamps {S} at 25 fps give picture 3 the time S
    // + 3/25 s.
    if (size_t(i) < m_stamps.size()) return m_stamps[size_t(i)];
    if (m_stamps.empty()) return FrameTime(i);
    const int last = int(m_stamps.size()) - 1;
    const int64_t base = m_stamps.back() == kNoTime ? FrameTime(last) : m_stamps.back();
    return base + FrameTime(i - last);
  }
  int64_t FrameTime(int k) const { return int64_t(double(k) * double(kUnitsPerSecond) / m_rate + 0.5); }

 private:
  static int64_t SecondsToTime(double s) { return int64_t(s * double(kUnitsPerSecond) + 0.5); }
  void Show(int i) {
    m_pos = i;
    m_ended = false;
    // The size comes from the stream info unless a size change applies from this index on.
    int w = m_info.videoInfo.nWidth, h = m_info.videoInfo.nHeight;
    if (m_changeAt >= 0 && i >= m_changeAt) {
      w = m_newWidth;
      h = m_newHeight;
    }
    if (!m_frame || m_frame->video.image.nWidth != w || m_frame->video.image.nHeight != h) {
      ReleaseYV12Frame(m_frame);
      m_frame = CreateYV12Frame(w, h, false, true);
    }
    m_paint(m_frame, i);
    m_frame->llTimeStamp = m_frame->llPTS = StampOf(i);
    // Truncated, whereas FrameTime rounds to the nearest unit.
    m_frame->nDuration = int32_t(double(kUnitsPerSecond) / m_rate);
  }

  StreamInfo m_info;
  double m_rate;
  // Below zero the stream never ends.
  int m_count;
  std::vector<int64_t> m_stamps;
  Painter m_paint;
  MEDIA_FRAME* m_frame = nullptr;
  int m_pos = 0;
  bool m_ended = false;
  // -1 means no size change.
  int m_changeAt = -1;
  int m_newWidth = 0;
  int m_newHeight = 0;
};

// One PCM frame of a FakeAudio.
struct FakeAudioFrame {
  int64_t pts;
  std::vector<uint8_t> bytes;
};

// One frame record is reused for every call; its data points into the stored frame's bytes, which
// stay in place because the list is only read after construction.
class FakeAudio : public AudioDecoder {
 public:
  FakeAudio(int rate, int channels, int bits, std::vector<FakeAudioFrame> frames)
      : m_frames(std::move(frames)) {
    memset(&m_info, 0, sizeof(m_info));
    memset(&m_frame, 0, sizeof(m_frame));
    m_info.nType = AV_STREAM_TYPE_AUDIO;
    m_info.audioInfo.nSampleRate = rate;
    m_info.audioInfo.nChannels = channels;
    m_info.audioInfo.nBitsPerSample = bits;
    m_info.llStartTime = kNoTime;
    m_frame.nType = MEDIA_FRAME_AUDIO;
    m_frame.audio.nSampleRate = rate;
    m_frame.audio.nChannels = channels;
    m_frame.audio.nBitsPerSample = bits;
  }
  void Close() override {}
  int Open(const wchar_t*, const DecParam*, int*) override { return 1; }
  double Seek(double seconds) override {
    // Picks the first frame whose pts is not before the time and returns that pts in seconds, or
    // -1 when none is left: frames at 0, 0.02 and 0.04 s sought at 0.03 give 0.04.
    m_next = 0;
    while (m_next < m_frames.size() && m_frames[m_next].pts < int64_t(seconds * double(kUnitsPerSecond))) ++m_next;
    return m_next < m_frames.size() ? double(m_frames[m_next].pts) / double(kUnitsPerSecond) : -1;
  }
  MEDIA_FRAME* GetNextFrame() override {
    if (m_next >= m_frames.size()) return nullptr;
    FakeAudioFrame& f = m_frames[m_next++];
    m_frame.audio.pData = f.bytes.data();
    m_frame.audio.nDataSize = int32_t(f.bytes.size());
    m_frame.audio.nBufferSize = int32_t(f.bytes.size());
    m_frame.llTimeStamp = m_frame.llPTS = f.pts;
    // Bytes per sample across all channels, e.g. 4 for 16-bit stereo, so 3840 bytes at 48000 Hz
    // make 960 samples, a 0.02 s duration.
    const int frameBytes = m_frame.audio.nChannels * m_frame.audio.nBitsPerSample / 8;
    m_frame.nDuration = int32_t(RescaleTime(int64_t(f.bytes.size()) / frameBytes, kUnitsPerSecond,
                                            m_frame.audio.nSampleRate));
    return &m_frame;
  }
  double GetOffset() const override { return 0; }
  StreamInfo* GetStreamInfo() const override { return const_cast<StreamInfo*>(&m_info); }
  xAudioInfo* GetAudioInfo() const override { return const_cast<xAudioInfo*>(&m_info.audioInfo); }
  // Writable access so a test can change start time and offset after construction.
  StreamInfo& Info() { return m_info; }

 private:
  StreamInfo m_info;
  MEDIA_FRAME m_frame;
  std::vector<FakeAudioFrame> m_frames;
  // Index of the frame GetNextFrame returns next.
  size_t m_next = 0;
};

}  // namespace avtest
