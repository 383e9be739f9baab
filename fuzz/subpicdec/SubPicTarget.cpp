// The DVD sub-picture decoder over a stream of units. The first byte gives
// the size of the pieces the rest arrives in (times 16; 0: all at once), as
// a demuxer hands out packet payloads; every decoded box must lie in the
// planes and every plane byte must be there.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "DVDSubtitle.h"
#include "FuzzSupport.h"

namespace {

constexpr int kWidth = 320;  // small planes keep it fast; larger areas are clipped
constexpr int kHeight = 96;

void Check(const SubPicFrame& f) {
  MVFUZZ_CHECK(f.nStride == kWidth && f.nHeight == kHeight);
  MVFUZZ_CHECK(f.nBoxWidth >= 0 && f.nBoxHeight >= 0);
  if (f.nBoxWidth == 0) return;
  MVFUZZ_CHECK(f.nBoxLeft >= 0 && f.nBoxLeft + f.nBoxWidth <= kWidth);
  MVFUZZ_CHECK(f.nBoxTop >= 0 && f.nBoxTop + f.nBoxHeight <= kHeight);
  // The last row of the box, in every plane.
  const size_t row = size_t(f.nBoxTop + f.nBoxHeight - 1) * kWidth + size_t(f.nBoxLeft);
  for (const uint8_t* plane : {f.pY, f.pU, f.pV, f.pA}) mvfuzz::Touch(plane + row, size_t(f.nBoxWidth));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  mvfuzz::UseAppFolder();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const size_t piece = data[0] ? size_t(data[0]) * 16 : size;
  static const std::vector<uint8_t> palette(DVDSubtitle::kPaletteBytes, 0x80);
  auto decoder = DVDSubtitle::Create(kWidth, kHeight, palette.data());
  MVFUZZ_CHECK(decoder);
  for (size_t at = 1; at < size; at += piece) {
    decoder->PutData(data + at, piece < size - at ? piece : size - at);
    while (const SubPicFrame* f = decoder->GetNextFrame()) Check(*f);
  }
  return 0;
}
