// A DVD video object file made by ffmpeg, through the decode front: its
// description against ffprobe and the cache, and every picture of the video
// decoder object against ffmpeg's own decode.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "DecodeTestSupport.h"
#include "PortTypes.h"

namespace {

constexpr int kWidth = 176;
constexpr int kHeight = 144;
constexpr int kGop = 12;

// Makes one VOB per test named like a DVD title file, with GOPs of kGop frames, and opens decoder
// objects on it.
class Vob : public mvtest::FrontFixture {
 protected:
  void SetUp() override {
    FrontFixture::SetUp();
    if (HasFatalFailure()) return;
    // A missing plug-in leaves `path` empty; SKIP_UNLESS_READY in each test turns that into a
    // skip.
    if (!Need({"Spliters/dmpProgramStream", "Decoders/avpVideoMpeg"})) return;
    path = dir + "/VTS_01_1.VOB";
    ASSERT_EQ(mvtest::Ffmpeg({"-f", "lavfi", "-i", "testsrc=size=176x144:rate=25:duration=2", "-f", "lavfi",
                              "-i", "sine=frequency=440:sample_rate=48000:duration=2", "-c:v", "mpeg2video",
                              "-g", std::to_string(kGop), "-bf", "2", "-b:v", "800k", "-c:a", "ac3", "-b:a",
                              "128k", "-ac", "2", "-f", "vob", path}),
              0);
    wpath = mvtest::WidePath(path);
  }
  // A null param opens with the decoder object's default stream and settings.
  VideoDecoder* Open(const DecParam* param = nullptr) {
    return front.VDInit(wpath.c_str(), param, nullptr, 0);
  }
  // ffmpeg's decode runs at most once per test; an empty `bytes` means it has not run yet, or it
  // failed and runs again.
  const mvtest::RawVideo& Reference() {
    if (ref.bytes.empty()) ref = mvtest::FfmpegDecodeVideo(path, kWidth, kHeight);
    return ref;
  }

  std::string path;
  std::wstring wpath;
  mvtest::RawVideo ref;
};

#define SKIP_UNLESS_READY() \
  if (!missing.empty()) GTEST_SKIP() << missing << " is not built yet"

// Overwrites the file with zeros of the same size and keeps its time: a
// probe then fails, a cache hit does not notice.
void Blank(const std::string& path) {
  // The size and both times are read first, so that the zeros keep the size and the times can be
  // put back afterwards.
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  mvtest::WriteFile(path, std::vector<uint8_t>(size_t(st.st_size), 0));
  const struct timespec times[2] = {st.st_atim, st.st_mtim};
  // With the access and modification times restored, the file matches by name, time and size, so
  // only a cache can still describe it.
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// Lists whatever is in $TMPDIR/.MediaCaches, or nothing when that folder does not exist.
// FrontFixture::SetUp empties it, so these are only this test's entries.
std::vector<std::string> CacheFiles() {
  std::vector<std::string> out;
  const std::string d = std::string(getenv("TMPDIR")) + "/.MediaCaches";
  if (std::filesystem::exists(d))
    for (const auto& e : std::filesystem::directory_iterator(d)) out.push_back(e.path().string());
  return out;
}

}  // namespace

TEST_F(Vob, MediaInfoMatchesFfprobe) {
  SKIP_UNLESS_READY();
  const auto streams = mvtest::ProbeStreams(path);
  // One video stream and one AC-3 audio stream, as ffmpeg muxed them.
  ASSERT_EQ(streams.size(), 2u);
  MEDIA_FILE_INFO* info = front.GetMediaInfo(wpath.c_str(), 0);
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->dwLibFourCC, FourCC("AVP "));
  ASSERT_GE(info->nProgramCount, 1);
  const ProgramInfo& p = info->pPrograms[0];
  ASSERT_EQ(p.nVideoCount, 1);
  ASSERT_EQ(p.nAudioCount, 1);
  const StreamInfo& v = p.pVideoStreams[0];
  // ffprobe names program stream ids with their 0x100 start-code prefix.
  EXPECT_EQ(v.dwStreamID, std::stoul(streams[0].at("id"), nullptr, 16) & 0xFF);
  EXPECT_EQ(v.videoInfo.nWidth, std::stoi(streams[0].at("width")));
  EXPECT_EQ(v.videoInfo.nHeight, std::stoi(streams[0].at("height")));
  // testsrc was made at rate=25.
  EXPECT_DOUBLE_EQ(v.videoInfo.dFrameRate, 25.0);
  // The demuxer measures from time stamps; within a few frames of ffprobe.
  EXPECT_NEAR(v.videoInfo.dDuration, std::stod(streams[0].at("duration")), 0.16);
  const StreamInfo& a = p.pAudioStreams[0];
  EXPECT_EQ(a.dwStreamID, std::stoul(streams[1].at("id"), nullptr, 16) & 0xFF);
  EXPECT_EQ(a.audioInfo.nSampleRate, std::stoi(streams[1].at("sample_rate")));
  EXPECT_EQ(a.audioInfo.nChannels, std::stoi(streams[1].at("channels")));
  front.ReleaseMediaInfo(info);
}

TEST_F(Vob, SecondRequestComesFromTheCacheAndADamagedCacheIsReplaced) {
  SKIP_UNLESS_READY();
  // Kept so that the real content can be written back after the blanking.
  const std::vector<uint8_t> original = mvtest::ReadFile(path);
  MEDIA_FILE_INFO* first = front.GetMediaInfo(wpath.c_str(), 0);
  ASSERT_NE(first, nullptr);
  const int width = first->pPrograms[0].pVideoStreams[0].videoInfo.nWidth;
  front.ReleaseMediaInfo(first);
  // Exactly one cache entry after the first probe, since each test starts with the folder removed.
  ASSERT_EQ(CacheFiles().size(), 1u);
  const std::string cache = CacheFiles()[0];
  // The intact cache bytes, compared later with the file rewritten after the damage.
  const std::vector<uint8_t> cached = mvtest::ReadFile(cache);

  // Same name, time and size, nothing left to probe: only the cache answers.
  Blank(path);
  MEDIA_FILE_INFO* second = front.GetMediaInfo(wpath.c_str(), 0);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->pPrograms[0].pVideoStreams[0].videoInfo.nWidth, width);
  front.ReleaseMediaInfo(second);

  // With "disable_media_cache" in the working folder the file is probed.
  char saved[4096];
  // The working folder is saved, because the marker file is looked for there and the change must
  // not outlast this step.
  ASSERT_NE(getcwd(saved, sizeof(saved)), nullptr);
  const std::string work = mvtest::MakeTempDir("cwd");
  ASSERT_EQ(chdir(work.c_str()), 0);
  mvtest::WriteFile(work + "/disable_media_cache", std::string());
  // With the cache off, the probe has only zeros to read, so no description comes back.
  EXPECT_EQ(front.GetMediaInfo(wpath.c_str(), 0), nullptr);
  ASSERT_EQ(chdir(saved), 0);

  // A damaged cache file is a miss: the file is probed and the cache rewritten.
  struct stat st;
  // The blank file still carries the original times, so writing the original bytes and restoring
  // those times makes the cache key match again.
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  mvtest::WriteFile(path, original);
  const struct timespec times[2] = {st.st_atim, st.st_mtim};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  // The first 900 bytes of the cache stand in for a damaged cache entry.
  std::vector<uint8_t> damaged(cached.begin(), cached.begin() + 900);
  mvtest::WriteFile(cache, damaged);
  MEDIA_FILE_INFO* third = front.GetMediaInfo(wpath.c_str(), 0);
  ASSERT_NE(third, nullptr);
  EXPECT_EQ(third->pPrograms[0].pVideoStreams[0].videoInfo.nWidth, width);
  front.ReleaseMediaInfo(third);
  // The rewritten entry equals the first one byte for byte.
  EXPECT_EQ(mvtest::ReadFile(cache), cached);
}

TEST_F(Vob, EveryPictureMatchesFfmpegsDecodeUpToTheLast) {
  SKIP_UNLESS_READY();
  const mvtest::RawVideo& reference = Reference();
  ASSERT_GT(reference.Count(), 0u);
  VideoDecoder* d = Open();
  ASSERT_NE(d, nullptr);
  // On open, the current picture is frame 0.
  EXPECT_EQ(d->GetFrameOffset(), 0);
  size_t count = 0;
  for (MEDIA_FRAME* f = d->GetFrame(); f; f = d->Forward(1) == 1 ? d->GetFrame() : nullptr) {
    ASSERT_LT(count, reference.Count()) << "more pictures than ffmpeg decodes";
    EXPECT_GE(mvtest::PicturePsnr(f, reference, count), 40.0) << "picture " << count;
    // The frame offset follows the number of Forward steps taken.
    EXPECT_EQ(d->GetFrameOffset(), int(count));
    ++count;
  }
  EXPECT_EQ(count, reference.Count());
  // Past the last picture there is nothing current, and Forward cannot move.
  EXPECT_EQ(d->GetFrame(), nullptr);
  EXPECT_EQ(d->Forward(1), 0);
  front.VDRelease(d);
}

TEST_F(Vob, AccurateSeekThenForwardGivesTheTargetFrame) {
  SKIP_UNLESS_READY();
  const mvtest::RawVideo& reference = Reference();
  VideoDecoder* d = Open();
  ASSERT_NE(d, nullptr);
  // Targets in both directions, with frame 0 and the last frame among them.
  for (int k : {30, 5, 13, 24, 1, 0, int(reference.Count()) - 1}) {
    const int rest = d->Seek(k, 1);
    // An accurate seek rests one frame before the target, so that Forward(1) decodes the target
    // itself: seeking to 30 answers 29, then Forward gives 30. Frame 0 has no frame before it, so
    // the seek rests on frame 0.
    EXPECT_EQ(rest, k == 0 ? 0 : k - 1) << "seek to " << k;
    if (k > 0) {
      ASSERT_EQ(d->Forward(1), 1) << k;
      EXPECT_EQ(d->GetFrameOffset(), k);
    }
    ASSERT_NE(d->GetFrame(), nullptr) << k;
    EXPECT_GE(mvtest::PicturePsnr(d->GetFrame(), reference, size_t(k)), 40.0) << "frame " << k;
  }
  // By time: 1.0 s is frame 25.
  EXPECT_DOUBLE_EQ(d->Seek(1.0, 1), 24 / 25.0);
  // The time seek answered 0.96 s, frame 24; one step gives frame 25.
  ASSERT_EQ(d->Forward(1), 1);
  EXPECT_GE(mvtest::PicturePsnr(d->GetFrame(), reference, 25), 40.0);
  front.VDRelease(d);
}

TEST_F(Vob, PlainSeekRestsOnTheKeyFrameBeforeTheTarget) {
  SKIP_UNLESS_READY();
  const mvtest::RawVideo& reference = Reference();
  VideoDecoder* d = Open();
  ASSERT_NE(d, nullptr);
  for (int k : {30, 17, 40}) {
    // A plain seek answers the index of the key frame it rests on, at or before the target. With
    // key frames every 12 frames, 30 lands on 24, 12 or 0.
    const int landed = d->Seek(k, 0);
    EXPECT_LE(landed, k);
    EXPECT_EQ(landed % kGop, 0) << "seek to " << k << " landed on " << landed;
    ASSERT_NE(d->GetFrame(), nullptr);
    EXPECT_TRUE(d->GetFrame()->video.bKeyFrame);
    EXPECT_GE(mvtest::PicturePsnr(d->GetFrame(), reference, size_t(landed)), 40.0) << landed;
  }
  front.VDRelease(d);
}

TEST_F(Vob, SeekPastTheEndRestsOnTheLastIndexWithoutAPicture) {
  SKIP_UNLESS_READY();
  VideoDecoder* d = Open();
  ASSERT_NE(d, nullptr);
  // Last index = duration in frames, rounded, minus one: 2.0 s × 25 = 50, so 49.
  const int last = int(std::trunc(d->GetVideoInfo()->dDuration * 25 + 0.5)) - 1;
  EXPECT_EQ(d->Seek(1000, 1), last);
  EXPECT_EQ(d->GetFrame(), nullptr);
  EXPECT_EQ(d->Forward(1), 0);
  // And back again.
  EXPECT_EQ(d->Seek(0, 1), 0);
  EXPECT_NE(d->GetFrame(), nullptr);
  front.VDRelease(d);
}

TEST_F(Vob, RequestsSelectStreamsDeinterlaceAndOverlayOfAMissingSubPictureStream) {
  SKIP_UNLESS_READY();
  const mvtest::RawVideo& reference = Reference();
  // A sub-picture stream is asked for that the file does not have.
  DecParam param{};
  // This sub-picture stream is not in the file, and this stream ID matches no stream, so the
  // decoder object falls back to the first video stream.
  param.nSubPicStreamID = 0x20;
  param.nStreamID = 0x1234;  // no such stream: the first one
  VideoDecoder* d = Open(&param);
  ASSERT_NE(d, nullptr);
  // No overlay is drawn over picture 0.
  EXPECT_GE(mvtest::PicturePsnr(d->GetFrame(), reference, 0), 40.0);
  MEDIA_FRAME* own = d->GetFrame();
  // Deinterlacing works on a copy; the codec's picture is untouched.
  EXPECT_EQ(d->SetExDecodeParam(DECODE_PARAM_DEINTERLACE, DEINTERLACE_DOUBLE_EVEN, 0), 0);
  MEDIA_FRAME* copy = d->GetFrame();
  ASSERT_NE(copy, own);
  const YUVImage& img = copy->video.image;
  for (int y = 1; y < img.nHeight; y += 2)
    ASSERT_EQ(0, memcmp(img.pY + y * img.nPitchY, img.pY + (y - 1) * img.nPitchY, size_t(img.nWidth)));
  // The mode stays set as Forward moves on; turning it off gives back the codec's own picture 1.
  ASSERT_EQ(d->Forward(1), 1);
  EXPECT_NE(d->GetFrame(), nullptr);
  EXPECT_EQ(d->SetExDecodeParam(DECODE_PARAM_DEINTERLACE, DEINTERLACE_NONE, 0), 0);
  EXPECT_GE(mvtest::PicturePsnr(d->GetFrame(), reference, 1), 40.0);
  front.VDRelease(d);

  // The read-ahead decoder gives the same pictures.
  DecParam other{};
  // The threaded decoder object must hand out the same first picture.
  other.bThreaded = 1;
  d = Open(&other);
  ASSERT_NE(d, nullptr);
  EXPECT_GE(mvtest::PicturePsnr(d->GetFrame(), reference, 0), 40.0);
  front.VDRelease(d);
}
