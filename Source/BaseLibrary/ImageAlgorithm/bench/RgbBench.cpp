// Frame-sized timings of the conversions and resamplers the pipeline runs
// on every picture.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "ColorConvert.h"
#include "ImageResize.h"

namespace {

// Fills n bytes from a linear congruential sequence and keeps the top byte of each step, because
// the low bits of such a sequence repeat with short periods. The same seed always gives the same
// bytes, so runs can be compared.
std::vector<uint8_t> Pattern(size_t n, unsigned seed) {
  std::vector<uint8_t> v(n);
  uint32_t x = seed;
  for (auto& b : v) {
    x = x * 1664525u + 1013904223u;
    b = uint8_t(x >> 24);
  }
  return v;
}

// One PAL-sized frame, 720x576 luma with 360x288 chroma planes, is converted to a 32-bit bitmap on
// each iteration.
void BM_Yv12ToRgb32_720x576(benchmark::State& state) {
  const int w = 720, h = 576, cw = w / 2, ch = h / 2;
  auto y = Pattern(size_t(w) * h, 1), u = Pattern(size_t(cw) * ch, 2), v = Pattern(size_t(cw) * ch, 3);
  std::vector<uint8_t> out(size_t(w) * h * 4);
  tagBITMAPINFOHEADER hdr{};
  hdr.biSize = 40;
  hdr.biWidth = w;
  hdr.biHeight = h;
  hdr.biPlanes = 1;
  hdr.biBitCount = 32;
  for (auto _ : state) {
    Yuv420_2_rgb32(&hdr, out.data(), y.data(), u.data(), v.data(), w, cw, cw);
    // Together these keep the compiler from dropping the conversion as a result nobody reads.
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  // Items are output pixels, so the report reads as pixels per second.
  state.SetItemsProcessed(state.iterations() * w * h);
}
BENCHMARK(BM_Yv12ToRgb32_720x576);

// Downscales a 1920x1080 4:2:0 frame to 720x576 with bilinear filtering. The chroma planes are
// half size in both directions.
void BM_ResizeYV12Bilinear_1080To576(benchmark::State& state) {
  const int sw = 1920, sh = 1080, dw = 720, dh = 576;
  auto sy = Pattern(size_t(sw) * sh, 4), su = Pattern(size_t(sw / 2) * (sh / 2), 5),
       sv = Pattern(size_t(sw / 2) * (sh / 2), 6);
  std::vector<uint8_t> dy(size_t(dw) * dh), du(size_t(dw / 2) * (dh / 2)), dv(du.size());
  const IMG_PARAM src{nullptr, sw, sh, sw, 8, 0, 0, sw, sh};
  const IMG_PARAM dst{nullptr, dw, dh, dw, 8, 0, 0, dw, dh};
  for (auto _ : state) {
    ImageResizeYV12(src, sy.data(), su.data(), sv.data(), sw, sw / 2, sw / 2, dst, dy.data(),
                    du.data(), dv.data(), dw, dw / 2, dw / 2, IMAGE_INTERPOLATION_BILINEAR);
    benchmark::DoNotOptimize(dy.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * dw * dh);
}
BENCHMARK(BM_ResizeYV12Bilinear_1080To576);

}  // namespace

BENCHMARK_MAIN();
