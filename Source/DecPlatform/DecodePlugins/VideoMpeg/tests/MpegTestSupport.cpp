/*
 * Makes MPEG fixtures with ffmpeg, reads ffmpeg and ffprobe results to check against, and decodes
 * data through the decoder host's C interface. A test usually writes a file with MakeStream, gets
 * expected pictures from ReferencePictures, and fills a StreamInfo with ParseStream. DecodeParts
 * or DecodeAll then feed the data in blocks, and Take copies each output frame into a Picture.
 * Psnr compares the results, and PatchFieldFlags rewrites field flags in place before decoding.
 * Failures are recorded with EXPECT rather than ASSERT, so the helpers still return their result.
 */
#include "MpegTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "AudioCompare.h"
#include "PortTypes.h"
#include "TestFiles.h"

namespace mpegtest {

std::string MakeStream(const std::string& dir, const std::string& name, const std::string& source,
                       const std::vector<std::string>& args) {
  const std::string path = dir + "/" + name;
  std::vector<std::string> argv = {"-f", "lavfi", "-i", source};
  argv.insert(argv.end(), args.begin(), args.end());
  argv.push_back(path);
  // A failed ffmpeg run is recorded, but the path is returned anyway.
  EXPECT_EQ(mvtest::Ffmpeg(argv), 0) << path;
  return path;
}

std::vector<std::vector<uint8_t>> ReferencePictures(const std::string& path, int width, int height) {
  const std::string out = path + ".yuv";
  // Passthrough keeps one raw picture per decoded picture, with no pictures duplicated or dropped
  // to match a rate.
  EXPECT_EQ(mvtest::RunProgram({"ffmpeg", "-nostdin", "-y", "-loglevel", "error", "-i", path, "-f",
                                "rawvideo", "-pix_fmt", "yuv420p", "-fps_mode", "passthrough", out}),
            0);
  const std::vector<uint8_t> all = mvtest::ReadFile(out);
  // One yuv420p picture with chroma rounded up: at 176x144 this is 25344 + 2*88*72 = 38016 bytes.
  const size_t size = size_t(width) * height + 2 * size_t((width + 1) / 2) * ((height + 1) / 2);
  std::vector<std::vector<uint8_t>> pictures;
  for (size_t pos = 0; pos + size <= all.size(); pos += size)
    pictures.emplace_back(all.begin() + long(pos), all.begin() + long(pos + size));
  // The loop drops trailing bytes that are short of a whole picture, and this check flags them.
  EXPECT_EQ(all.size() % size, 0u);
  return pictures;
}

std::string Probe(const std::string& path, const std::string& entries) {
  return mvtest::RunAndCapture({"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                                entries, "-of", "default=nw=1", path});
}

std::string ProbeValue(const std::string& probe, const std::string& key) {
  const std::string k = key + "=";
  size_t pos = probe.find(k);
  while (pos != std::string::npos && pos != 0 && probe[pos - 1] != '\n') pos = probe.find(k, pos + 1);
  // A missing key gives an empty string.
  if (pos == std::string::npos) return std::string();
  const size_t end = probe.find('\n', pos);
  return probe.substr(pos + k.size(), end == std::string::npos ? std::string::npos : end - pos - k.size());
}

StreamInfo ParseStream(const std::vector<uint8_t>& data, uint32_t fourcc) {
  StreamInfo s{};
  s.nType = 2;
  s.dwFourCC = fourcc;
  // Only up to the first 2048 bytes are passed as the first block.
  std::vector<uint8_t> first(data.begin(), data.begin() + long(std::min<size_t>(data.size(), 2048)));
  MEDIA_BLOCK block{};
  block.nType = 2;
  block.pBuffer = first.data();
  block.nDataEnd = int32_t(first.size());
  EXPECT_EQ(AVParseVideoInfo(fourcc, &block, nullptr, &s.videoInfo, &s.nBitrate, nullptr), 0);
  return s;
}

namespace {

Picture Take(const MEDIA_FRAME* f) {
  Picture p;
  const YUVImage& img = f->video.image;
  p.width = img.nWidth;
  p.height = img.nHeight;
  // The pointer to the frame's own plane is kept so a test can tell a repeated picture by its
  // unchanged plane.
  p.planeY = img.pY;
  p.time = f->llPTS;
  p.duration = f->nDuration;
  p.key = f->video.bKeyFrame;
  EXPECT_EQ(f->nType, 2);
  EXPECT_EQ(f->video.nKind, 1);
  EXPECT_EQ(f->llTimeStamp, f->llPTS);
  // Chroma size is rounded up as in ReferencePictures, so the packed sizes match theirs.
  const int cw = (img.nWidth + 1) / 2, ch = (img.nHeight + 1) / 2;
  for (int r = 0; r < img.nHeight; ++r)
    p.yuv.insert(p.yuv.end(), img.pY + size_t(r) * img.nPitchY, img.pY + size_t(r) * img.nPitchY + img.nWidth);
  for (const auto& [plane, pitch] : {std::pair{img.pU, img.nPitchU}, std::pair{img.pV, img.nPitchV}})
    for (int r = 0; r < ch; ++r)
      p.yuv.insert(p.yuv.end(), plane + size_t(r) * pitch, plane + size_t(r) * pitch + cw);
  return p;
}

}  // namespace

std::vector<Picture> DecodeParts(const std::vector<std::vector<uint8_t>>& parts, const DecodeOptions& options,
                                 const StreamInfo& stream) {
  std::vector<Picture> pictures;
  // If no decoder is created, the failure is recorded and an empty list is returned.
  HAVDECODER h = AVDecoderInit(&stream, nullptr);
  EXPECT_TRUE(h);
  if (!h) return pictures;
  // One buffer is reused for every block, so each block's bytes last only until the next copy.
  std::vector<uint8_t> buffer(size_t(options.blockSize));
  for (size_t part = 0; part < parts.size(); ++part) {
    const std::vector<uint8_t>& data = parts[part];
    // Between parts the decoder is reset, as after a seek, so the next part starts without earlier
    // state.
    if (part > 0) AVDecoderReset(h);
    bool leave = false;
    for (size_t pos = 0; pos < data.size() && !leave; pos += size_t(options.blockSize)) {
      const size_t n = std::min(data.size() - pos, size_t(options.blockSize));
      memcpy(buffer.data(), data.data() + pos, n);
      MEDIA_BLOCK block{};
      block.nType = 2;
      // Only the first block of each part carries options.firstTime; the rest carry -1.
      block.llPTS = block.llDTS = pos == 0 ? options.firstTime : -1;
      block.pBuffer = buffer.data();
      block.nDataEnd = int32_t(n);
      EXPECT_EQ(AVDecoderPutData(h, &block), 0);
      while (!leave) {
        const MEDIA_FRAME* f = AVDecoderGetNextFrame(h);
        if (!f) break;
        pictures.push_back(Take(f));
        // Once the picture count reaches nextPartAtPicture and another part follows, both loops
        // stop and the rest of this part is not fed; with -1 the count never matches.
        leave = part + 1 < parts.size() && int(pictures.size()) == options.nextPartAtPicture;
      }
    }
  }
  // The null block flushes pictures the decoder still holds; without it the last ones stay inside.
  if (options.endOfStream) {
    AVDecoderPutData(h, nullptr);
    while (const MEDIA_FRAME* f = AVDecoderGetNextFrame(h)) pictures.push_back(Take(f));
  }
  AVDecoderClose(h);
  return pictures;
}

std::vector<Picture> DecodeAll(const std::vector<uint8_t>& data, const DecodeOptions& options,
                               const StreamInfo* given) {
  // A given StreamInfo is used as is; otherwise it is parsed from the data's first block.
  const StreamInfo stream = given ? *given : ParseStream(data, options.fourcc);
  return DecodeParts({data}, options, stream);
}

double Psnr(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  // Unequal or empty inputs give 0, which fails every threshold in the tests.
  if (a.size() != b.size() || a.empty()) return 0;
  double sum = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    const double d = double(a[i]) - double(b[i]);
    sum += d * d;
  }
  // Identical data gives 99 in place of an infinite value.
  if (sum == 0) return 99;
  // A mean squared error of 1 gives 10*log10(65025), about 48.1 dB.
  return 10 * std::log10(255.0 * 255.0 * double(a.size()) / sum);
}

void PatchFieldFlags(std::vector<uint8_t>& data, const std::vector<std::pair<bool, bool>>& pattern) {
  size_t picture = 0;
  // Keeping i + 8 below the size keeps the read of data[i + 7] in bounds.
  for (size_t i = 0; i + 8 < data.size(); ++i) {
    if (data[i] != 0 || data[i + 1] != 0 || data[i + 2] != 1 || data[i + 3] != 0xB5) continue;
    if ((data[i + 4] >> 4) != 8) continue;  // picture coding extension
    // The masks 0x80 and 0x02 of this byte are cleared, then set from the pattern; all other bits
    // stay as they were.
    uint8_t& flags = data[i + 7];
    // The pattern repeats cyclically over the coded pictures in stream order.
    const auto [tff, rff] = pattern[picture++ % pattern.size()];
    flags = uint8_t((flags & ~0x82) | (tff ? 0x80 : 0) | (rff ? 0x02 : 0));
  }
  // Data without any picture coding extension counts as a failure.
  EXPECT_GT(picture, 0u);
}

}  // namespace mpegtest
