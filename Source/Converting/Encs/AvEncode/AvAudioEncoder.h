#pragma once
// Interleaved 16-bit PCM in pieces of any size through one of libavcodec's
// audio encoders: whole codec frames are coded as they fill, the last part
// frame is padded with silence when the encoder is finished.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

struct AVCodecContext;
struct AVFrame;
struct AVPacket;

class AvAudioEncoder {
 public:
  struct Packet {
    std::vector<uint8_t> bytes;
    int64_t firstSample = 0;  // of the input, counted from 0
    int32_t samples = 0;
  };

  AvAudioEncoder() = default;
  ~AvAudioEncoder();
  AvAudioEncoder(const AvAudioEncoder&) = delete;
  AvAudioEncoder& operator=(const AvAudioEncoder&) = delete;

  // codec: libavcodec's encoder name ("ac3", "mp2"); blockSize above 0 sets
  // the codec's "block_size" option (the block coders). False when the codec
  // refuses the settings.
  bool Open(const char* codec, int sampleRate, int channels, int bitrate, int blockSize = 0);
  // Codes every whole frame the new samples complete. False on a codec error.
  bool Put(const uint8_t* pcm, size_t bytes);
  // Pads and codes the held samples, then drains the codec (once).
  bool Finish();
  bool HasPacket() const { return !m_packets.empty(); }
  // Moves the oldest coded packet out; false when none is held.
  bool Take(Packet& out);

  int SampleRate() const { return m_rate; }
  int Channels() const { return m_channels; }
  int FrameSamples() const { return m_frameSamples; }

 private:
  bool EncodeHeld(bool pad);
  bool Send(const AVFrame* frame);

  AVCodecContext* m_ctx = nullptr;
  AVFrame* m_frame = nullptr;
  AVPacket* m_packet = nullptr;
  int m_rate = 0;
  int m_channels = 0;
  int m_frameSamples = 0;
  std::vector<int16_t> m_held;  // interleaved samples of the frame being filled
  size_t m_heldOddByte = 0;     // a byte of a sample split between two pieces
  uint8_t m_oddByte = 0;
  int64_t m_samplesCoded = 0;
  bool m_finished = false;
  std::deque<Packet> m_packets;
  std::deque<int64_t> m_frameStarts;  // first sample of each frame sent, in order
};
