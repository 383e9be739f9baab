/*
 * Checks the snapshot writers that turn YV12 planes into 24-bit BMP files. One test parses the
 * header of a tiny 3x2 picture byte by byte. A parameterised test writes the shared test frame
 * through each of the three entry points (bare planes, a YUVImage, a header followed by Y, V, U),
 * has ffmpeg decode the file, and compares the result with the reference bgr24 conversion. Further
 * tests check that padded plane pitches give the same bytes as packed planes, and that null
 * arguments create no file.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "DecoderHub/MediaFrame.h"
#include "YuvFixture.h"
#include "YuvToRgb.h"

using namespace viewtest;

namespace {

uint32_t U32(const std::vector<uint8_t>& b, size_t at) {
  // Reads a little-endian field. The top byte is widened to uint32_t before its shift, so a byte
  // above 127 is not shifted into the sign bit of int.
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (uint32_t(b[at + 3]) << 24);
}
uint16_t U16(const std::vector<uint8_t>& b, size_t at) { return uint16_t(b[at] | (b[at + 1] << 8)); }

TEST(Snapshot, SmallPictureHeader) {
  std::vector<uint8_t> y(6, 128), u(2, 128), v(2, 128);
  const std::string path = mvtest::MakeTempDir("snap") + "/small.bmp";
  SaveYV12_2_BMP(path.c_str(), 3, 2, y.data(), u.data(), v.data(), 0, 0, 0);
  const std::vector<uint8_t> b = mvtest::ReadFile(path);
  // Three pixels of 3 bytes make 9, padded to a multiple of 4 gives 12 bytes per row. Two rows
  // make 24 bytes, and 14 + 40 + 24 = 78.
  ASSERT_EQ(b.size(), 78u);
  EXPECT_EQ(b[0], 'B');
  EXPECT_EQ(b[1], 'M');
  EXPECT_EQ(U32(b, 2), 78u);
  EXPECT_EQ(U16(b, 6), 0);
  EXPECT_EQ(U16(b, 8), 0);
  // Pixels start at 54 = 14-byte file header + 40-byte info header, so no palette. The info header
  // then gives width 3, positive height 2, one plane, 24 bits and no compression.
  EXPECT_EQ(U32(b, 10), 54u);
  EXPECT_EQ(U32(b, 14), 40u);
  EXPECT_EQ(U32(b, 18), 3u);
  EXPECT_EQ(U32(b, 22), 2u);
  EXPECT_EQ(U16(b, 26), 1);
  EXPECT_EQ(U16(b, 28), 24);
  EXPECT_EQ(U32(b, 30), 0u);
  EXPECT_EQ(U32(b, 34), 24u);  // 2 rows of 12 bytes
  // The resolution and colour-count fields, offsets 38 to 53, must be zero.
  for (size_t i = 38; i < 54; ++i) EXPECT_EQ(b[i], 0) << i;
  // 9 bytes of pixels, 3 of padding per row.
  for (int row = 0; row < 2; ++row)
    for (int pad = 9; pad < 12; ++pad) EXPECT_EQ(b[54 + row * 12 + pad], 0);
}

// The snapshot read back by ffmpeg, as bgr24 rows top-down.
std::vector<uint8_t> DecodeBmp(const std::string& bmp) {
  const std::string out = bmp + ".bgr";
  // The raw frame is written next to the BMP with a .bgr suffix and read back whole.
  mvtest::Ffmpeg({"-i", bmp, "-pix_fmt", "bgr24", "-f", "rawvideo", out});
  return mvtest::ReadFile(out);
}

enum Writer { kPlanes, kPicture, kHeaderBuffer };

class SnapshotWriters : public testing::TestWithParam<Writer> {};

TEST_P(SnapshotWriters, ReadsBackAsFfmpegsConversion) {
  YuvFrame& f = TestFrame();
  const std::string path = mvtest::MakeTempDir("snap") + "/snap.bmp";
  std::vector<uint8_t> buffer;
  switch (GetParam()) {
    case kPlanes: SaveYV12_2_BMP(path.c_str(), kWidth, kHeight, f.y(), f.u(), f.v(), 0, 0, 0); break;
    case kPicture: {
      YUVImage p{};
      p.pY = f.y(), p.pU = f.u(), p.pV = f.v();
      p.nWidth = kWidth, p.nHeight = kHeight, p.nPitchY = kWidth, p.nPitchU = p.nPitchV = kWidth / 2;
      SaveYUVImage(&p, path.c_str());
      break;
    }
    case kHeaderBuffer: {
      // Header, then Y, V, U.
      const size_t ySize = size_t(kWidth) * kHeight, cSize = ySize / 4;
      // Each YV12 chroma plane is a quarter of the luma plane, so the buffer holds 40 + W*H +
      // 2*(W*H/4) bytes. Only size, width and height are set; every other header field stays zero.
      buffer.assign(40 + ySize + 2 * cSize, 0);
      tagBITMAPINFOHEADER h{};
      h.biSize = 40, h.biWidth = kWidth, h.biHeight = kHeight;
      memcpy(buffer.data(), &h, 40);
      memcpy(buffer.data() + 40, f.y(), ySize);
      memcpy(buffer.data() + 40 + ySize, f.v(), cSize);
      memcpy(buffer.data() + 40 + ySize + cSize, f.u(), cSize);
      SaveImage(reinterpret_cast<tagBITMAPINFO*>(buffer.data()), path.c_str());
      break;
    }
  }
  const std::vector<uint8_t> got = DecodeBmp(path);
  // Allows at most one level of difference per byte against the reference, for rounding.
  EXPECT_LE(MaxDiff(got, Reference("bgr24")), 1);
}

INSTANTIATE_TEST_SUITE_P(Writers, SnapshotWriters, testing::Values(kPlanes, kPicture, kHeaderBuffer));

TEST(Snapshot, PaddedPlanesGiveThePackedFile) {
  YuvFrame& f = TestFrame();
  const std::string dir = mvtest::MakeTempDir("snap");
  // Every row gets 32 extra bytes filled with 7. A writer that ignored the pitch would pick up
  // those bytes, and the two files would differ.
  const int pitch = kWidth + 32, cpitch = kWidth / 2 + 32;
  std::vector<uint8_t> y(size_t(pitch) * kHeight, 7), u(size_t(cpitch) * kHeight / 2, 7),
      v(size_t(cpitch) * kHeight / 2, 7);
  for (int r = 0; r < kHeight; ++r) memcpy(&y[r * pitch], f.y() + r * kWidth, kWidth);
  for (int r = 0; r < kHeight / 2; ++r) {
    memcpy(&u[r * cpitch], f.u() + r * kWidth / 2, kWidth / 2);
    memcpy(&v[r * cpitch], f.v() + r * kWidth / 2, kWidth / 2);
  }
  YUVImage padded{};
  padded.pY = y.data(), padded.pU = u.data(), padded.pV = v.data();
  padded.nWidth = kWidth, padded.nHeight = kHeight, padded.nPitchY = pitch, padded.nPitchU = padded.nPitchV = cpitch;
  SaveYUVImage(&padded, (dir + "/padded.bmp").c_str());
  SaveYV12_2_BMP((dir + "/packed.bmp").c_str(), kWidth, kHeight, f.y(), f.u(), f.v(), 0, 0, 0);
  const std::vector<uint8_t> a = mvtest::ReadFile(dir + "/padded.bmp");
  // Without this check, two failed writes would give two empty reads that compare equal.
  ASSERT_FALSE(a.empty());
  EXPECT_EQ(a, mvtest::ReadFile(dir + "/packed.bmp"));
}

TEST(Snapshot, NullArgumentsWriteNothing) {
  const std::string dir = mvtest::MakeTempDir("snap");
  SaveYUVImage(nullptr, (dir + "/a.bmp").c_str());
  SaveImage(nullptr, (dir + "/b.bmp").c_str());
  YUVImage p{};
  SaveYUVImage(&p, nullptr);
  // Relies on ReadFile giving an empty vector for a file that was never created; any partial write
  // would fail the check.
  EXPECT_TRUE(mvtest::ReadFile(dir + "/a.bmp").empty());
  EXPECT_TRUE(mvtest::ReadFile(dir + "/b.bmp").empty());
}

}  // namespace
