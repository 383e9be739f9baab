// Frame capture: the BMP writer and the JPEG writer, read back by ffprobe
// and ffmpeg; damaged bitmaps; captures while another thread pulls frames.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "AVEffect.h"
#include "AudioCompare.h"
#include "ByteReader.h"
#include "ColorConvert.h"
#include "DibImage.h"
#include "FakeDecoders.h"
#include "IjlObj.h"
#include "ProbeFields.h"
#include "WatermarkSupport.h"

namespace {

// Writes captures through SaveYUVImage, DibImage, BMP2JPEG and PCCaptureImage, then reads the
// files back byte by byte with ByteReader or through ffmpeg and ffprobe. JPEG checks cut a blurred
// ffmpeg test picture to each parametrised size, compare the decode with a BMP capture of the same
// frame by PSNR, and walk the segment headers in file order. Failure tests damage a valid grey
// bitmap one field at a time and use Listing and Exists to confirm nothing is left on disk. The
// last test changes watermarks, crop and captures from a second thread while the main thread pulls
// frames.
bool Exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

std::wstring Wide(const std::string& s) { return std::wstring(s.begin(), s.end()); }

// Names in a folder, sorted.
std::vector<std::string> Listing(const std::string& dir) {
  std::vector<std::string> names;
  // -A includes dot-files, so a hidden leftover would also fail a Listing comparison. Only
  // newline-terminated pieces are collected.
  const std::string text = mvtest::RunAndCapture({"ls", "-A", dir});
  size_t start = 0;
  for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
    names.push_back(text.substr(start, end - start));
  return names;
}

// ---- BMP -------------------------------------------------------------------

TEST(BmpWriter, ThreeByTwoPictureHasTheHeaderAndTheBitmapsBytes) {
  // Six distinct pixels: luma per pixel, one chroma pair per two columns.
  const uint8_t Y[6] = {40, 120, 200, 80, 160, 235};
  const uint8_t U[2] = {90, 180}, V[2] = {200, 60};
  const std::string dir = mvtest::MakeTempDir("bmp"), path = dir + "/shot.bmp";
  ASSERT_EQ(SaveYUVImage(Wide(path).c_str(), 0, 3, 2, Y, U, V, 3, 2, 2), 1);
  const std::vector<uint8_t> file = mvtest::ReadFile(path);
  // 54 header bytes plus 2 rows of 3 × 3 = 9 bytes, each padded to 12: 54 + 24 = 78.
  ASSERT_EQ(file.size(), 78u);

  ByteReader r(file.data(), file.size());
  EXPECT_EQ(r.U8(), 'B');
  EXPECT_EQ(r.U8(), 'M');
  EXPECT_EQ(r.U32LE(), 78u);  // file size
  EXPECT_EQ(r.U16LE(), 0u);
  EXPECT_EQ(r.U16LE(), 0u);
  EXPECT_EQ(r.U32LE(), 54u);  // bits offset
  EXPECT_EQ(r.U32LE(), 40u);  // header size
  EXPECT_EQ(r.U32LE(), 3u);
  EXPECT_EQ(r.U32LE(), 2u);
  EXPECT_EQ(r.U16LE(), 1u);   // planes
  EXPECT_EQ(r.U16LE(), 24u);  // bits
  EXPECT_EQ(r.U32LE(), 0u);   // compression
  EXPECT_EQ(r.U32LE(), 24u);  // 2 rows of 12 bytes
  for (int i = 0; i < 4; ++i) EXPECT_EQ(r.U32LE(), 0u);

  // The bits are the bitmap's own.
  DibImage dib;
  ASSERT_EQ(dib.Create(3, 2, 24), 1);
  // The same planes are converted into a fresh DIB, so the file's bits can be compared with it
  // byte for byte.
  Yuv420_2_rgb24(dib.pHeader, dib.pBits, Y, U, V, 3, 2, 2);
  ASSERT_EQ(dib.nRowSize, 12);
  EXPECT_EQ(std::vector<uint8_t>(file.begin() + 54, file.end()), std::vector<uint8_t>(dib.pBits, dib.pBits + 24));

  // An outside reader sees them top row first, blue-green-red, no padding.
  const std::string raw = dir + "/shot.bgr";
  ASSERT_EQ(mvtest::Ffmpeg({"-i", path, "-f", "rawvideo", "-pix_fmt", "bgr24", raw}), 0);
  const std::vector<uint8_t> decoded = mvtest::ReadFile(raw);
  ASSERT_EQ(decoded.size(), 18u);
  for (int row = 0; row < 2; ++row)
    EXPECT_EQ(std::vector<uint8_t>(decoded.begin() + row * 9, decoded.begin() + row * 9 + 9),
              std::vector<uint8_t>(dib.pBits + (1 - row) * 12, dib.pBits + (1 - row) * 12 + 9))
        << "row " << row;
}

TEST(BmpWriter, PaletteAndFailures) {
  const std::string dir = mvtest::MakeTempDir("dib");
  DibImage dib;
  EXPECT_EQ(dib.Save((dir + "/empty.bmp").c_str()), 0) << "no bits";
  ASSERT_EQ(dib.Create(4, 4, 8), 1);
  ASSERT_EQ(dib.Save((dir + "/grey.bmp").c_str()), 1);
  const std::vector<uint8_t> file = mvtest::ReadFile(dir + "/grey.bmp");
  // An 8-bit bitmap carries a 256-entry palette of 4 bytes (1024), and its 4 × 4 pixels fill
  // exactly 16 bytes.
  ASSERT_EQ(file.size(), 14u + 40 + 1024 + 16);
  ByteReader r(file.data(), file.size());
  r.Skip(2);
  EXPECT_EQ(r.U32LE(), file.size());
  r.Skip(4);
  EXPECT_EQ(r.U32LE(), 14u + 40 + 1024);
  EXPECT_EQ(dib.Save(nullptr), 0);
  EXPECT_EQ(dib.Save(""), 0);
  EXPECT_EQ(dib.Save((dir + "/missing/grey.bmp").c_str()), 0);
  // None of the failed saves left a file behind.
  EXPECT_EQ(Listing(dir), (std::vector<std::string>{"grey.bmp"}));
}

// ---- JPEG ------------------------------------------------------------------

// The fixture's planes, of which a picture takes the top-left corner.
struct Fixture {
  int width = 0, height = 0;
  std::vector<uint8_t> bytes;
  const uint8_t* Y() const { return bytes.data(); }
  const uint8_t* U() const { return Y() + size_t(width) * height; }
  // Chroma planes are ((w + 1) / 2) × ((h + 1) / 2): 361 × 289 for 721 × 577.
  const uint8_t* V() const { return U() + size_t((width + 1) / 2) * ((height + 1) / 2); }
};

const Fixture& Blurred() {
  // Built once for all tests. bytes stays empty if ffmpeg fails, which each user checks. 721 × 577
  // is large enough for both parametrised sizes.
  static const Fixture f = [] {
    Fixture out;
    out.width = 721;
    out.height = 577;
    const std::string path = mvtest::MakeTempDir("fixture") + "/blur.yuv";
    if (mvtest::Ffmpeg({"-f", "lavfi", "-i", "testsrc2=s=721x577,gblur=sigma=1", "-frames:v", "1", "-pix_fmt",
                        "yuv420p", "-f", "rawvideo", path}) == 0)
      out.bytes = mvtest::ReadFile(path);
    return out;
  }();
  return f;
}

avtest::Painter CutFrom(const Fixture& fx) {
  // Captures the fixture by reference, which is fine because Blurred returns a static. Fixture
  // rows are read with the fixture's own widths as strides, so the frame gets the picture's
  // top-left corner.
  return [&fx](MEDIA_FRAME* f, int) {
    YUVImage& img = f->video.image;
    const int cw = (img.nWidth + 1) / 2, ch = (img.nHeight + 1) / 2, fcw = (fx.width + 1) / 2;
    for (int r = 0; r < img.nHeight; ++r)
      memcpy(img.pY + size_t(r) * img.nPitchY, fx.Y() + size_t(r) * fx.width, size_t(img.nWidth));
    for (int r = 0; r < ch; ++r) {
      memcpy(img.pU + size_t(r) * img.nPitchU, fx.U() + size_t(r) * fcw, size_t(cw));
      memcpy(img.pV + size_t(r) * img.nPitchV, fx.V() + size_t(r) * fcw, size_t(cw));
    }
  };
}

// PSNR over the three colours of a top-down bgr24 decode against a
// bottom-up 24-bit BMP file.
double RgbPsnr(const std::vector<uint8_t>& decoded, const std::vector<uint8_t>& bmp, int w, int h) {
  // BMP rows are padded to 4 bytes: 721 × 3 = 2163 becomes 2164.
  const size_t row = (size_t(w) * 3 + 3) & ~size_t(3);
  if (decoded.size() != size_t(w) * h * 3 || bmp.size() != 54 + row * h) return 0;
  double sum = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w * 3; ++x) {
      const double d = double(decoded[size_t(y) * w * 3 + x]) - bmp[54 + size_t(h - 1 - y) * row + x];
      sum += d * d;
    }
  // Identical pictures would divide by zero, so they report 99.
  return sum == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / (sum / (double(w) * h * 3)));
}

// The example tables of T.81 Annex K in zig-zag order, halved as written.
std::vector<uint8_t> HalvedZigZag(bool luma) {
  const std::vector<int> lumaZz = {16, 11, 12, 14,  12,  10,  16,  14,  13,  14,  18,  17,  16,  19,  24,  40,
                                   26, 24, 22, 22,  24,  49,  35,  37,  29,  40,  58,  51,  61,  60,  57,  51,
                                   56, 55, 64, 72,  92,  78,  64,  68,  87,  69,  55,  56,  80,  109, 81,  87,
                                   95, 98, 103, 104, 103, 62, 77, 113, 121, 112, 100, 120, 92, 101, 103, 99};
  std::vector<int> chromaZz = {17, 18, 18, 24, 21, 24, 47, 26, 26, 47, 99, 66, 56, 66};
  chromaZz.resize(64, 99);
  std::vector<uint8_t> out;
  // (q + 1) / 2 rounds up: 17 → 9, 99 → 50.
  for (int q : luma ? lumaZz : chromaZz) out.push_back(uint8_t((q + 1) / 2));
  return out;
}

class JpegCapture : public testing::TestWithParam<std::pair<int, int>> {};

TEST_P(JpegCapture, FfmpegReadsWhatTheCaptureShows) {
  const Fixture& fx = Blurred();
  ASSERT_FALSE(fx.bytes.empty());
  const int w = GetParam().first, h = GetParam().second;
  avtest::FakeVideo source(w, h, 25, 1, {}, CutFrom(fx));
  VideoDecoder* p = PCVideoInit(&source, nullptr, -1, false);
  const std::string dir = mvtest::MakeTempDir("jpeg"), jpg = dir + "/shot.jpg", bmp = dir + "/shot.bmp";
  ASSERT_EQ(PCCaptureImage(p, Wide(jpg).c_str(), 1, 0), 1);
  ASSERT_EQ(PCCaptureImage(p, Wide(bmp).c_str(), 0, 0), 1);
  PCVideoRelease(p);
  // Nothing but the two files: no temporary bitmap, no half-written file.
  EXPECT_FALSE(Exists(jpg + ".tmp~yuv~2~rgb~temp.bmp"));
  EXPECT_EQ(Listing(dir), (std::vector<std::string>{"shot.bmp", "shot.jpg"}));

  auto probe = mvtest::ProbeFields(jpg, "v:0", "stream=codec_name,width,height,profile,pix_fmt");
  EXPECT_EQ(probe["codec_name"], "mjpeg");
  EXPECT_EQ(probe["width"], std::to_string(w));
  EXPECT_EQ(probe["height"], std::to_string(h));
  EXPECT_EQ(probe["profile"], "Baseline");
  EXPECT_EQ(probe["pix_fmt"], "yuvj444p");

  const std::string raw = dir + "/decoded.bgr";
  ASSERT_EQ(mvtest::Ffmpeg({"-i", jpg, "-f", "rawvideo", "-pix_fmt", "bgr24", raw}), 0);
  const double psnr = RgbPsnr(mvtest::ReadFile(raw), mvtest::ReadFile(bmp), w, h);
  printf("%dx%d JPEG against its BMP: PSNR %.1f dB\n", w, h, psnr);
  EXPECT_GE(psnr, 30.0);

  // The segments in order, with the halved tables.
  const std::vector<uint8_t> file = mvtest::ReadFile(jpg);
  // SOI + APP0 (20), DQT (2 + 132), SOF0 (2 + 17), DHT (2 + 418), SOS (14) and EOI (2) must all
  // fit.
  ASSERT_GT(file.size(), 20u + 134 + 19 + 420 + 14 + 2);
  // JFIF version 1.1, no density units, 1:1 density, no thumbnail.
  const std::vector<uint8_t> app0 = {0xFF, 0xD8, 0xFF, 0xE0, 0, 16, 'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0, 1, 0, 0};
  EXPECT_EQ(std::vector<uint8_t>(file.begin(), file.begin() + 20), app0);
  ByteReader r(file.data() + 20, file.size() - 20);
  EXPECT_EQ(r.U16BE(), 0xFFDBu);
  // 2 length bytes plus two tables of 1 id byte and 64 entries: 2 + 2 × 65 = 132.
  EXPECT_EQ(r.U16BE(), 132u);
  for (int t = 0; t < 2; ++t) {
    EXPECT_EQ(r.U8(), t);
    std::vector<uint8_t> table(64);
    r.Read(table.data(), 64);
    EXPECT_EQ(table, HalvedZigZag(t == 0)) << "table " << t;
  }
  // Offset 25 is the first luma entry (marker at 20, length at 22, table id at 24); 25 + 56 is
  // zig-zag index 56, and 20 + 133 is the last chroma entry.
  EXPECT_EQ(file[20 + 5], 8) << "16 becomes 8";
  EXPECT_EQ(file[20 + 5 + 56], 61) << "121 becomes 61";
  EXPECT_EQ(file[20 + 133], 50) << "99 becomes 50";
  EXPECT_EQ(r.U16BE(), 0xFFC0u);
  // 2 length + 1 precision + 2 height + 2 width + 1 count + 3 × 3 component bytes = 17.
  EXPECT_EQ(r.U16BE(), 17u);
  EXPECT_EQ(r.U8(), 8u);
  EXPECT_EQ(r.U16BE(), unsigned(h));
  EXPECT_EQ(r.U16BE(), unsigned(w));
  // Each component is 1 × 1 sampled (hence yuvj444p), luma on table 0, both chroma on table 1.
  const std::vector<uint8_t> components = {3, 1, 0x11, 0, 2, 0x11, 1, 3, 0x11, 1};
  std::vector<uint8_t> got(components.size());
  r.Read(got.data(), got.size());
  EXPECT_EQ(got, components);
  EXPECT_EQ(r.U16BE(), 0xFFC4u);
  // 2 + four tables of 17 header bytes + 12 + 12 + 162 + 162 values = 418; the 416 skipped bytes
  // are everything after the length.
  EXPECT_EQ(r.U16BE(), 418u);
  r.Skip(416);
  // A baseline scan: 3 components, luma on Huffman tables 0/0 and chroma on 1/1, coefficients
  // 0..63, no successive approximation.
  const std::vector<uint8_t> sos = {0xFF, 0xDA, 0, 12, 3, 1, 0x00, 2, 0x11, 3, 0x11, 0, 63, 0};
  got.resize(sos.size());
  r.Read(got.data(), got.size());
  EXPECT_EQ(got, sos);
  EXPECT_FALSE(r.Overrun());
  EXPECT_EQ(file[file.size() - 2], 0xFF);
  EXPECT_EQ(file[file.size() - 1], 0xD9);
}

// 721 × 577 adds odd sizes, where chroma planes round up.
INSTANTIATE_TEST_SUITE_P(Sizes, JpegCapture, testing::Values(std::make_pair(720, 576), std::make_pair(721, 577)),
                         [](const testing::TestParamInfo<std::pair<int, int>>& i) {
                           return std::to_string(i.param.first) + "x" + std::to_string(i.param.second);
                         });

// A valid bottom-up 24-bit BMP of grey pixels.
std::vector<uint8_t> GreyBmp(int w, int h) {
  DibImage dib;
  if (!dib.Create(w, h, 24)) return {};
  memset(dib.pBits, 128, size_t(dib.nRowSize) * h);
  const std::string path = mvtest::MakeTempDir("grey") + "/g.bmp";
  dib.Save(path.c_str());
  return mvtest::ReadFile(path);
}

void PutLE32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (8 * i));
}

TEST(JpegWriter, RefusesBitmapsItCannotReadWhole) {
  const std::vector<uint8_t> good = GreyBmp(5, 3);
  // 5 × 3 = 15 bytes per row, padded to 16: 54 + 48.
  ASSERT_EQ(good.size(), 54u + 16 * 3);
  struct Case {
    const char* name;
    std::function<void(std::vector<uint8_t>&)> damage;
  };
  const Case cases[] = {
      {"32 bits", [](std::vector<uint8_t>& b) { b[28] = 32, b.resize(54 + 20 * 3); }},
      {"8 bits", [](std::vector<uint8_t>& b) { b[28] = 8; }},
      {"not BM", [](std::vector<uint8_t>& b) { b[1] = 'A'; }},
      {"last row cut", [](std::vector<uint8_t>& b) { b.resize(b.size() - 1); }},
      {"header cut", [](std::vector<uint8_t>& b) { b.resize(40); }},
      {"empty", [](std::vector<uint8_t>& b) { b.clear(); }},
      {"zero width", [](std::vector<uint8_t>& b) { PutLE32(b, 18, 0); }},
      {"zero height", [](std::vector<uint8_t>& b) { PutLE32(b, 22, 0); }},
      {"top-down", [](std::vector<uint8_t>& b) { PutLE32(b, 22, uint32_t(-3)); }},
      {"negative width", [](std::vector<uint8_t>& b) { PutLE32(b, 18, uint32_t(-5)); }},
      {"width 65536", [](std::vector<uint8_t>& b) { PutLE32(b, 18, 65536); }},
      {"width 65541 (low bits 5)", [](std::vector<uint8_t>& b) { PutLE32(b, 18, 65541); }},
      {"height beyond the file", [](std::vector<uint8_t>& b) { PutLE32(b, 22, 60000); }},
  };
  const std::string dir = mvtest::MakeTempDir("badbmp");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> bytes = good;
    c.damage(bytes);
    const std::string in = dir + "/in.bmp", out = dir + "/out.jpg";
    ASSERT_TRUE(mvtest::WriteFile(in, bytes));
    EXPECT_EQ(BMP2JPEG(in.c_str(), out.c_str()), 0);
    // A refused bitmap must leave no output file.
    EXPECT_FALSE(Exists(out));
  }
  EXPECT_EQ(BMP2JPEG((dir + "/none.bmp").c_str(), (dir + "/out.jpg").c_str()), 0);
  EXPECT_EQ(BMP2JPEG(nullptr, (dir + "/out.jpg").c_str()), 0);
  const std::string in = dir + "/in.bmp";
  ASSERT_TRUE(mvtest::WriteFile(in, good));
  EXPECT_EQ(BMP2JPEG(in.c_str(), nullptr), 0);
  EXPECT_EQ(BMP2JPEG(in.c_str(), (dir + "/missing/out.jpg").c_str()), 0);
  EXPECT_EQ(BMP2JPEG(in.c_str(), (dir + "/out.jpg").c_str()), 1);
}

TEST(JpegWriter, WidestBitmapIsTaken) {
  // 65535 is the widest a JPEG frame header's 16-bit width field holds.
  const std::vector<uint8_t> bmp = GreyBmp(65535, 1);
  ASSERT_FALSE(bmp.empty());
  const std::string dir = mvtest::MakeTempDir("wide"), in = dir + "/w.bmp", out = dir + "/w.jpg";
  ASSERT_TRUE(mvtest::WriteFile(in, bmp));
  ASSERT_EQ(BMP2JPEG(in.c_str(), out.c_str()), 1);
  auto probe = mvtest::ProbeFields(out, "v:0", "stream=width,height");
  EXPECT_EQ(probe["width"], "65535");
  EXPECT_EQ(probe["height"], "1");
}

// A decoder that has no picture until it is started.
class NotStarted : public avtest::FakeVideo {
 public:
  NotStarted() : FakeVideo(64, 48, 25, -1) {}
  MEDIA_FRAME* GetFrame() const override { return started ? FakeVideo::GetFrame() : nullptr; }
  bool started = false;
};

TEST(IjlAdapter, FailsCleanlyWithoutTheLibraryAndBindsAllFourEntries) {
  int props = 0;
  CIjlObj missing;  // the outside library is not on this system
  EXPECT_EQ(missing.Init(), 0);
  EXPECT_FALSE(missing.IsReady());
  // With no library bound, each entry returns -1 without touching its argument.
  EXPECT_EQ(missing.ijlInit(&props), -1);
  EXPECT_EQ(missing.ijlWrite(&props, 0), -1);
  EXPECT_EQ(props, 0) << "nothing was called";
  EXPECT_EQ(CIjlObj(nullptr).Init(), 0);

  const char* dir = getenv("MV_TEST_PLUGIN_DIR");
  ASSERT_NE(dir, nullptr);
  CIjlObj partial((std::string(dir) + "/ijl/ijl_standin_partial.dylib").c_str());
  // With one entry missing, Init returns 0 and no entry is usable afterwards.
  EXPECT_EQ(partial.Init(), 0) << "an entry is missing: nothing is held";
  EXPECT_EQ(partial.ijlRead(&props, 5), -1);

  CIjlObj ijl((std::string(dir) + "/ijl/ijl_standin.dylib").c_str());
  ASSERT_EQ(ijl.Init(), 1);
  EXPECT_EQ(ijl.Init(), 1);
  // Each bound call here bumps props, which shows the call reached the loaded library.
  EXPECT_EQ(ijl.ijlInit(&props), 0);
  EXPECT_EQ(props, 1);
  EXPECT_EQ(ijl.ijlFree(&props), 0);
  EXPECT_EQ(props, 2);
  EXPECT_EQ(ijl.ijlRead(&props, 5), 5);
  EXPECT_EQ(props, 3);
  EXPECT_EQ(ijl.ijlWrite(&props, 5), 6);
  EXPECT_EQ(props, 4);
  ijl.Release();
  // After Release, calls fail as if never bound.
  EXPECT_EQ(ijl.ijlInit(&props), -1);
}

TEST(FrameCapture, FailuresReturnZero) {
  const std::string dir = mvtest::MakeTempDir("capfail");
  NotStarted source;
  VideoDecoder* p = PCVideoInit(&source, nullptr, -1, false);
  const std::wstring bmp = Wide(dir + "/a.bmp"), jpg = Wide(dir + "/a.jpg");
  // NotStarted returns no frame yet, so there is nothing to capture.
  EXPECT_EQ(PCCaptureImage(p, bmp.c_str(), 0, 0), 0) << "before the first picture";
  EXPECT_EQ(PCCaptureImage(p, jpg.c_str(), 1, 0), 0) << "before the first picture";
  source.started = true;
  EXPECT_EQ(PCCaptureImage(p, nullptr, 0, 0), 0);
  EXPECT_EQ(PCCaptureImage(nullptr, bmp.c_str(), 0, 0), 0);
  // The temporary bitmap cannot be written.
  EXPECT_EQ(PCCaptureImage(p, Wide(dir + "/missing/a.jpg").c_str(), 1, 0), 0);
  EXPECT_EQ(PCCaptureImage(p, Wide(dir + "/missing/a.bmp").c_str(), 0, 0), 0);
  // The bitmap is written but the JPEG cannot replace a folder.
  ASSERT_EQ(mkdir((dir + "/taken.jpg").c_str(), 0700), 0);
  EXPECT_EQ(PCCaptureImage(p, Wide(dir + "/taken.jpg").c_str(), 1, 0), 0);
  // The temporary bitmap is removed even when the JPEG step fails.
  EXPECT_FALSE(Exists(dir + "/taken.jpg.tmp~yuv~2~rgb~temp.bmp"));
  // A path longer than the writer takes.
  const std::wstring longName = Wide(dir + "/" + std::string(1100, 'x') + ".jpg");
  EXPECT_EQ(PCCaptureImage(p, longName.c_str(), 1, 0), 0);
  // Of all the failures, only the folder made above remains.
  EXPECT_EQ(Listing(dir), (std::vector<std::string>{"taken.jpg"}));
  EXPECT_EQ(PCCaptureImage(p, bmp.c_str(), 0, 0), 1);
  EXPECT_EQ(PCCaptureImage(p, jpg.c_str(), 1, 0), 1);
  PCVideoRelease(p);
}

// ---- Threads ---------------------------------------------------------------

TEST(FrameCapture, WatermarksAndCapturesWhileAnotherThreadPulls) {
  const std::string dir = mvtest::MakeTempDir("threads");
  avtest::FakeVideo source(192, 144, 25, -1);
  RESIZE_PARAM rp{160, 120, IMAGE_INTERPOLATION_BILINEAR, IMAGE_RESIZE_FIT};
  VideoDecoder* p = PCVideoInit(&source, &rp, -1, true);
  // 32-bit bitmaps; the four Fill values are given as they stand.
  wmtest::Bitmap image(40, 30, 32), user(24, 24, 32);
  image.Fill(0, 0, 255, 200);
  user.Fill(255, 0, 0, 128);
  const std::wstring bmp = Wide(dir + "/t.bmp"), jpg = Wide(dir + "/t.jpg");
  std::atomic<bool> done{false};
  std::atomic<int> captured{0}, failed{0};
  std::thread ui([&] {
    auto* keep = reinterpret_cast<tagBITMAPINFO*>(~uintptr_t(0));
    for (unsigned k = 0; !done; ++k) {
      const tagRECT r{int(k % 50), int(k % 30), int(k % 50) + 40, int(k % 30) + 30};
      // k % 3 switches between rectangle and aligned placement; opacity spans 0..100, and
      // alignment spans 0..9, covering the centred and grid cases.
      if (k % 3 == 0) PCSetWatermarkImage(p, image.Info(), nullptr, &r, int(k % 101));
      if (k % 3 == 1) PCSetWatermarkImageAlign(p, image.Info(), nullptr, int(k % 10), 70);
      const float f = float(k % 7) / 10;
      // With f at most 0.6, the place stays inside the picture (right ≤ 0.9, bottom ≤ 0.85).
      const tagFRECT place{f, f, f + 0.3f, f + 0.25f};
      if (k % 5 == 0)
        PCSetUserWatermarkImage(p, user.Info(), user.Bits(), &place, 80, int(k % 2));
      else
        PCSetUserWatermarkImage(p, keep, user.Bits(), &place, 60, 0);
      PCDisableWatermark(p, int(k % 2));
      const tagRECT crop{int(k % 40), int(k % 20), 192 - int(k % 30), 144 - int(k % 25)};
      PCSetCropRect(p, &crop);
      // At most 8 attempts; k % 50 picks BMP at every second attempt, JPEG otherwise.
      if (k % 25 == 0 && captured + failed < 8) {
        const bool asJpeg = k % 50 != 0;
        if (PCCaptureImage(p, (asJpeg ? jpg : bmp).c_str(), asJpeg, 0))
          ++captured;
        else
          ++failed;
      }
      std::this_thread::yield();
    }
  });
  for (int i = 0; i < 300; ++i) {
    const MEDIA_FRAME* f = p->GetFrame();
    ASSERT_NE(f, nullptr);
    // Resizing to 160 × 120 must hold whatever crop and watermark the other thread sets.
    ASSERT_EQ(f->video.image.nWidth, 160);
    EXPECT_GT(avtest::TouchLastColumn(f, 5), 0u);
    ASSERT_EQ(p->Forward(1), 1);
  }
  // Stops the other thread before asserting on its counters and releasing the decoder.
  done = true;
  ui.join();
  EXPECT_EQ(failed, 0);
  EXPECT_GT(captured, 0);
  PCVideoRelease(p);
}

}  // namespace
