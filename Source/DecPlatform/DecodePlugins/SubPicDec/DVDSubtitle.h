#pragma once
// The DVD sub-picture decoder: collects the bytes of sub-picture units and
// decodes each whole unit (its control program and its two run-length coded
// fields) into full-size Y, U, V and alpha planes.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "SubPicApi.h"

class DVDSubtitle {
 public:
  static constexpr size_t kPaletteBytes = kSubPicPaletteBytes;
  static constexpr size_t kBufferBytes = 65536;
  static constexpr size_t kPlaneSlack = 128;
  static constexpr int kMaxDimension = 8192;

  // Null for dimensions out of range or without a palette.
  static std::unique_ptr<DVDSubtitle> Create(int width, int height, const uint8_t* palette);

  // Appends bytes of the current unit (and maybe of the next ones); bytes
  // beyond the buffer are dropped.
  void PutData(const uint8_t* data, size_t size);
  // The decoded unit once a whole one has been collected, else null.
  SubPicFrame* GetNextFrame();
  // Drops the collected bytes and the unit header.
  void Reset();

  const SubPicFrame& Frame() const { return m_frame; }

 private:
  struct Control;
  DVDSubtitle(int width, int height, const uint8_t* palette);

  void ReadHeader();
  void DropFront(size_t count);
  bool Decode(const uint8_t* unit, size_t size);
  void DecodeField(const uint8_t* unit, const Control& c, size_t start, size_t end, int firstLine);
  // True when the run reached the right edge and moved to the next line.
  bool PutRun(const Control& c, int& x, int& y, int n, int code);
  void WritePixels(const Control& c, int x, int y, int count, int code);

  int m_width;
  int m_height;
  uint8_t m_palette[kPaletteBytes];
  std::vector<uint8_t> m_buffer;
  size_t m_collected = 0;
  bool m_haveHeader = false;
  size_t m_unitSize = 0;
  size_t m_controlOffset = 0;
  std::vector<uint8_t> m_planes[4];  // Y, U, V, alpha
  // The visible pixels written for the unit being decoded.
  int m_minX = 0, m_minY = 0, m_maxX = -1, m_maxY = -1;
  SubPicFrame m_frame{};
};
