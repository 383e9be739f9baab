// The sub-picture decoder over hand-made units: times, runs, edges, colours
// and contrast, delivery in pieces, and units that lie about themselves.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "DVDSubtitle.h"
#include "SpuUnits.h"

namespace {

constexpr int kWidth = 32;
constexpr int kHeight = 16;

// Entry k: Y 16 + 10k, Cr 100 + k, Cb 200 - k.
std::vector<uint8_t> Palette() {
  std::vector<uint8_t> p;
  for (int k = 0; k < 16; ++k) {
    p.push_back(uint8_t(16 + 10 * k));
    p.push_back(uint8_t(100 + k));
    p.push_back(uint8_t(200 - k));
  }
  return p;
}

std::unique_ptr<DVDSubtitle> MakeDecoder(int width = kWidth, int height = kHeight) {
  const std::vector<uint8_t> palette = Palette();
  return DVDSubtitle::Create(width, height, palette.data());
}

const SubPicFrame* DecodeOne(DVDSubtitle& d, const std::vector<uint8_t>& unit) {
  d.PutData(unit.data(), unit.size());
  return d.GetNextFrame();
}

// A line of the alpha plane as contrast nibbles in hex, '.' for none.
std::string AlphaLine(const SubPicFrame& f, int row, int from, int count) {
  std::string s;
  for (int x = from; x < from + count; ++x) {
    const uint8_t a = f.pA[size_t(row) * size_t(f.nStride) + size_t(x)];
    s += a ? "0123456789ABCDEF"[a / 16] : '.';
  }
  return s;
}

struct PixelCase {
  const char* name;
  spu::UnitSpec spec;
  int viewLeft;                    // the columns shown by the expected lines
  std::vector<std::string> lines;  // rows from y1 on
  int boxLeft, boxTop, boxWidth, boxHeight;
};

struct Box {
  int left, top, width, height;
};

PixelCase Case(const char* name, const spu::UnitSpec& spec, int viewLeft, std::vector<std::string> lines,
               Box box) {
  return {name, spec, viewLeft, std::move(lines), box.left, box.top, box.width, box.height};
}

spu::UnitSpec Spec(const spu::RleWriter& top, const spu::RleWriter& bottom, int x1, int x2, int y1, int y2,
                   uint16_t contrast) {
  spu::UnitSpec s = spu::AreaSpec(top, bottom, x1, x2, y1, y2);
  s.contrast = contrast;
  return s;
}

std::vector<PixelCase> PixelCases() {
  using spu::RleWriter;
  std::vector<PixelCase> cases;
  // Both fields: the top one fills even lines, the bottom one odd lines;
  // the box reaches down to the last visible line.
  cases.push_back(Case(
      "fields",
      Spec(RleWriter().Run(2, 1).Run(4, 2).Align(), RleWriter().Run(3, 3).EndLine(), 10, 15, 4, 5, 0x4321),
      10, {"223333", "444..."}, {10, 4, 6, 2}));
  // A run past the right edge fills the line; the next line starts the
  // overflow in, and those pixels stay transparent.
  cases.push_back(Case("edge wrap",
                       Spec(RleWriter().Run(6, 1).Align().Run(2, 2).Align(), RleWriter(), 0, 3, 0, 3, 0x4321),
                       0, {"2222", "....", "..33", "...."}, {0, 0, 4, 3}));
  // An end-of-line code leaves the rest transparent, whatever its colour.
  cases.push_back(
      Case("end of line",
           Spec(RleWriter().Run(3, 1).EndLine(3).Run(1, 2).EndLine(), RleWriter(), 2, 9, 1, 3, 0xF521), 2,
           {"222.....", "........", "5......."}, {2, 1, 3, 3}));
  // Colour code 0 is transparent with contrast 0; lines start at x1 each.
  cases.push_back(Case("transparent runs",
                       Spec(RleWriter().Run(2, 0).Run(2, 3).EndLine().Run(1, 3).EndLine(),
                            RleWriter().Run(5, 0).Run(1, 1).EndLine(), 20, 25, 8, 10, 0xFFF0),
                       20, {"..FF..", ".....F", "F....."}, {20, 8, 6, 3}));
  // A display area reaching past the video is clipped to it.
  cases.push_back(Case(
      "clipped", Spec(RleWriter().Run(8, 1).Align(), RleWriter().Run(8, 1).Align(), 28, 35, 14, 17, 0xFFF0),
      28, {"FFFF", "FFFF"}, {28, 14, 4, 2}));
  // No pixel visible: the empty box.
  cases.push_back(Case("nothing visible",
                       Spec(RleWriter().Run(6, 0).Align(), RleWriter(), 0, 5, 0, 1, 0xFFF0), 0, {"......"},
                       {kWidth, kHeight, 0, 0}));
  // Runs in all four code lengths.
  cases.push_back(Case("code lengths",
                       Spec(RleWriter().Run(1, 1).Run(5, 2).Run(20, 3).EndLine(),
                            RleWriter().Run(70, 1).Align(), 0, 31, 0, 1, 0x9630),
                       0, {"366666" + std::string(20, '9') + "......", std::string(32, '3')}, {0, 0, 32, 2}));
  return cases;
}

TEST(SubPicUnits, DecodeRunsIntoTheAreaWithTheirContrast) {
  for (const PixelCase& pc : PixelCases()) {
    SCOPED_TRACE(pc.name);
    auto d = MakeDecoder();
    ASSERT_TRUE(d);
    const SubPicFrame* f = DecodeOne(*d, spu::MakeUnit(pc.spec));
    ASSERT_NE(f, nullptr);
    for (size_t i = 0; i < pc.lines.size(); ++i) {
      EXPECT_EQ(AlphaLine(*f, pc.spec.y1 + int(i), pc.viewLeft, int(pc.lines[i].size())), pc.lines[i])
          << "line " << i;
    }
    EXPECT_EQ(f->nBoxLeft, pc.boxLeft);
    EXPECT_EQ(f->nBoxTop, pc.boxTop);
    EXPECT_EQ(f->nBoxWidth, pc.boxWidth);
    EXPECT_EQ(f->nBoxHeight, pc.boxHeight);
    // Nothing is visible outside the box.
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        const bool inside = x >= f->nBoxLeft && x < f->nBoxLeft + f->nBoxWidth && y >= f->nBoxTop &&
                            y < f->nBoxTop + f->nBoxHeight;
        if (!inside) {
          ASSERT_EQ(f->pA[y * kWidth + x], 0) << x << "," << y;
        }
      }
  }
}

TEST(SubPicUnits, ColoursComeFromThePaletteEntryOfTheCode) {
  auto d = MakeDecoder();
  spu::UnitSpec s =
      Spec(spu::RleWriter().Run(2, 1).Run(2, 2).Run(2, 0).Align(), spu::RleWriter(), 4, 9, 2, 2, 0x0F80);
  s.colours = 0x0C53;  // code 0: entry 3, code 1: entry 5, code 2: entry 12
  const SubPicFrame* f = DecodeOne(*d, spu::MakeUnit(s));
  ASSERT_NE(f, nullptr);
  const size_t row = 2 * kWidth;
  struct {
    int x, entry, alpha;
  } expect[] = {{4, 5, 128}, {5, 5, 128}, {6, 12, 240}, {7, 12, 240}, {8, 3, 0}};
  for (const auto& e : expect) {
    SCOPED_TRACE(e.x);
    EXPECT_EQ(f->pA[row + size_t(e.x)], e.alpha);
    EXPECT_EQ(f->pY[row + size_t(e.x)], 16 + 10 * e.entry);
    EXPECT_EQ(f->pV[row + size_t(e.x)], 100 + e.entry);  // Cr
    EXPECT_EQ(f->pU[row + size_t(e.x)], 200 - e.entry);  // Cb
  }
  // Outside the area: transparent black with neutral chroma.
  EXPECT_EQ(f->pA[0], 0);
  EXPECT_EQ(f->pY[0], 0);
  EXPECT_EQ(f->pU[0], 128);
  EXPECT_EQ(f->pV[0], 128);
  EXPECT_EQ(f->nStride, kWidth);
  EXPECT_EQ(f->nHeight, kHeight);
  EXPECT_EQ(f->nStrideU, kWidth);
  EXPECT_EQ(f->nStrideV, kWidth);
  EXPECT_EQ(f->nStrideA, kWidth);
  EXPECT_EQ(f->nOffsetX, 0);
  EXPECT_EQ(f->nOffsetY, 0);
}

TEST(SubPicUnits, DatesGiveStartAndDurationWithoutOverflow) {
  struct {
    uint16_t start, stop;
    int64_t startTime;
    int32_t duration;
  } cases[] = {{0, 440, 0, 50000000},
               {88, 176, 10000000, 10000000},
               {1, 2, 113636, 113637},  // each date rounded on its own
               {65535, 65535, 7447159091LL, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.start);
    auto d = MakeDecoder();
    spu::UnitSpec s;
    s.top = spu::RleWriter().Run(1, 1).Align().Bytes();
    s.startDate = c.start;
    s.stopDate = c.stop;
    const SubPicFrame* f = DecodeOne(*d, spu::MakeUnit(s));
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->llStartTime, c.startTime);
    EXPECT_EQ(f->nDuration, c.duration);
  }
}

spu::UnitSpec Small(uint16_t startDate) {
  spu::UnitSpec s;
  s.top = spu::RleWriter().Run(3, 1).Align().Bytes();
  s.x2 = 2;
  s.startDate = startDate;
  return s;
}

TEST(SubPicUnits, AUnitInThreeBlocksDecodesAfterTheLast) {
  const std::vector<uint8_t> unit = spu::MakeUnit(Small(88));
  // The cuts include one inside the four header bytes.
  const size_t cuts[] = {3, unit.size() / 2, unit.size()};
  auto d = MakeDecoder();
  size_t from = 0;
  for (size_t k = 0; k < 3; ++k) {
    d->PutData(unit.data() + from, cuts[k] - from);
    from = cuts[k];
    const SubPicFrame* f = d->GetNextFrame();
    if (k < 2) {
      EXPECT_EQ(f, nullptr) << k;
    } else {
      ASSERT_NE(f, nullptr);
      EXPECT_EQ(f->llStartTime, 10000000);
      EXPECT_EQ(AlphaLine(*f, 0, 0, 4), "FFF.");
    }
  }
  EXPECT_EQ(d->GetNextFrame(), nullptr);
}

TEST(SubPicUnits, BytesOfTheNextUnitStartTheNextUnit) {
  std::vector<uint8_t> bytes = spu::MakeUnit(Small(88));
  const std::vector<uint8_t> second = spu::MakeUnit(Small(176));
  bytes.insert(bytes.end(), second.begin(), second.end());
  auto d = MakeDecoder();
  // The first unit and the start of the second in one block.
  d->PutData(bytes.data(), bytes.size() - 5);
  const SubPicFrame* f = d->GetNextFrame();
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->llStartTime, 10000000);
  EXPECT_EQ(d->GetNextFrame(), nullptr);
  d->PutData(bytes.data() + bytes.size() - 5, 5);
  f = d->GetNextFrame();
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->llStartTime, 20000000);
}

TEST(SubPicUnits, ResetDropsAHalfUnit) {
  const std::vector<uint8_t> unit = spu::MakeUnit(Small(88));
  auto d = MakeDecoder();
  d->PutData(unit.data(), 7);
  d->Reset();
  const SubPicFrame* f = DecodeOne(*d, unit);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->llStartTime, 10000000);
}

TEST(SubPicUnits, CreationNeedsAPaletteAndSaneDimensions) {
  const std::vector<uint8_t> palette = Palette();
  EXPECT_FALSE(DVDSubtitle::Create(720, 576, nullptr));
  EXPECT_FALSE(DVDSubtitle::Create(0, 576, palette.data()));
  EXPECT_FALSE(DVDSubtitle::Create(720, -1, palette.data()));
  EXPECT_FALSE(DVDSubtitle::Create(1 << 20, 1 << 20, palette.data()));
  EXPECT_TRUE(DVDSubtitle::Create(720, 576, palette.data()));
}

// A good unit that follows a refused one still decodes.
void ExpectRefusedThenRecovers(const std::vector<uint8_t>& bad, const char* what) {
  SCOPED_TRACE(what);
  auto d = MakeDecoder();
  d->PutData(bad.data(), bad.size());
  EXPECT_EQ(d->GetNextFrame(), nullptr);
  d->Reset();
  const SubPicFrame* f = DecodeOne(*d, spu::MakeUnit(Small(88)));
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->llStartTime, 10000000);
}

TEST(SubPicUnits, MalformedUnitsAreRefused) {
  const std::vector<uint8_t> good = spu::MakeUnit(Small(0));
  for (uint32_t size = 0; size < 4; ++size) {
    std::vector<uint8_t> bad = good;
    spu::PutU16(bad, 0, size);
    ExpectRefusedThenRecovers(bad, "unit size below 4");
    // And not only after a reset: the refused header goes at once.
    auto d = MakeDecoder();
    d->PutData(bad.data(), 4);
    const SubPicFrame* f = DecodeOne(*d, good);
    EXPECT_NE(f, nullptr);
  }
  for (uint32_t control : {0u, 3u, uint32_t(good.size() - 3), uint32_t(good.size()), 0xFFFFu}) {
    std::vector<uint8_t> bad = good;
    spu::PutU16(bad, 2, control);
    ExpectRefusedThenRecovers(bad, "control offset outside the unit");
  }
}

TEST(SubPicUnits, OffsetsAndChainsThatLieStayInsideTheUnit) {
  const std::vector<uint8_t> good = spu::MakeUnit(Small(0));
  const size_t control = size_t(good[2]) << 8 | good[3];
  const size_t fields = control + 4 + 3 + 3 + 7 + 1;  // the two field offsets of command 0x06
  struct {
    const char* what;
    size_t at;
    uint32_t value;
  } lies[] = {{"top field beyond the unit", fields, 0xFFF0},
              {"top field in the control program", fields, uint32_t(control + 2)},
              {"top field in the header", fields, 1},
              {"bottom field beyond the unit", fields + 2, 0xFFFF},
              {"first link to itself", control + 2, uint32_t(control)},
              {"second link back to the first", control + 26, uint32_t(control)},
              {"second link beyond the unit", control + 26, 0xFFFF}};
  for (const auto& lie : lies) {
    SCOPED_TRACE(lie.what);
    std::vector<uint8_t> bad = good;
    spu::PutU16(bad, lie.at, lie.value);
    auto d = MakeDecoder();
    const SubPicFrame* f = DecodeOne(*d, bad);
    ASSERT_NE(f, nullptr);
    EXPECT_LE(f->nBoxLeft + f->nBoxWidth, kWidth);
    EXPECT_LE(f->nBoxTop + f->nBoxHeight, kHeight);
  }
  // A control program without end marks runs to the end of the unit.
  std::vector<uint8_t> open = good;
  for (size_t i = control + 4; i < open.size(); ++i)
    if (open[i] == 0xFF) open[i] = 0x01;
  auto d = MakeDecoder();
  EXPECT_NE(DecodeOne(*d, open), nullptr);
}

TEST(SubPicUnits, EveryShortenedUnitDecodesWithinItsBytes) {
  spu::UnitSpec s = Small(0);
  s.top = spu::RleWriter().Run(70, 1).Align().Run(5, 2).EndLine().Bytes();
  s.bottom = spu::RleWriter().Run(20, 3).Run(1, 1).EndLine().Bytes();
  s.x2 = 31;
  s.y2 = 15;
  const std::vector<uint8_t> good = spu::MakeUnit(s);
  for (size_t size = 4; size <= good.size(); ++size) {
    // Each one copied alone, so that the sanitizer sees reads past it.
    std::vector<uint8_t> cut(good.begin(), good.begin() + long(size));
    spu::PutU16(cut, 0, uint32_t(size));
    auto d = MakeDecoder();
    d->PutData(cut.data(), cut.size());
    const SubPicFrame* f = d->GetNextFrame();
    if (f) {
      EXPECT_LE(f->nBoxLeft + f->nBoxWidth, kWidth);
      EXPECT_LE(f->nBoxTop + f->nBoxHeight, kHeight);
    }
  }
}

TEST(SubPicUnits, NoiseNeverReadsOutOfBounds) {
  uint32_t seed = 12345;
  auto next = [&seed]() {
    seed = seed * 1103515245u + 12345u;
    return uint8_t(seed >> 16);
  };
  auto d = MakeDecoder();
  for (int round = 0; round < 300; ++round) {
    std::vector<uint8_t> bytes(size_t(next()) * 4 + 4);
    for (uint8_t& b : bytes) b = next();
    spu::PutU16(bytes, 0, uint32_t(bytes.size()));
    if (round % 2) spu::PutU16(bytes, 2, uint32_t(bytes.size() / 2));
    d->PutData(bytes.data(), bytes.size());
    d->GetNextFrame();
  }
}

TEST(SubPicUnits, BytesBeyondTheBufferAreDropped) {
  auto d = MakeDecoder();
  std::vector<uint8_t> big(DVDSubtitle::kBufferBytes + 100, 0x11);
  spu::PutU16(big, 0, 0xFFFF);
  spu::PutU16(big, 2, 0xFFF0);
  d->PutData(big.data(), big.size());
  d->PutData(big.data(), big.size());
  // The unit completes from what fitted and decodes within its bytes.
  d->GetNextFrame();
  d->Reset();
  EXPECT_NE(DecodeOne(*d, spu::MakeUnit(Small(0))), nullptr);
}

}  // namespace
