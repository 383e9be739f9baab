// Picture times and accurate seeks of the video decoder object, through the
// decode front, on program streams, system streams and transport streams
// with B pictures made by ffmpeg: every picture's presentation time against
// ffprobe's, and the picture after an accurate seek against ffmpeg's decode
// of that frame.
#include <cstdlib>
#include <sstream>

#include "DecodeTestSupport.h"

namespace {

enum class Kind { kVob3, kMpeg1System3, kTs3, kVob60, kTs60 };

struct Fixture {
  const char* file;
  const char* size;
  int seconds;
  const char* codec;
  const char* format;
  const char* bitrate;
};

Fixture Describe(Kind k) {
  switch (k) {
    case Kind::kVob3: return {"short.vob", "176x144", 3, "mpeg2video", "vob", "600k"};
    case Kind::kMpeg1System3: return {"short.mpg", "176x144", 3, "mpeg1video", "mpeg", "600k"};
    case Kind::kTs3: return {"short.ts", "176x144", 3, "mpeg2video", "mpegts", "600k"};
    // PAL at a low rate: big pictures, few bytes, quick to make.
    case Kind::kVob60: return {"pal.vob", "720x576", 60, "mpeg2video", "vob", "400k"};
    case Kind::kTs60: return {"pal.ts", "720x576", 60, "mpeg2video", "mpegts", "400k"};
  }
  return {};
}

// ffprobe's presentation times of the first video stream, in seconds. Where
// it has none (the last picture of a program stream, flushed at its end) the
// picture follows the one before by a frame.
std::vector<double> ProbeTimes(const std::string& path) {
  std::vector<double> times;
  std::istringstream in(mvtest::RunAndCapture({"ffprobe", "-v", "error", "-select_streams", "v:0",
                                               "-show_entries", "frame=pts_time,best_effort_timestamp_time",
                                               "-of", "default=nw=1", path}));
  double pts = -1;
  for (std::string line; std::getline(in, line);) {
    const size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    const std::string key = line.substr(0, eq), value = line.substr(eq + 1);
    const double v = value == "N/A" ? -1 : std::atof(value.c_str());
    if (key == "pts_time") pts = v;
    if (key != "best_effort_timestamp_time") continue;
    double t = pts >= 0 ? pts : v;
    if (t < 0 && !times.empty()) t = times.back() + 0.04;
    times.push_back(t);
  }
  return times;
}

// ffmpeg's decode of the listed frames only (ascending), in that order.
mvtest::RawVideo DecodeFrames(const std::string& path, int width, int height, const std::vector<int>& frames) {
  std::string select;
  for (int k : frames) select += (select.empty() ? "" : "+") + std::string("eq(n\\,") + std::to_string(k) + ")";
  const std::string out = path + ".sel.yuv";
  mvtest::RawVideo raw;
  raw.width = width;
  raw.height = height;
  if (mvtest::Ffmpeg({"-i", path, "-map", "0:v:0", "-vf", "select='" + select + "'", "-fps_mode", "passthrough",
                      "-f", "rawvideo", "-pix_fmt", "yuv420p", out}) == 0)
    raw.bytes = mvtest::ReadFile(out);
  return raw;
}

class VideoTimesSeek : public mvtest::FrontFixture {
 protected:
  static void SetUpTestSuite() { s_dir = mvtest::MakeTempDir("vts"); }
  void SetUp() override {
    FrontFixture::SetUp();
    if (HasFatalFailure()) return;
    Need({"Spliters/dmpProgramStream", "Spliters/dmpTransportStream", "Decoders/avpVideoMpeg"});
  }
  // Each file is made once per test program.
  static const std::string& Path(Kind k) {
    std::string& path = s_paths[int(k)];
    if (path.empty()) {
      const Fixture f = Describe(k);
      const std::string out = s_dir + "/" + f.file;
      if (k == Kind::kVob60) {
        // The long program stream carries the long transport stream's pictures:
        // encoding them is the slow part.
        EXPECT_EQ(mvtest::Ffmpeg({"-i", Path(Kind::kTs60), "-c", "copy", "-f", f.format, "-v", "fatal", out}), 0);
        path = out;
        return path;
      }
      const std::string source = std::string("testsrc=size=") + f.size + ":rate=25:duration=" + std::to_string(f.seconds);
      EXPECT_EQ(mvtest::Ffmpeg({"-f", "lavfi", "-i", source, "-c:v", f.codec, "-g", "12", "-bf", "2", "-b:v",
                                f.bitrate, "-f", f.format, out}),
                0);
      path = out;
    }
    return path;
  }
  VideoDecoder* Open(Kind k) {
    const std::wstring w = mvtest::WidePath(Path(k));
    return front.VDInit(w.c_str(), nullptr, nullptr, 0);
  }

  static std::string s_dir;
  static std::string s_paths[5];
};

std::string VideoTimesSeek::s_dir;
std::string VideoTimesSeek::s_paths[5];

#define SKIP_UNLESS_READY() \
  if (!missing.empty()) GTEST_SKIP() << missing << " is not built yet"

constexpr double kTolerance = 0.001;  // seconds

double Seconds(const MEDIA_FRAME* f) { return double(f->llPTS) / 1e7; }

TEST_F(VideoTimesSeek, EveryPictureCarriesItsPresentationTime) {
  SKIP_UNLESS_READY();
  for (Kind k : {Kind::kVob3, Kind::kMpeg1System3, Kind::kTs3}) {
    SCOPED_TRACE(Describe(k).file);
    const std::vector<double> expected = ProbeTimes(Path(k));
    ASSERT_EQ(expected.size(), 75u);
    VideoDecoder* d = Open(k);
    ASSERT_NE(d, nullptr);
    size_t i = 0;
    for (MEDIA_FRAME* f = d->GetFrame(); f; f = d->Forward(1) == 1 ? d->GetFrame() : nullptr, ++i) {
      ASSERT_LT(i, expected.size());
      EXPECT_NEAR(Seconds(f), expected[i], kTolerance) << "picture " << i;
      EXPECT_EQ(f->nDuration, 400000) << "picture " << i;
    }
    EXPECT_EQ(i, expected.size());
    // The same after accurate seeks, forwards and backwards.
    for (int target : {40, 7, 25, 1, 62, 13}) {
      EXPECT_EQ(d->Seek(target, 1), target - 1);
      ASSERT_NE(d->GetFrame(), nullptr);
      EXPECT_NEAR(Seconds(d->GetFrame()), expected[size_t(target - 1)], kTolerance) << "resting before " << target;
      for (int j = 0; j < 3; ++j) {
        ASSERT_EQ(d->Forward(1), 1);
        EXPECT_NEAR(Seconds(d->GetFrame()), expected[size_t(target + j)], kTolerance) << target << "+" << j;
      }
    }
    front.VDRelease(d);
  }
}

struct SeekCase {
  Kind kind;
  std::vector<int> targets;
};

std::vector<int> Spread(int count, int first, int last) {
  std::vector<int> out;
  for (int i = 0; i < count; ++i) out.push_back(first + int((long long)(last - first) * i / (count - 1)));
  return out;
}

std::vector<int> Range(int first, int last) {
  std::vector<int> out;
  for (int k = first; k <= last; ++k) out.push_back(k);
  return out;
}

TEST_F(VideoTimesSeek, AccurateSeekDeliversExactlyTheTargetFrameNext) {
  SKIP_UNLESS_READY();
  // 50 targets over the long files, odd steps so that they fall on every
  // kind of picture; a few near the start and the end.
  std::vector<int> spread = Spread(47, 3, 1490);
  spread.insert(spread.end(), {1, 2, 1497});
  const SeekCase cases[] = {
      {Kind::kTs3, Range(0, 40)},
      {Kind::kVob3, Range(0, 40)},
      {Kind::kTs60, spread},
      {Kind::kVob60, spread},
  };
  for (const SeekCase& c : cases) {
    const Fixture fixture = Describe(c.kind);
    SCOPED_TRACE(fixture.file);
    const int width = atoi(fixture.size);
    const int height = atoi(strchr(fixture.size, 'x') + 1);
    std::vector<int> sorted = c.targets;
    std::sort(sorted.begin(), sorted.end());
    const mvtest::RawVideo reference = DecodeFrames(Path(c.kind), width, height, sorted);
    ASSERT_EQ(reference.Count(), sorted.size());
    const std::vector<double> times = ProbeTimes(Path(c.kind));
    ASSERT_EQ(times.size(), size_t(fixture.seconds * 25));
    VideoDecoder* d = Open(c.kind);
    ASSERT_NE(d, nullptr);
    for (int k : c.targets) {
      const int rest = d->Seek(k, 1);
      EXPECT_EQ(rest, k == 0 ? 0 : k - 1) << "seek to " << k;
      // It rests on the picture of the index it returns.
      ASSERT_NE(d->GetFrame(), nullptr) << k;
      EXPECT_NEAR(Seconds(d->GetFrame()), times[size_t(rest)], kTolerance) << "resting for " << k;
      if (k > 0) {
        ASSERT_EQ(d->Forward(1), 1) << k;
      }
      EXPECT_EQ(d->GetFrameOffset(), k);
      const MEDIA_FRAME* f = d->GetFrame();
      ASSERT_NE(f, nullptr) << k;
      const size_t at = size_t(std::lower_bound(sorted.begin(), sorted.end(), k) - sorted.begin());
      EXPECT_GE(mvtest::PicturePsnr(f, reference, at), 40.0) << "frame " << k;
      EXPECT_NEAR(Seconds(f), times[size_t(k)], kTolerance) << "frame " << k;
    }
    front.VDRelease(d);
  }
}

}  // namespace
