// Titles keep their source's pictures, sound and length: sources made by
// ffmpeg and by mjpegtools, each with one white picture and a 1 kHz tone
// from the same instant, built into titles and measured with ffmpeg.
#include <QString>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "AudioCompare.h"
#include "BuildTestSupport.h"
#include "DvdBuilder.h"
#include "EngineTestSupport.h"
#include "TestFiles.h"
#include "TestLog.h"

using namespace convtest;

namespace {

// Disc picture rate for PAL titles, used with kNtsc to turn source picture counts into expected
// title picture counts and to size timing tolerances.
constexpr double kPal = 25.0;
// NTSC 29.97 as an exact fraction, so 60 pictures last 60 * 1001 / 30000 = 2.002 s.
constexpr double kNtsc = 30000.0 / 1001.0;

// A tone of `level` from `at` seconds, silence before.
std::string Tone(double at, double level = 0.5) {
  std::ostringstream s;
  // Builds an ffmpeg aevalsrc expression that is zero before `at` and a sine afterwards: Tone(2.0)
  // gives "if(gte(t,2),0.5*sin(2*PI*1000*t),0)", peaking near 16384 in 16-bit samples, far above
  // ToneTime's threshold.
  s << "if(gte(t," << at << ")," << level << "*sin(2*PI*1000*t),0)";
  return s.str();
}

// Black pictures with picture `white` all white.
std::string Pictures(int width, int height, const std::string& rate, double seconds, int white) {
  std::ostringstream s;
  // A lavfi color source of seconds * rate black pictures, with drawbox filling only frame number
  // `white`; Pictures(720, 576, "25", 4, 50) makes 100 pictures whose white one starts at 2.0 s.
  // The rate is a string so "30000/1001" can be passed exactly.
  s << "color=c=black:s=" << width << "x" << height << ":r=" << rate << ":d=" << seconds
    << ",drawbox=c=white:t=fill:enable='eq(n," << white << ")'";
  return s.str();
}

// What ffmpeg sees of a title: each picture's time and mean luma, and
// where the sound starts.
struct Measured {
  std::vector<double> times;
  std::vector<double> luma;
  double audioStart = 0;
  std::vector<int16_t> left, right;  // 48 kHz
  // Takes the first picture whose mean luma is above 128, which lies between the means of the
  // black and the white pictures; -1 if there is none.
  int White() const {
    for (size_t i = 0; i < luma.size(); ++i)
      if (luma[i] > 128) return int(i);
    return -1;
  }
  // Seconds from the first picture to the white one.
  double WhiteTime() const { return White() < 0 ? -1 : times[size_t(White())] - times.front(); }
  // Seconds from the first picture to the tone.
  double ToneTime() const {
    // A sample louder than 2000 in either channel (about -24 dBFS) counts as the tone; its index
    // becomes seconds at 48 kHz, shifted by the audio stream's start onto the picture clock. Gives
    // -1 when no sample passes.
    for (size_t i = 0; i < left.size(); ++i)
      if (std::abs(int(left[i])) > 2000 || std::abs(int(right[i])) > 2000)
        return audioStart + double(i) / 48000.0 - times.front();
    return -1;
  }
};

// Makes two ffmpeg passes: one printing per-picture timestamps and mean luma with -copyts so
// source timestamps survive, and one decoding the first audio stream to raw stereo 48 kHz samples.
Measured Measure(const std::string& path, const std::string& dir) {
  Measured m;
  const std::string text = mvtest::RunAndCapture(
      {"ffmpeg", "-hide_banner", "-nostats", "-v", "error", "-copyts", "-i", path, "-map", "0:v:0", "-vf",
       "signalstats,metadata=print:key=lavfi.signalstats.YAVG:file=-", "-f", "null", "-"});
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    const size_t t = line.find("pts_time:");
    // Skips the 9 characters of "pts_time:"; times and luma are filled line by line, so the caller
    // checks that both have the same size.
    if (t != std::string::npos) m.times.push_back(atof(line.c_str() + t + 9));
    const size_t y = line.find("YAVG=");
    // Skips the 5 characters of "YAVG=".
    if (y != std::string::npos) m.luma.push_back(atof(line.c_str() + y + 5));
  }
  // The audio start is what lets ToneTime compare the sound's clock with the pictures' clock.
  m.audioStart = Facts(path, "a:0").start;
  const std::string pcm = dir + "/measured.pcm";
  // -y lets a later measurement in the same directory overwrite measured.pcm.
  mvtest::RunProgram({"ffmpeg", "-hide_banner", "-nostats", "-v", "error", "-y", "-i", path, "-map", "0:a:0", "-ac",
                      "2", "-ar", "48000", "-f", "s16le", pcm});
  const std::vector<int16_t> both = mvtest::BytesToS16(mvtest::ReadFile(pcm));
  // Samples are interleaved left then right; an odd trailing sample is dropped, so left and right
  // always have equal size.
  for (size_t i = 0; i + 1 < both.size(); i += 2) {
    m.left.push_back(both[i]);
    m.right.push_back(both[i + 1]);
  }
  return m;
}

// The loudest sample of a title's sound, in dB below full scale.
double MaxVolume(const std::string& path) {
  const std::string out = mvtest::RunAndCaptureAll(
      {"ffmpeg", "-hide_banner", "-nostats", "-i", path, "-map", "0:a:0", "-af", "volumedetect", "-f", "null", "-"});
  const size_t at = out.find("max_volume:");
  return at == std::string::npos ? 0 : atof(out.c_str() + at + 11);
}

// Mean level of the first audio stream in dB, parsed after the 12 characters of "mean_volume:"; 0
// when absent.
double MeanVolume(const std::string& path) {
  const std::string out = mvtest::RunAndCaptureAll(
      {"ffmpeg", "-hide_banner", "-nostats", "-i", path, "-map", "0:a:0", "-af", "volumedetect", "-f", "null", "-"});
  const size_t at = out.find("mean_volume:");
  return at == std::string::npos ? 0 : atof(out.c_str() + at + 12);
}

// The level of samples [from, from + count), in dB of full scale.
double RmsDb(const std::vector<int16_t>& s, size_t from, size_t count) {
  double sum = 0;
  size_t n = 0;
  // Stops at the vector's end, so a window running past the data averages only the samples there;
  // n counts them.
  for (size_t i = from; i < s.size() && i < from + count; ++i, ++n) sum += double(s[i]) * s[i];
  // Mean square over full scale 32768²; a 0.5-amplitude sine gives 0.125, about -9.03 dB. The
  // 1e-12 floor keeps pure silence at -120 dB instead of log10(0), and an empty range returns
  // -120.
  return n ? 10.0 * std::log10(sum / double(n) / (32768.0 * 32768.0) + 1e-12) : -120.0;
}

size_t FullScale(const std::vector<int16_t>& s) {
  // Counts samples at either 16-bit extreme, the sign of clipped sound.
  return size_t(std::count_if(s.begin(), s.end(), [](int16_t v) { return v >= 32767 || v <= -32768; }));
}

// Adds building and measuring helpers to BuildFixture; MakeSource is made public so the case
// lambdas, which only get a Fidelity&, can make sources.
class Fidelity : public buildtest::BuildFixture {
 public:
  using EngineFixture::MakeSource;

 protected:
  void SetUp() override {
    BuildFixture::SetUp();
    // The test log is opened before any build so that TestLogText later holds the build's
    // messages.
    if (HasFatalFailure() || IsSkipped()) return;
    ASSERT_TRUE(mvtest::OpenTestLog(mvtest::AppDir()));
  }

  // Adds a title with a zero duration field and the given volume (100 unless a test passes
  // another, as the volume test does with 50).
  void AddTitle(CDvdData& doc, const std::string& file, int volume = 100) {
    TitleDescriptor d;
    d.ConvInfo.dDuration = 0;
    d.EditInfo.nVolume = volume;
    const std::wstring w = mvtest::WidePath(file);
    doc.AddTitle(w.c_str(), &d);
  }
  // Builds the titles; the document has no title set, so the author step
  // refuses it: the titles are what is looked at.
  void BuildTitles(CDvdData& doc) {
    CDvdBuilder b;
    buildtest::RunBuild(doc, b, *receiver, temp, nullptr, 3);
  }
  std::string TitlePath(int i) const {
    // Titles are written as mpgs/dvd_title<i>.mpg in the temporary folder, numbered from 0 in the
    // order AddTitle was called.
    return temp.toStdString() + "/mpgs/dvd_title" + std::to_string(i) + ".mpg";
  }
  int Run(const std::vector<std::string>& argv, const std::string& out = "", const std::string& in = "") {
    return mvtest::RunProgram(argv, out, in);
  }

 public:
  // mpeg2enc's DVD video of 720x576 pictures (white at picture 50 of 100)
  // multiplexed by mplex with the sound file.
  std::string Mplexed(const std::string& name, const std::string& sound) {
    // The y4m file is handed to mpeg2enc through RunProgram's input argument, since mpeg2enc takes
    // no input file on its command line; both tools get format 8.
    const std::string y4m = dir + "/" + name + ".y4m", m2v = dir + "/" + name + ".m2v",
                      out = dir + "/" + name + ".mpg";
    EXPECT_EQ(mvtest::Ffmpeg({"-f", "lavfi", "-i", Pictures(720, 576, "25", 4, 50), "-pix_fmt", "yuv420p", "-f",
                              "yuv4mpegpipe", y4m}),
              0);
    EXPECT_EQ(Run({"mpeg2enc", "-v", "0", "-f", "8", "-a", "2", "-o", m2v}, "", y4m), 0);
    EXPECT_EQ(Run({"mplex", "-v", "0", "-f", "8", "-o", out, m2v, sound}), 0);
    return out;
  }
  std::string Mp2Sound() {
    const std::string wav = dir + "/tone.wav", mp2 = dir + "/tone.mp2";
    // Stereo 48 kHz WAV with the tone from 2.0 s in both channels, encoded to MP2 by twolame at
    // 224 kbit/s.
    EXPECT_EQ(mvtest::Ffmpeg({"-f", "lavfi", "-i", "aevalsrc='" + Tone(2.0) + "|" + Tone(2.0) + "':s=48000:d=4",
                              "-c:a", "pcm_s16le", wav}),
              0);
    EXPECT_EQ(Run({"twolame", "-b", "224", wav, mp2}), 0);
    return mp2;
  }
  std::string Ac3Sound() {
    // Same 4 s stereo tone as Mp2Sound, encoded by ffmpeg to 192 kbit/s AC-3.
    return MakeSource("tone.ac3", {"-f", "lavfi", "-i", "aevalsrc='" + Tone(2.0) + "|" + Tone(2.0) + "':s=48000:d=4",
                                   "-c:a", "ac3", "-b:a", "192k"});
  }
  // 1080i 29.97 with the tone in five channels of 5.1 AC-3 (none in the
  // LFE), at half of full scale.
  std::string InterlacedTs() {
    // 2.002 s is the start of picture 60 at 30000/1001, the white picture, so sound and picture
    // begin together. The fourth channel of the 5.1 layout is the LFE, hence its 0.
    const std::string e = Tone(2.002);
    return MakeSource("hd.ts", {"-f", "lavfi", "-i", Pictures(1920, 1080, "30000/1001", 4, 60), "-f", "lavfi", "-i",
                                "aevalsrc='" + e + "|" + e + "|" + e + "|0|" + e + "|" + e + "':s=48000:d=4:c=5.1",
                                "-flags", "+ilme+ildct", "-top", "1", "-c:v", "mpeg2video", "-b:v", "8M", "-c:a",
                                "ac3", "-b:a", "384k", "-f", "mpegts"});
  }
};

// sourceRate and sourcePictures give the expected title length after rate conversion, white gives
// the expected white time, and sound picks which sound checks run.
struct TimingCase {
  const char* name;
  bool pal, wide;
  double sourceRate;
  int sourcePictures;
  int white;  // the white picture's index in the source
  enum Sound { kTone, kNone, kUndecodable } sound;
  std::function<std::string(Fidelity&)> make;
};

// Makes gtest print a case by its name in failure messages.
void PrintTo(const TimingCase& c, std::ostream* os) { *os << c.name; }

class Timing : public Fidelity, public testing::WithParamInterface<TimingCase> {};

TEST_P(Timing, WhitePictureToneAndLength) {
  const TimingCase& c = GetParam();
  const std::string source = c.make(*this);
  CDvdData doc;
  doc.SetVideoParam(c.pal ? 1 : 2, c.wide ? 3 : 2);
  doc.SetEncodeParam(6000000, 192000);
  AddTitle(doc, source);
  BuildTitles(doc);
  const double rate = c.pal ? kPal : kNtsc;
  const Measured m = Measure(TitlePath(0), dir);
  ASSERT_FALSE(m.times.empty());
  ASSERT_EQ(m.times.size(), m.luma.size());
  // Source time of the white picture: 50 / 25 = 2.0 s, or 60 / 29.97 = 2.002 s.
  const double expected = c.white / c.sourceRate;
  // Allows one title picture plus 2 ms of rounding.
  EXPECT_NEAR(m.WhiteTime(), expected, 1.0 / rate + 0.002) << "white picture " << m.White();
  // 120 NTSC pictures become 120 * 25 / 29.97 = 100.1, rounded to 100 PAL pictures; the same rate
  // gives the same count; one picture of slack either way.
  EXPECT_NEAR(double(m.times.size()), std::round(c.sourcePictures * rate / c.sourceRate), 1.0);
  const QString name = QString::fromStdString(source.substr(source.rfind('/') + 1));
  printf("%s: white picture at %.3f s (source %.3f s), tone at %.3f s, %d pictures\n", c.name, m.WhiteTime(),
         expected, m.ToneTime(), int(m.times.size()));
  if (c.sound == TimingCase::kTone) {
    // The tone must begin within one title picture of the white picture; tone cases end here.
    EXPECT_NEAR(m.ToneTime(), m.WhiteTime(), 1.0 / rate) << "tone against picture";
    return;
  }
  // Cases without decodable sound must still give a title with a sound stream, but a silent one.
  EXPECT_LT(MaxVolume(TitlePath(0)), -90.0);
  if (c.sound == TimingCase::kNone) return;
  // Sound without a decoder: said and logged.
  bool said = false;
  // Some convert-file text must name the source file and say it cannot be decoded.
  for (const QString& t : receiver->Texts(BUILD_EV_CONVERT_FILE_TEXT))
    said = said || (t.contains(name) && t.contains("cannot be decoded"));
  EXPECT_TRUE(said);
  const std::string log = mvtest::TestLogText();
  // The log must name the file in quotes, followed by " (MPEG".
  EXPECT_NE(log.find(name.toStdString() + "\" (MPEG"), std::string::npos);
}

// Each case ties a source maker to its expected white time, length and sound behaviour; the
// three-second case shifts every timestamp, and the two MP2 cases expect silence plus a message.
const TimingCase kTimingCases[] = {
    {"PicturesOnlyFromZero", true, false, 25, 100, 50, TimingCase::kNone,
     [](Fidelity& f) {
       return f.MakeSource("pictures.vob", {"-f", "lavfi", "-i", Pictures(720, 576, "25", 4, 50), "-an", "-c:v",
                                            "mpeg2video", "-q:v", "4", "-f", "vob"});
     }},
    {"PicturesOnlyFromThreeSeconds", true, false, 25, 100, 50, TimingCase::kNone,
     [](Fidelity& f) {
       return f.MakeSource("late.vob", {"-f", "lavfi", "-i", Pictures(720, 576, "25", 4, 50), "-an", "-c:v",
                                        "mpeg2video", "-q:v", "4", "-output_ts_offset", "3", "-f", "vob"});
     }},
    {"Mpeg1WithMp2", true, false, 25, 100, 50, TimingCase::kUndecodable,
     [](Fidelity& f) {
       return f.MakeSource("system.mpg",
                           {"-f", "lavfi", "-i", Pictures(352, 288, "25", 4, 50), "-f", "lavfi", "-i",
                            "aevalsrc='" + Tone(2.0) + "':s=44100:d=4", "-c:v", "mpeg1video", "-q:v", "4", "-c:a",
                            "mp2", "-f", "mpeg"});
     }},
    {"MplexWithMp2", true, false, 25, 100, 50, TimingCase::kUndecodable, [](Fidelity& f) { return f.Mplexed("mplexmp2", f.Mp2Sound()); }},
    {"MplexWithAc3", true, false, 25, 100, 50, TimingCase::kTone, [](Fidelity& f) { return f.Mplexed("mplexac3", f.Ac3Sound()); }},
    {"Interlaced1080ToPalWide", true, true, kNtsc, 120, 60, TimingCase::kTone, [](Fidelity& f) { return f.InterlacedTs(); }},
    {"Interlaced1080ToNtsc", false, false, kNtsc, 120, 60, TimingCase::kTone, [](Fidelity& f) { return f.InterlacedTs(); }},
    {"Vga44kAc3ToPal", true, false, kNtsc, 120, 60, TimingCase::kTone,
     [](Fidelity& f) {
       return f.MakeSource("vga.vob", {"-f", "lavfi", "-i", Pictures(640, 480, "30000/1001", 4, 60), "-f", "lavfi",
                                       "-i", "aevalsrc='" + Tone(2.002) + "':s=44100:d=4", "-c:v", "mpeg2video",
                                       "-q:v", "4", "-c:a", "ac3", "-ar", "44100", "-f", "vob"});
     }},
};

// Test names come from each case's name field.
INSTANTIATE_TEST_SUITE_P(Titles, Timing, testing::ValuesIn(kTimingCases),
                         [](const testing::TestParamInfo<TimingCase>& i) { return std::string(i.param.name); });

TEST_F(Fidelity, FivePointOneMixesDownWithoutClipping) {
  const std::string source = InterlacedTs();
  CDvdData doc;
  doc.SetVideoParam(1, 3);
  doc.SetEncodeParam(6000000, 192000);
  AddTitle(doc, source);
  BuildTitles(doc);
  const Measured m = Measure(TitlePath(0), dir);
  // Needs more than 3 s of title sound before the level window is taken.
  ASSERT_GT(m.left.size(), 48000u * 3);
  EXPECT_EQ(FullScale(m.left), 0u);
  EXPECT_EQ(FullScale(m.right), 0u);
  // ffmpeg's own stereo decode of the source, over the same stretch of tone.
  const std::string pcm = dir + "/reference.pcm";
  ASSERT_EQ(mvtest::RunProgram({"ffmpeg", "-hide_banner", "-nostats", "-v", "error", "-y", "-i", source, "-map",
                                "0:a:0", "-ac", "2", "-ar", "48000", "-f", "s16le", pcm}),
            0);
  const std::vector<int16_t> both = mvtest::BytesToS16(mvtest::ReadFile(pcm));
  std::vector<int16_t> refLeft;
  for (size_t i = 0; i < both.size(); i += 2) refLeft.push_back(both[i]);
  // Turns ToneTime back into seconds from the title's audio start, the origin of m.left's indices.
  const double tone = m.ToneTime() + m.times.front() - m.audioStart;
  ASSERT_GT(tone, 0);
  // One second of tone starting 0.2 s after onset, so the onset is left out; the reference window
  // starts at 2.2 s because the source tone begins at 2.002 s. The two levels must agree within 3
  // dB.
  const double title = RmsDb(m.left, size_t((tone + 0.2) * 48000), 48000);
  const double reference = RmsDb(refLeft, size_t(2.2 * 48000), 48000);
  printf("downmix peaks: title %d full-scale samples, level %.2f dB; ffmpeg -ac 2 level %.2f dB, peak %d\n",
         int(FullScale(m.left)), title, reference,
         int(*std::max_element(refLeft.begin(), refLeft.end())));
  EXPECT_NEAR(title, reference, 3.0);
}

// PSNR of picture n of one file through one ffmpeg chain against picture n
// of another through another.
double PicturePsnrDb(const std::string& a, const std::string& chainA, const std::string& b, const std::string& chainB,
                     int n) {
  // The comma inside eq() is escaped for the filtergraph, and setpts restarts the timestamps so
  // psnr pairs the two selected pictures.
  const std::string pick = "select=eq(n\\," + std::to_string(n) + "),setpts=PTS-STARTPTS";
  // Chains are placed before the select, so a non-empty chain must end with a comma; an empty
  // chain compares the file as it is.
  const std::string graph = "[0:v]" + chainA + pick + "[a];[1:v]" + chainB + pick + "[b];[a][b]psnr";
  const std::string out = mvtest::RunAndCaptureAll(
      {"ffmpeg", "-hide_banner", "-nostats", "-i", a, "-i", b, "-filter_complex", graph, "-f", "null", "-"});
  const size_t at = out.find("average:");
  // Parses the psnr filter's "average:" (8 characters); 0 when absent, which fails the 30 dB
  // check.
  return at == std::string::npos ? 0 : atof(out.c_str() + at + 8);
}

TEST_F(Fidelity, InterlacedPicturesAreDeinterlacedBeforeScaling) {
  // Each field its own instant: 59.94 pictures woven into 29.97 frames.
  const std::string source =
      MakeSource("fields.ts", {"-f", "lavfi", "-i", "testsrc2=s=1920x1080:r=60000/1001:d=2.6,drawbox=x='mod(t*1500,1700)':y=400:w=200:h=300:c=white:t=fill,"
                               "tinterlace=mode=interleave_top",
                               "-flags", "+ilme+ildct", "-top", "1", "-c:v", "mpeg2video", "-b:v", "25M", "-an",
                               "-f", "mpegts"});
  CDvdData doc;
  doc.SetVideoParam(2, 2);
  doc.SetEncodeParam(8000000, 192000);
  AddTitle(doc, source);
  BuildTitles(doc);
  const std::string reference = "yadif,scale=720:480,";
  // Title picture 60 against source picture 60 deinterlaced by yadif and scaled to the NTSC size.
  const double title = PicturePsnrDb(TitlePath(0), "", source, reference, 60);
  // What scaling without deinterlacing gives, for comparison.
  const double mixed = PicturePsnrDb(source, "scale=720:480,", source, reference, 60);
  printf("interlace: picture 60 of the title %.2f dB against yadif+scale; a field-mixing scale %.2f dB\n", title,
         mixed);
  EXPECT_GE(title, 30.0);
  EXPECT_GT(title, mixed + 1.0);
}

TEST_F(Fidelity, InterlacedPicturesOfTheDiscSizeStayInterlaced) {
  const std::string source =
      MakeSource("pal_fields.vob", {"-f", "lavfi", "-i", "testsrc2=s=720x576:r=50:d=2,tinterlace=mode=interleave_top",
                                    "-flags", "+ilme+ildct", "-top", "1", "-c:v", "mpeg2video", "-b:v", "8M", "-an",
                                    "-f", "vob"});
  CDvdData doc;
  doc.SetVideoParam(1, 2);
  doc.SetEncodeParam(6000000, 192000);
  AddTitle(doc, source);
  BuildTitles(doc);
  // Reads the first 10 frames of the title, printing interlaced_frame and top_field_first for each
  // as "x,y".
  const std::string frames = mvtest::RunAndCapture({"ffprobe", "-v", "error", "-select_streams", "v:0", "-read_intervals",
                                                    "%+#10", "-show_entries", "frame=interlaced_frame,top_field_first",
                                                    "-of", "csv=p=0", TitlePath(0)});
  std::istringstream lines(frames);
  std::string line;
  int count = 0;
  while (std::getline(lines, line)) {
    // Blank lines in the output are not frames.
    if (line.empty()) continue;
    ++count;
    EXPECT_EQ(line.substr(0, 3), "1,1") << count;  // interlaced, top field first
  }
  // At least 5 frames must have been checked, so empty output fails.
  EXPECT_GE(count, 5);
}

TEST_F(Fidelity, VolumeFiftyIsSixDecibelsDown) {
  const std::string source =
      MakeSource("loud.vob", {"-f", "lavfi", "-i", Pictures(720, 576, "25", 3, 10), "-f", "lavfi", "-i",
                              "aevalsrc=0.3*sin(2*PI*1000*t):s=48000:d=3", "-c:v", "mpeg2video", "-q:v", "4", "-c:a",
                              "ac3", "-b:a", "192k", "-f", "vob"});
  CDvdData doc;
  doc.SetVideoParam(1, 2);
  doc.SetEncodeParam(4000000, 192000);
  AddTitle(doc, source, 100);
  // The same source twice, so title 0 has volume 100 and title 1 has volume 50.
  AddTitle(doc, source, 50);
  BuildTitles(doc);
  const double full = MeanVolume(TitlePath(0)), half = MeanVolume(TitlePath(1));
  printf("volume: 100 gives %.2f dB, 50 gives %.2f dB\n", full, half);
  // Half the amplitude is 20 * log10(0.5) = -6.02 dB, within 0.5 dB.
  EXPECT_NEAR(full - half, 6.02, 0.5);
}

}  // namespace
