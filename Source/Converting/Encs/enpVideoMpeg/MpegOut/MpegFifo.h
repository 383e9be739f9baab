#pragma once
// The in-memory byte stream between the MPEG encoders or writers and their
// readers: bytes go in on the writing side, access-unit records travel with
// them in order, the reading side takes bytes in chunks. A reader that
// registers as consumer is called after every record (the real-time muxer
// drains the stream so that a writer never waits).
#include <cstdint>
#include <functional>
#include <vector>

enum : uint32_t {
  MPEG_FIFO_FLAGS = 0x1001,
  MPEG_AU_VIDEO = 0xF0001,  // record: MpegVideoAU
  MPEG_AU_AUDIO = 0xF0002,  // record: MpegAudioAU
};

#pragma pack(push, 1)
// Times in 27 MHz ticks.
struct MpegVideoAU {
  uint32_t nBytes;
  uint16_t nFlags;
  uint8_t reserved[10];
  int64_t llDts;  // the packet's second stamp
  int64_t llPts;  // its first stamp
};
struct MpegAudioAU {
  uint32_t nBytes;
  int64_t llPts;
};
#pragma pack(pop)
static_assert(sizeof(MpegVideoAU) == 32 && sizeof(MpegAudioAU) == 12, "access-unit records");

class MpegFifo {
 public:
  using Consumer = std::function<void(uint32_t code, const void* record, uint32_t size)>;

  MpegFifo(uint32_t capacity, uint32_t flags);

  // Writing side. Room for n bytes (the store grows beyond its first
  // capacity rather than refuse), then the count really written.
  uint8_t* Request(uint32_t n);
  void Confirm(uint32_t n);
  void AuxInfo(uint32_t code, const void* record, uint32_t size);
  void SetConsumer(Consumer consumer) { m_consumer = std::move(consumer); }

  // Reading side.
  uint32_t ChunkSize() const { return m_chunk; }
  uint32_t Usable() const { return uint32_t(m_end - m_begin); }
  // n readable bytes, or null when fewer are held.
  const uint8_t* ReadRequest(uint32_t n) const;
  void ReadConfirm(uint32_t n);
  // Moves all held bytes to the end of out.
  void TakeAll(std::vector<uint8_t>& out);

 private:
  std::vector<uint8_t> m_store;
  size_t m_begin = 0;
  size_t m_end = 0;
  size_t m_requested = 0;
  uint32_t m_chunk;
  Consumer m_consumer;
};

MpegFifo* new_fifo_buf(uint32_t capacity, uint32_t flags);
void free_fifo_buf(MpegFifo* fifo);
// 100 ns to the 27 MHz system clock, rounded.
int64_t To27MHz(int64_t time100ns);
