// The older reader interface of the AVI library: shared readers and their
// reference counts, key-frame lookups against ffprobe, the MPEG audio
// version, the YUV FourCCs, the bitmap converter against ffmpeg's, and the
// length of ADPCM sound.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "AudioCompare.h"
#include "AviDib.h"
#include "AviFileInfo.h"
#include "AviSharedReader.h"
#include "MediaInfo.h"
#include "MemoryStreamReader.h"
#include "PortTypes.h"
#include "ProbeFields.h"
#include "TestFiles.h"

namespace {

using Bytes = std::vector<uint8_t>;
using mvtest::MemoryStreamReader;

// Every test of this fixture shares one temporary directory, made once for the whole suite. Make
// returns a path that is already filled without running ffmpeg again, so media made by one test is
// reused by the later ones.
class AviShared : public testing::Test {
 protected:
  static void SetUpTestSuite() { s_dir = new std::string(mvtest::MakeTempDir("avishared")); }
  static void TearDownTestSuite() {
    delete s_dir;
    s_dir = nullptr;
  }
  // ffmpeg -f lavfi -i <inputs...> <args...> <dir>/<name>, made once.
  static std::string Make(const std::string& name, std::vector<std::string> args) {
    const std::string path = *s_dir + "/" + name;
    // An empty read means the file is not made yet. The output path is appended last because
    // ffmpeg takes its output file after all options.
    if (mvtest::ReadFile(path).empty()) {
      args.push_back(path);
      EXPECT_EQ(mvtest::Ffmpeg(args), 0) << name;
    }
    return path;
  }
  // Stream 0 is 25 fps video, and streams 1 and 2 are mono 16-bit audio at 22050 Hz (440 and 880
  // Hz). At 0.6 s that gives 15 video frames and 13230 audio bytes per track.
  static std::string TwoAudioStreams() {
    return Make("two_audio.avi", {"-f", "lavfi", "-i", "testsrc=size=96x64:rate=25", "-f", "lavfi", "-i",
                                  "sine=frequency=440:sample_rate=22050", "-f", "lavfi", "-i",
                                  "sine=frequency=880:sample_rate=22050", "-t", "0.6", "-map", "0:v", "-map",
                                  "1:a", "-map", "2:a", "-c:v", "mpeg4", "-c:a", "pcm_s16le", "-ac", "1"});
  }
  static std::string* s_dir;
};
std::string* AviShared::s_dir = nullptr;

// This is a snapshot of one reader-list entry. Counts of -1 mean the reader is not listed.
struct Counts {
  int video, audio;
  uint32_t videoId, audioId;
};

Counts CountsOf(CAVIReader* reader) {
  const AVI_READER_ITEM* item = FindAVIReaderItem(reader);
  if (!item) return {-1, -1, 0, 0};
  return {item->nReferenceVideoCount, item->nReferenceAudioCount, item->dwVideoID, item->dwAudioID};
}

TEST_F(AviShared, ReadersAreSharedCountedAndFreedAtZero) {
  const Bytes file = mvtest::ReadFile(TwoAudioStreams());
  MemoryStreamReader mem(file);
  const STREAM_READER& stream = *mem.Reader();
  // The list-size checks below assume no reader is left over from an earlier test.
  ASSERT_TRUE(g_AviReaderList.empty());

  // Order matters: the first video user opens a reader, the audio user joins it, and only the next
  // video user (b) gets a second entry.
  CAVIReader* a = OpenAviReader(stream, OT_VIDEO);
  ASSERT_NE(a, nullptr);
  CAVIReader* shared = OpenAviReader(stream, OT_AUDIO);
  CAVIReader* b = OpenAviReader(stream, OT_VIDEO);
  ASSERT_NE(b, nullptr);
  // the audio user splits off from the video-only reader b
  CAVIReader* c = AviSelectAudioStream(b, 2, OT_AUDIO);
  struct Step {
    const char* name;
    CAVIReader* reader;
    Counts expected;
  };
  // The expected values show that a listed reader with no user of a kind holds 0xFFFFFFFF as that
  // kind's id. The shared reader picked video stream 0 and audio stream 1, the first audio track.
  const Step steps[] = {
      {"a video user and an audio user share a reader", shared, {1, 1, 0, 1}},
      {"a third user gets a reader of its own", b, {1, 0, 0, 0xFFFFFFFFu}},
      {"an audio stream asked of a reader without an audio user", c, {0, 1, 0xFFFFFFFFu, 2}},
  };
  EXPECT_EQ(shared, a);
  EXPECT_NE(b, a);
  EXPECT_NE(c, b);
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    const Counts got = CountsOf(s.reader);
    EXPECT_EQ(got.video, s.expected.video);
    EXPECT_EQ(got.audio, s.expected.audio);
    EXPECT_EQ(got.videoId, s.expected.videoId);
    EXPECT_EQ(got.audioId, s.expected.audioId);
  }
  // The split-off reader c has no video, so its FourCC is 0. The shared reader keeps FMP4, the tag
  // ffmpeg writes for mpeg4.
  EXPECT_EQ(c->aud_GetID(), 2);
  EXPECT_EQ(FindAVIReaderItem(c)->dwFourCC, 0u);
  EXPECT_EQ(FindAVIReaderItem(a)->dwFourCC, FourCC("FMP4"));
  // the sole audio user of a shared reader selects on it
  EXPECT_EQ(AviSelectAudioStream(a, 2, OT_AUDIO), a);
  EXPECT_EQ(a->aud_GetID(), 2);
  EXPECT_EQ(AviSelectAudioStream(a, 2, OT_AUDIO), a);
  // the same FourCC keeps the reader; another one cannot be set up here
  unsigned ok = 7;
  EXPECT_EQ(AviSetFourCCHandle(a, FourCC("FMP4"), OT_VIDEO, ok), a);
  EXPECT_EQ(ok, 1u);
  EXPECT_EQ(AviSetFourCCHandle(a, FourCC("YV12"), OT_VIDEO, ok), a);
  EXPECT_EQ(ok, 0u);
  // The three entries are a (shared), b and c. Neither the in-place selection nor the FourCC calls
  // added one.
  EXPECT_EQ(g_AviReaderList.size(), 3u);

  // An entry leaves the list only when both of its counts reach 0. Here video goes to 0 while
  // audio stays at 1, so a is still listed.
  CloseAviReader(a, OT_VIDEO);
  EXPECT_EQ(CountsOf(a).video, 0);
  EXPECT_EQ(CountsOf(a).audio, 1);
  CloseAviReader(a, OT_VIDEO);  // once too often: nothing goes below 0
  EXPECT_EQ(CountsOf(a).audio, 1);
  CloseAviReader(a, OT_AUDIO);
  EXPECT_EQ(FindAVIReaderItem(a), nullptr);
  // b and c each had a single user, so these two closes empty the list.
  CloseAviReader(b, OT_VIDEO);
  CloseAviReader(c, OT_AUDIO);
  EXPECT_TRUE(g_AviReaderList.empty());
  CloseAviReader(c, OT_AUDIO);  // a reader no longer listed: nothing
}

TEST_F(AviShared, ReaderObjectsReadTheirStreams) {
  const std::string path = TwoAudioStreams();
  const Bytes file = mvtest::ReadFile(path);
  MemoryStreamReader mem(file);
  {
    CAviVideoReader video;
    ASSERT_EQ(video.Open(*mem.Reader(), 0), 1);
    CAviAudioReader audio;
    ASSERT_EQ(audio.Open(*mem.Reader(), 2), 1);
    // A video object and an audio object opened on the same stream share one list entry.
    EXPECT_EQ(g_AviReaderList.size(), 1u);
    EXPECT_EQ(audio.aud_GetID(), 2);
    EXPECT_NEAR(video.vid_GetFrameRate(), 25.0, 1e-6);
    // 0.6 s × 25 fps gives 15 frames.
    EXPECT_EQ(video.vid_GetTotalFrames(), 15u);
    EXPECT_NEAR(video.vid_GetDuration(), 0.6, 1e-6);
    EXPECT_EQ(video.GetFileSize(), file.size());
    // no picture is decoded on this system; the frame position still moves
    EXPECT_EQ(video.vid_GetBits(), nullptr);
    EXPECT_EQ(video.DecodeImage(), 0);
    // Seeking to 7 and going forward 2 lands on 9. Going back 20 returns the 20 asked for, but the
    // position stops at frame 0.
    EXPECT_EQ(video.vid_Seek(7, 1), 7);
    EXPECT_EQ(video.vid_GetCurrOffset(), 7u);
    EXPECT_EQ(video.vid_Forward(2, 1), 2);
    EXPECT_EQ(video.vid_GetCurrOffset(), 9u);
    EXPECT_EQ(video.vid_Reverse(20, 1), 20);
    EXPECT_EQ(video.vid_GetCurrOffset(), 0u);

    // the second audio stream, byte for byte
    const std::string raw = path + ".a2.s16";
    // ffmpeg copies the second audio track out raw, so the reader's bytes must equal it exactly.
    ASSERT_EQ(mvtest::Ffmpeg({"-i", path, "-map", "0:a:1", "-c", "copy", "-f", "s16le", raw}), 0);
    Bytes read, buffer(4096);
    // Reading continues until aud_ReadData returns 0 or less, appending only the bytes each call
    // reports.
    for (int got; (got = audio.aud_ReadData(buffer.data(), buffer.size())) > 0;)
      read.insert(read.end(), buffer.begin(), buffer.begin() + got);
    EXPECT_EQ(read, mvtest::ReadFile(raw));
    EXPECT_EQ(audio.aud_IsEnd(), 1);
    EXPECT_NEAR(audio.aud_Seek(0.3), 0.3, 1e-9);
    EXPECT_EQ(audio.aud_IsEnd(), 0);
    ASSERT_GT(audio.aud_ReadData(buffer.data(), 2), 0);
    // 0.3 s × 22050 Hz gives 6615 mono samples, and at 2 bytes each that is byte 13230.
    EXPECT_EQ(memcmp(buffer.data(), read.data() + 13230, 2), 0);  // 0.3 s of 22050 Hz 16 bits
    // A seek past the end comes back clamped to the stream's duration.
    EXPECT_NEAR(audio.aud_Seek(99), audio.aud_GetDuration(), 1e-9);
  }
  // Leaving the scope destroys both objects, which takes their shared entry off the list.
  EXPECT_TRUE(g_AviReaderList.empty());
  // A reader that was never opened reports a fixed non-zero frame rate but zero frames, zero
  // duration and zero seek results.
  CAviReaderEx none;
  EXPECT_NEAR(none.vid_GetFrameRate(), 29.99700029997, 1e-12);
  EXPECT_EQ(none.vid_GetTotalFrames(), 0u);
  EXPECT_EQ(none.vid_GetDuration(), 0.0);
  EXPECT_EQ(none.aud_Seek(1.0), 0.0);
  EXPECT_EQ(none.vid_Seek(3, 0), 0);
}

TEST_F(AviShared, TwoThreadsOpenAndCloseSharedReaders) {
  const Bytes file = mvtest::ReadFile(TwoAudioStreams());
  // Each thread runs 40 open/select/close rounds against the shared global list. The list is empty
  // at the end only if every open is matched by its close under concurrency.
  auto work = [&file] {
    // a stream of its own: a reader moves its stream's position
    MemoryStreamReader mem(file);
    for (int i = 0; i < 40; ++i) {
      CAVIReader* v = OpenAviReader(*mem.Reader(), OT_VIDEO);
      CAVIReader* a = OpenAviReader(*mem.Reader(), OT_AUDIO);
      EXPECT_EQ(v, a);
      // The result may be a itself, as with a sole audio user in the first test. The check asks
      // only that it is listed, and closing one video and one audio user must free it either way.
      CAVIReader* other = AviSelectAudioStream(a, 2, OT_AUDIO);
      EXPECT_NE(FindAVIReaderItem(other), nullptr);
      CloseAviReader(v, OT_VIDEO);
      CloseAviReader(other, OT_AUDIO);
    }
  };
  std::thread one(work), two(work);
  one.join();
  two.join();
  EXPECT_TRUE(g_AviReaderList.empty());
}

// Key frames every 12 frames, as ffprobe flags them.
TEST_F(AviShared, KeyFrameLookupsFollowTheKeyFlags) {
  // 2.2 s at 25 fps gives 55 frames. With -g 12 the keys fall at 0, 12, 24, 36 and 48, five in
  // all. -bf 0 keeps packet order equal to frame order, so ffprobe's packet index is the frame
  // index.
  const std::string path = Make("gop12.avi", {"-f", "lavfi", "-i", "testsrc=size=96x64:rate=25", "-t", "2.2",
                                              "-c:v", "mpeg4", "-g", "12", "-bf", "0"});
  std::vector<uint32_t> keys;
  uint32_t frames = 0;
  {
    std::istringstream in(mvtest::RunAndCapture(
        {"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries", "packet=flags", "-of", "csv=p=0", path}));
    // Each CSV line is one packet's flags. A 'K' marks a key frame at that packet index.
    for (std::string line; std::getline(in, line); ++frames)
      if (line.find('K') != std::string::npos) keys.push_back(frames);
  }
  ASSERT_EQ(frames, 55u);
  ASSERT_EQ(keys.size(), 5u);
  const Bytes file = mvtest::ReadFile(path);
  MemoryStreamReader mem(file);
  CAVIReader reader;
  ASSERT_TRUE(reader.Open(*mem.Reader()));
  // owner returns the last key at or before pos, falling back to the first key. For example, pos
  // 30 gives 24.
  auto owner = [&](uint32_t pos) {
    int k = int(keys.front());
    for (uint32_t key : keys)
      if (key <= pos) k = int(key);
    return k;
  };
  for (uint32_t pos = 0; pos < frames; ++pos) {
    SCOPED_TRACE(pos);
    const int own = owner(pos);
    EXPECT_EQ(reader.GetOwnerKey(pos), own);
    // In the backward search, pos 0 (at or before the first key) gives -1. Any other pos gives its
    // owner key, which may be pos itself, so 12 gives 12.
    EXPECT_EQ(reader.GetKeyFrame(pos, -1), keys.front() >= pos ? -1 : own);
    const auto after = std::upper_bound(keys.begin(), keys.end(), pos);
    // The forward search returns the first key strictly after pos. Past 48 none is left, so for
    // example pos 50 gives -1.
    EXPECT_EQ(reader.GetKeyFrame(pos, 1), after == keys.end() ? -1 : int(*after));
    int nearest = own;
    // The later key wins unless the earlier one is strictly nearer. Pos 17 is 5 from 12 and 7 from
    // 24, so it gives 12. Pos 18 is 6 from each, so it gives 24.
    if (uint32_t(own) != pos && after != keys.end() && !(pos - uint32_t(own) < *after - pos)) nearest = int(*after);
    EXPECT_EQ(reader.GetKeyFrame(pos, 0), nearest);
  }
  // halfway between 12 and 24 the later one wins
  EXPECT_EQ(reader.GetKeyFrame(18, 0), 24);
  // frames (55) is one past the last frame, so both lookups return -1.
  EXPECT_EQ(reader.GetKeyFrame(frames, 0), -1);
  EXPECT_EQ(reader.GetOwnerKey(frames), -1);
}

TEST_F(AviShared, Mp3VersionOfTheFirstFrames) {
  struct Case {
    const char* name;
    const char* codec;
    const char* rate;
    int version;
  };
  // 44100 Hz is an MPEG-1 Layer III rate and 22050 Hz an MPEG-2 one; the reader reports them as 1
  // and 0, and -1 for a PCM track.
  const Case cases[] = {
      {"mp3_44100.avi", "libmp3lame", "44100", 1},
      {"mp3_22050.avi", "libmp3lame", "22050", 0},
      {"pcm_22050.avi", "pcm_s16le", "22050", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = Make(c.name, {"-f", "lavfi", "-i", "testsrc=size=96x64:rate=25", "-f", "lavfi", "-i",
                                           "sine=frequency=440", "-t", "0.5", "-c:v", "mpeg4", "-c:a", c.codec,
                                           "-ar", c.rate});
    const Bytes file = mvtest::ReadFile(path);
    MemoryStreamReader mem(file);
    CAVIReader reader;
    ASSERT_TRUE(reader.Open(*mem.Reader()));
    EXPECT_EQ(reader.aud_GetMP3Version(), c.version);
  }
}

TEST(AviReaderHooks, DecodingIsNeverSetUp) {
  // A reader that opened no file sets up no decoder, so all three decode calls return 0.
  CAVIReader reader;
  EXPECT_EQ(reader.InitVCM(nullptr), 0);
  EXPECT_EQ(reader.SeekDecompress(0, nullptr), 0);
  uint8_t bits[16] = {};
  EXPECT_EQ(reader.DecodeImage(0, bits), 0);
  // Pointers to member functions let one loop test each flag's set/get round trip. The last column
  // records whether ResetData clears the flag: it clears two of them and leaves the
  // decompress-begin flag set.
  struct Flag {
    void (CAVIReader::*set)(unsigned);
    unsigned (CAVIReader::*get)() const;
    bool clearedByReset;
  };
  const Flag flags[] = {
      {&CAVIReader::SetDecompressBeginFlag, &CAVIReader::GetDecompressBeginFlag, false},
      {&CAVIReader::SetStopImmediatelyFlag, &CAVIReader::GetStopImmediatelyFlag, true},
      {&CAVIReader::SetVCMInitFlag, &CAVIReader::GetVCMInitFlag, true},
  };
  for (const Flag& f : flags) {
    (reader.*f.set)(1);
    EXPECT_EQ((reader.*f.get)(), 1u);
    (reader.*f.set)(0);
    EXPECT_EQ((reader.*f.get)(), 0u);
    (reader.*f.set)(1);
    reader.ResetData();
    EXPECT_EQ((reader.*f.get)(), f.clearedByReset ? 0u : 1u);
  }
  // set up or not, no frame of a closed reader decodes
  reader.SetVCMInitFlag(1);
  EXPECT_EQ(reader.DecodeImage(0, bits), 0);
  EXPECT_EQ(CAVIReader::LocateVFWDriver(FourCC("DIVX")), 0u);
  // Each reverse call must leave these values reading back unchanged on the test host.
  AVISUPERINDEX super{};
  super.nEntriesInUse = 3;
  ReverseAVISUPERINDEX(&super);
  const uint32_t entries = super.nEntriesInUse;
  EXPECT_EQ(entries, 3u);
  AVISTDINDEX standard{};
  standard.qwBaseOffset = 0x0102030405060708ull;
  ReverseAVISTDINDEX(&standard);
  const uint64_t base = standard.qwBaseOffset;  // a packed field: read it out first
  EXPECT_EQ(base, 0x0102030405060708ull);
}

TEST(AviDib, YuvFourCCs) {
  const std::pair<const char*, int> cases[] = {
      {"DIVX", 1}, {"divx", 1}, {"xViD", 1}, {"DX50", 1}, {"3iv2", 1}, {"MP43", 1}, {"VP60", 1},
      {"vp31", 1}, {"BLZ0", 1}, {"WMV3", 1}, {"MJPG", 0}, {"H264", 0}, {"VP62", 0}, {"dib ", 0},
  };
  for (const auto& [fcc, expected] : cases) {
    // The first character goes into the low byte, the order in which a FourCC's bytes appear in a
    // RIFF file.
    const uint32_t code = uint32_t(uint8_t(fcc[0])) | uint32_t(uint8_t(fcc[1])) << 8 |
                          uint32_t(uint8_t(fcc[2])) << 16 | uint32_t(uint8_t(fcc[3])) << 24;
    EXPECT_EQ(IsYUVEnable(code), expected) << fcc;
  }
  // A zero code is not accepted either.
  EXPECT_EQ(IsYUVEnable(0), 0);
}

// A BMP file's header, colour table and pixels.
struct Dib {
  Bytes info;  // header and colour table: a BITMAPINFO
  Bytes pixels;
};

// Files under 54 bytes (a 14-byte file header plus a 40-byte info header) give an empty Dib. Bytes
// 10 to 13 hold the pixel offset, and everything between the file header and that offset is the
// BITMAPINFO with its colour table.
Dib ReadBmp(const std::string& path) {
  const Bytes file = mvtest::ReadFile(path);
  Dib dib;
  if (file.size() < 54) return dib;
  uint32_t offset = 0;
  memcpy(&offset, &file[10], 4);
  dib.info.assign(file.begin() + 14, file.begin() + offset);
  // The info is padded to sizeof(BITMAPINFO) so the cast below can read a whole structure, even
  // from a 32-bit file with no colour table.
  dib.info.resize(std::max<size_t>(dib.info.size(), sizeof(BITMAPINFO)));
  dib.pixels.assign(file.begin() + offset, file.end());
  return dib;
}

TEST_F(AviShared, BitmapsToTwentyFourBitsAsFfmpegConvertsThem) {
  struct Case {
    const char* pixFmt;
    int bits;
    int tolerance;  // ffmpeg widens 5 bits by repeating their top bits
  };
  // The cases cover 16-bit 5-5-5, 32-bit, 8-bit palette and 1-bit monochrome input.
  const Case cases[] = {{"rgb555le", 16, 1}, {"bgra", 32, 0}, {"pal8", 8, 0}, {"monob", 1, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pixFmt);
    const std::string name = std::string("dib_") + c.pixFmt;
    // The width is 37, so no source depth ends its rows on a 4-byte boundary without padding.
    const std::string source = Make(name + ".bmp", {"-f", "lavfi", "-i", "testsrc=size=37x11", "-frames:v", "1",
                                                    "-pix_fmt", c.pixFmt});
    const std::string reference = *s_dir + "/" + name + "_24.bmp";
    ASSERT_EQ(mvtest::Ffmpeg({"-i", source, "-pix_fmt", "bgr24", reference}), 0);
    Dib in = ReadBmp(source);
    const Dib ref = ReadBmp(reference);
    auto* format = reinterpret_cast<BITMAPINFO*>(in.info.data());
    ASSERT_EQ(format->bmiHeader.biBitCount, c.bits);
    const int width = format->bmiHeader.biWidth, height = std::abs(format->bmiHeader.biHeight);
    // Rows of a DIB are padded to 4 bytes. For 37 pixels, 37 × 24 = 888 bits rounds up to 896
    // bits, which is 112 bytes: 111 pixel bytes and 1 pad byte.
    const size_t stride = size_t(((width * 24 + 31) & ~31) / 8);
    ASSERT_GE(ref.pixels.size(), stride * size_t(height));
    // 0xAB marks bytes the converter does not write.
    Bytes out(stride * size_t(height), 0xAB);
    WriteToRgb24(format, in.pixels.data(), out.data());
    int worst = 0;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width * 3; ++x) {
        const size_t i = size_t(y) * stride + size_t(x);
        worst = std::max(worst, std::abs(int(out[i]) - int(ref.pixels[i])));
      }
    EXPECT_LE(worst, c.tolerance);
    EXPECT_GT(width % 4, 0) << "rows of padding are part of the check";
  }
  // 24 bits, a null pointer or the same buffer: nothing is written
  Dib in = ReadBmp(*s_dir + "/dib_bgra_24.bmp");
  auto* format = reinterpret_cast<BITMAPINFO*>(in.info.data());
  Bytes out(in.pixels.size(), 0xAB);
  WriteToRgb24(format, in.pixels.data(), out.data());
  WriteToRgb24(nullptr, in.pixels.data(), out.data());
  WriteToRgb24(format, nullptr, out.data());
  EXPECT_EQ(out, Bytes(in.pixels.size(), 0xAB));
  const Bytes before = in.pixels;
  // With the same buffer as source and target, the conversion must leave it untouched.
  WriteToRgb24(format, in.pixels.data(), in.pixels.data());
  EXPECT_EQ(in.pixels, before);
}

// ffmpeg leaves the byte rate of MS ADPCM at a nominal 16000: the length
// comes from the blocks and their samples.
TEST_F(AviShared, MsAdpcmLastsWhatItsBlocksHold) {
  // Three seconds of sine audio at the sine source's default 44100 Hz, with MS ADPCM as the codec.
  const std::string path = Make("msadpcm.avi", {"-f", "lavfi", "-i", "sine=d=3", "-f", "lavfi", "-i",
                                                "testsrc2=d=3", "-c:a", "adpcm_ms", "-c:v", "mpeg4"});
  const double probed = std::stod(mvtest::ProbeFields(path, "a:0", "format=duration")["duration"]);
  const Bytes file = mvtest::ReadFile(path);
  MemoryStreamReader mem(file);
  CAVIReader reader;
  ASSERT_TRUE(reader.Open(*mem.Reader()));
  const AviWaveFormat* wave = reader.aud_GetWaveFormat();
  ASSERT_NE(wave, nullptr);
  ASSERT_EQ(wave->wFormatTag, 2);
  // The tolerance is one block's time: 2036 samples per block, which is about 0.046 s at 44100 Hz.
  const double block = 2036.0 / wave->nSamplesPerSec;  // samples of a 1024-byte block
  EXPECT_NEAR(reader.aud_GetLength(), 3.0, block);
  EXPECT_NEAR(reader.aud_GetLength(), probed, block);
  // The file-info path reads the same stream and must give the same length within one block. The
  // info it returns is freed with AVInfoRelease.
  MEDIA_FILE_INFO* info = AviFileInfo(*mem.Reader());
  ASSERT_NE(info, nullptr);
  EXPECT_NEAR(info->pPrograms[0].pAudioStreams[0].dDuration, 3.0, block);
  AVInfoRelease(info);
}

}  // namespace
