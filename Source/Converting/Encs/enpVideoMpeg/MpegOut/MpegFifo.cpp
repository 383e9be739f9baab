/*
 * A growable byte queue held in one vector between m_begin and m_end. The writer reserves room
 * with Request and commits with Confirm; the reader peeks with ReadRequest, then advances with
 * ReadConfirm or empties it with TakeAll. AuxInfo hands records at once to the registered
 * consumer.
 */
#include "MpegFifo.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {
constexpr uint32_t kChunk = 65536;
}

MpegFifo::MpegFifo(uint32_t capacity, uint32_t /*flags*/) : m_chunk(kChunk) { m_store.reserve(capacity); }

uint8_t* MpegFifo::Request(uint32_t n) {
  // An empty queue starts again at the front, so consumed space does not build up.
  if (m_begin == m_end) m_begin = m_end = 0;
  if (m_store.size() - m_end < n) {
    if (m_begin > 0) {  // move the held bytes to the front first
      memmove(m_store.data(), m_store.data() + m_begin, m_end - m_begin);
      m_end -= m_begin;
      m_begin = 0;
    }
    if (m_store.size() - m_end < n) m_store.resize(m_end + n);
  }
  m_requested = n;
  return m_store.data() + m_end;
}

void MpegFifo::Confirm(uint32_t n) {
  // No more than was requested is ever committed.
  if (n > m_requested) n = uint32_t(m_requested);
  m_end += n;
  m_requested = 0;
}

void MpegFifo::AuxInfo(uint32_t code, const void* record, uint32_t size) {
  if (m_consumer) m_consumer(code, record, size);
}

const uint8_t* MpegFifo::ReadRequest(uint32_t n) const {
  return Usable() >= n ? m_store.data() + m_begin : nullptr;
}

void MpegFifo::ReadConfirm(uint32_t n) {
  m_begin += std::min<size_t>(n, m_end - m_begin);
  if (m_begin == m_end) m_begin = m_end = 0;
}

void MpegFifo::TakeAll(std::vector<uint8_t>& out) {
  out.insert(out.end(), m_store.data() + m_begin, m_store.data() + m_end);
  m_begin = m_end = 0;
}

MpegFifo* new_fifo_buf(uint32_t capacity, uint32_t flags) { return new (std::nothrow) MpegFifo(capacity, flags); }

void free_fifo_buf(MpegFifo* fifo) { delete fifo; }

int64_t To27MHz(int64_t time100ns) {
  // One second, 10,000,000 units of 100 ns, gives 27,000,000 ticks.
  return int64_t(double(time100ns) / 1e7 * 27000000.0 + 0.5);
}
