// Damaged MPEG video in VOB files through the video decoder object, with
// every picture buffer of libmpeg2 against a guard page: field pictures in a
// 16-line progressive sequence, and a size change with seeks around it. A
// write past a buffer ends the test program at once.
#include <string>
#include <vector>

#include "DecodeTestSupport.h"
#include "Mpeg2GuardAlloc.h"

namespace {

bool StartCode(const std::vector<uint8_t>& d, size_t i) {
  return i + 3 < d.size() && d[i] == 0 && d[i + 1] == 0 && d[i + 2] == 1;
}

class DamagedMpegVob : public mvtest::FrontFixture {
 protected:
  void SetUp() override {
    mvtest::Mpeg2GuardAlloc::Install();
    FrontFixture::SetUp();
  }

  std::vector<uint8_t> Elementary(const std::string& name, const std::string& size, int frames) {
    const std::string path = dir + "/" + name;
    EXPECT_EQ(mvtest::Ffmpeg({"-f", "lavfi", "-i", "testsrc=rate=25:size=" + size, "-frames:v",
                              std::to_string(frames), "-c:v", "mpeg2video", "-g", "6", "-bf", "2", path}),
              0);
    return mvtest::ReadFile(path);
  }

  std::string ToVob(const std::string& name, const std::vector<uint8_t>& stream) {
    const std::string es = dir + "/" + name + ".m2v";
    const std::string vob = dir + "/" + name + ".vob";
    EXPECT_TRUE(mvtest::WriteFile(es, stream));
    EXPECT_EQ(mvtest::Ffmpeg({"-f", "mpegvideo", "-i", es, "-c", "copy", "-f", "vob", vob}), 0);
    return vob;
  }

  // Every picture, then a seek to every frame and a step on.
  int DecodeWithSeeks(const std::string& vob) {
    const std::wstring wpath = mvtest::WidePath(vob);
    VideoDecoder* d = front.VDInit(wpath.c_str(), nullptr, nullptr, 0);
    if (!d) return -1;
    int count = 0;
    for (MEDIA_FRAME* f = d->GetFrame(); f && count < 1000; f = d->Forward(1) == 1 ? d->GetFrame() : nullptr)
      ++count;
    for (int frame = 0; frame <= count; ++frame) {
      d->Seek(frame, 1);
      d->Forward(1);
      d->Seek(frame, 0);
    }
    front.VDRelease(d);
    return count;
  }
};

TEST_F(DamagedMpegVob, FieldPicturesOfASixteenLineSequence) {
  MV_NEED_PLUGINS("Spliters/dmpProgramStream", "Decoders/avpVideoMpeg");
  for (const uint8_t structure : {1, 2}) {
    SCOPED_TRACE(int(structure));
    std::vector<uint8_t> stream = Elementary("field.m2v", "64x16", 12);
    for (size_t i = 0; i + 6 < stream.size(); ++i)
      if (StartCode(stream, i) && stream[i + 3] == 0xB5 && (stream[i + 4] >> 4) == 8)
        stream[i + 6] = uint8_t((stream[i + 6] & ~3) | structure);
    // Nothing decodes into the 16-line buffers; nothing is written past them.
    EXPECT_LE(DecodeWithSeeks(ToVob("field" + std::to_string(structure), stream)), 0);
  }
}

TEST_F(DamagedMpegVob, SeeksAroundASizeChange) {
  MV_NEED_PLUGINS("Spliters/dmpProgramStream", "Decoders/avpVideoMpeg");
  std::vector<uint8_t> stream = Elementary("small.m2v", "176x144", 8);
  if (stream.size() >= 4 && stream[stream.size() - 1] == 0xB7) stream.resize(stream.size() - 4);
  const std::vector<uint8_t> large = Elementary("large.m2v", "720x576", 12);
  stream.insert(stream.end(), large.begin(), large.end());
  EXPECT_GT(DecodeWithSeeks(ToVob("change", stream)), 8);
}

}  // namespace
