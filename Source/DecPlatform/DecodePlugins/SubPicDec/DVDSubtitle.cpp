#include "DVDSubtitle.h"

#include <algorithm>
#include <cstring>

#include "ByteReader.h"
#include "LogClient.h"

namespace {

constexpr size_t kHeaderBytes = 4;
// Each sequence takes at least its date, its link and one command byte, so
// a unit holds fewer than this many; the count only guards the loop.
constexpr int kMaxSequences = 65536 / 5 + 1;

// Dates count 1/88 s; the result is in 100 ns, rounded.
int64_t DateTime(uint32_t date) { return (int64_t(date) * 20000000 + 88) / 176; }

}  // namespace

// What the control program of one unit sets.
struct DVDSubtitle::Control {
  uint8_t contrast[4] = {0, 0, 0, 0};  // by colour code
  uint8_t index[4] = {0, 0, 0, 0};     // palette entry by colour code
  int x0 = 0, y0 = 0, w = 1, h = 1;
  size_t field[2] = {0, 0};  // top, bottom
  int64_t start = 0;
  int64_t duration = 0;
};

std::unique_ptr<DVDSubtitle> DVDSubtitle::Create(int width, int height, const uint8_t* palette) {
  if (!palette || width <= 0 || height <= 0 || width > kMaxDimension || height > kMaxDimension)
    return nullptr;
  return std::unique_ptr<DVDSubtitle>(new DVDSubtitle(width, height, palette));
}

DVDSubtitle::DVDSubtitle(int width, int height, const uint8_t* palette)
    : m_width(width), m_height(height), m_buffer(kBufferBytes) {
  memcpy(m_palette, palette, kPaletteBytes);
  const size_t bytes = size_t(width) * size_t(height) + kPlaneSlack;
  for (auto& plane : m_planes) plane.assign(bytes, 0);
  m_frame.pY = m_planes[0].data();
  m_frame.pU = m_planes[1].data();
  m_frame.pV = m_planes[2].data();
  m_frame.pA = m_planes[3].data();
  m_frame.nStride = m_frame.nStrideU = m_frame.nStrideV = m_frame.nStrideA = width;
  m_frame.nHeight = height;
}

void DVDSubtitle::PutData(const uint8_t* data, size_t size) {
  if (!data) return;
  const size_t n = std::min(size, kBufferBytes - m_collected);
  if (n < size) LogEx(L"DVD sub-picture: %d bytes beyond the unit buffer dropped", int(size - n));
  memcpy(m_buffer.data() + m_collected, data, n);
  m_collected += n;
  ReadHeader();
}

void DVDSubtitle::ReadHeader() {
  // A unit shorter than its own header has no size to skip by: nothing
  // collected can be trusted, so all of it goes.
  while (!m_haveHeader && m_collected >= kHeaderBytes) {
    ByteReader r(m_buffer.data(), m_collected);
    m_unitSize = r.U16BE();
    m_controlOffset = r.U16BE();
    if (m_unitSize >= kHeaderBytes) {
      m_haveHeader = true;
      return;
    }
    LogEx(L"DVD sub-picture: unit size %d refused", int(m_unitSize));
    m_collected = 0;
  }
}

void DVDSubtitle::DropFront(size_t count) {
  count = std::min(count, m_collected);
  memmove(m_buffer.data(), m_buffer.data() + count, m_collected - count);
  m_collected -= count;
  m_haveHeader = false;
  m_unitSize = m_controlOffset = 0;
  ReadHeader();
}

void DVDSubtitle::Reset() {
  m_collected = 0;
  m_haveHeader = false;
  m_unitSize = m_controlOffset = 0;
}

SubPicFrame* DVDSubtitle::GetNextFrame() {
  if (!m_haveHeader || m_collected < m_unitSize) return nullptr;
  const bool decoded = Decode(m_buffer.data(), m_unitSize);
  DropFront(m_unitSize);
  return decoded ? &m_frame : nullptr;
}

bool DVDSubtitle::Decode(const uint8_t* unit, size_t size) {
  // The control program lies behind the pixel data, inside the unit.
  if (m_controlOffset < kHeaderBytes || m_controlOffset + kHeaderBytes > size) {
    LogEx(L"DVD sub-picture: control offset %d outside the unit of %d bytes", int(m_controlOffset),
          int(size));
    return false;
  }
  Control c;
  ByteReader r(unit, size);
  r.Seek(m_controlOffset);
  int x1 = 0, x2 = 0, y1 = 0, y2 = 0;
  // Runs the commands of one sequence up to its end mark.
  auto execute = [&]() {
    while (r.Has(1)) {
      const uint8_t command = r.U8();
      if (command == 0xFF) return;
      if (command == 0x03 || command == 0x04) {
        const uint16_t v = r.U16BE();
        if (r.Overrun()) return;
        uint8_t* to = command == 0x03 ? c.index : c.contrast;
        for (int k = 0; k < 4; ++k) to[k] = uint8_t((v >> (4 * k)) & 15);
      } else if (command == 0x05) {
        uint8_t b[6];
        if (!r.Read(b, sizeof(b))) return;
        x1 = (b[0] << 4) | (b[1] >> 4);
        x2 = ((b[1] & 15) << 8) | b[2];
        y1 = (b[3] << 4) | (b[4] >> 4);
        y2 = ((b[4] & 15) << 8) | b[5];
      } else if (command == 0x06) {
        const uint16_t top = r.U16BE();
        const uint16_t bottom = r.U16BE();
        if (r.Overrun()) return;
        c.field[0] = top;
        c.field[1] = bottom;
      }
      // 0x00 to 0x02 and unknown commands carry no parameters.
    }
  };
  c.start = DateTime(r.U16BE());
  uint32_t link = r.U16BE();
  execute();
  // The sequences follow one another; the last links to itself, and its
  // date ends the display.
  for (int k = 0; k < kMaxSequences && r.Has(kHeaderBytes); ++k) {
    c.duration = DateTime(r.U16BE()) - c.start;
    const uint32_t next = r.U16BE();
    if (next == link) break;
    link = next;
    execute();
  }
  c.x0 = x1;
  c.y0 = y1;
  c.w = x2 - x1 + 1;
  c.h = y2 - y1 + 1;

  for (auto& plane : m_planes) std::fill(plane.begin(), plane.end(), 0);
  std::fill(m_planes[1].begin(), m_planes[1].end(), 128);
  std::fill(m_planes[2].begin(), m_planes[2].end(), 128);
  m_minX = m_width;
  m_minY = m_height;
  m_maxX = m_maxY = -1;
  if (c.w > 0 && c.h > 0) {
    // Pixel data lies between the header and the control program.
    DecodeField(unit, c, c.field[0], m_controlOffset, 0);
    DecodeField(unit, c, c.field[1], m_controlOffset, 1);
  }
  m_frame.nOffsetX = m_frame.nOffsetY = 0;
  if (m_maxX < 0) {
    m_frame.nBoxLeft = m_width;
    m_frame.nBoxTop = m_height;
    m_frame.nBoxWidth = m_frame.nBoxHeight = 0;
  } else {
    m_frame.nBoxLeft = m_minX;
    m_frame.nBoxTop = m_minY;
    m_frame.nBoxWidth = m_maxX - m_minX + 1;
    m_frame.nBoxHeight = m_maxY - m_minY + 1;
  }
  m_frame.llStartTime = c.start;
  m_frame.nDuration = int32_t(std::max<int64_t>(INT32_MIN, std::min<int64_t>(INT32_MAX, c.duration)));
  return true;
}

void DVDSubtitle::DecodeField(const uint8_t* unit, const Control& c, size_t start, size_t end,
                              int firstLine) {
  if (start < kHeaderBytes || start >= end) return;
  BitReader bits(unit + start, end - start);
  int x = 0;
  int y = firstLine;
  while (bits.BitsLeft() > 0 && y < c.h) {
    uint32_t v = bits.Bits(4);
    if (v < 0x4) {
      v = (v << 4) | bits.Bits(4);
      if (v < 0x10) {
        v = (v << 4) | bits.Bits(4);
        if (v < 0x40) v = (v << 4) | bits.Bits(4);
      }
    }
    if (bits.Overrun()) return;  // a code cut by the end of the data
    const int n = int(v >> 2);
    if (n == 0) {
      // End of line: the rest of the line stays transparent.
      y += 2;
      x = 0;
      bits.AlignByte();
      continue;
    }
    if (PutRun(c, x, y, n, int(v & 3))) bits.AlignByte();
  }
}

bool DVDSubtitle::PutRun(const Control& c, int& x, int& y, int n, int code) {
  if (x + n < c.w) {
    WritePixels(c, x, y, n, code);
    x += n;
    return false;
  }
  // The run fills the line to the area's right edge; what is left of it
  // moves the start of the next line in, and those pixels stay transparent.
  WritePixels(c, x, y, c.w - x, code);
  x += n - c.w;
  y += 2;
  return true;
}

void DVDSubtitle::WritePixels(const Control& c, int x, int y, int count, int code) {
  const int row = c.y0 + y;
  if (count <= 0 || row < 0 || row >= m_height) return;
  const int from = std::max(0, c.x0 + x);
  const int to = std::min(m_width, c.x0 + x + count);
  if (from >= to) return;
  const uint8_t alpha = uint8_t(c.contrast[code] * 16);
  const uint8_t* entry = m_palette + 3 * c.index[code];
  const size_t at = size_t(row) * size_t(m_width);
  memset(m_planes[0].data() + at + from, entry[0], size_t(to - from));
  memset(m_planes[1].data() + at + from, entry[2], size_t(to - from));  // Cb
  memset(m_planes[2].data() + at + from, entry[1], size_t(to - from));  // Cr
  memset(m_planes[3].data() + at + from, alpha, size_t(to - from));
  if (alpha == 0) return;
  m_minX = std::min(m_minX, from);
  m_maxX = std::max(m_maxX, to - 1);
  m_minY = std::min(m_minY, row);
  m_maxY = std::max(m_maxY, row);
}
