// Project documents built into DVD titles on the builder thread: the codes
// of message 2306, the titles by ffprobe, failures, abort and the folder.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QWidget>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <random>

#include "AudioSimulation.h"
#include "BuildTestSupport.h"
#include "DecoderHub/MediaFrame.h"
#include "DvdBuilder.h"
#include "EngineTestSupport.h"
#include "EventApplication.h"
#include "GuiTestSupport.h"
#include "ProbeFields.h"
#include "StatusString.h"

using namespace convtest;

namespace {

using buildtest::Event;
using buildtest::Receiver;

// One title of the document: the source path, the length written to the descriptor's
// ConvInfo.dDuration, and trim points in seconds, where 0 and 0 leave the source untrimmed.
struct TitleSpec {
  std::string file;
  double duration;
  double trimBegin = 0, trimEnd = 0;
};

// Adds to the build fixture the ffmpeg-made sources, a document builder and the path where the
// build writes each converted title.
class Builder : public buildtest::BuildFixture {
 protected:
  // A 4 s, 640x480 test pattern at 25 frames/s with a 440 Hz tone, as MPEG-2 video and AC-3 audio
  // in a VOB, so the builder must rescale it to DVD size.
  std::string PalVob() {
    return MakeSource("pal.vob", Plus(Lavfi("testsrc2=s=640x480:r=25:d=4", "sine=f=440:r=44100:d=4"),
                                      {"-c:v", "mpeg2video", "-q:v", "4", "-c:a", "ac3", "-b:a", "192k", "-f", "vob"}));
  }
  // A 3 s, 720x480 source at the NTSC rate with no audio stream (-an), which makes the builder
  // supply a silent track.
  std::string MuteMpg() {
    return MakeSource("mute.mpg", Plus(Lavfi("testsrc2=s=720x480:r=30000/1001:d=3", ""),
                                       {"-an", "-c:v", "mpeg2video", "-q:v", "4", "-f", "mpeg"}));
  }

  // Norm 1 gives PAL (576 lines, 25/1) and 2 gives NTSC, aspect 3 gives 16:9 and 2 gives 4:3, as
  // DvdEncParam checks; every title shares 4 Mbit/s video and 192 kbit/s audio.
  void MakeDoc(CDvdData& doc, bool pal, bool wide, const std::vector<TitleSpec>& titles) {
    doc.SetVideoParam(pal ? 1 : 2, wide ? 3 : 2);
    doc.SetEncodeParam(4000000, 192000);
    for (const TitleSpec& t : titles) {
      TitleDescriptor d;
      d.ConvInfo.dDuration = t.duration;
      d.EditInfo.dTrimBegin = t.trimBegin;
      d.EditInfo.dTrimEnd = t.trimEnd;
      const std::wstring w = mvtest::WidePath(t.file);
      doc.AddTitle(w.c_str(), &d);
    }
  }

  // Runs the build with the receiver as its window until code 27 arrived.
  int Build(CDvdData& doc, CDvdBuilder& b, std::function<void()> onEvent = nullptr) {
    // Uses the fixture's receiver and build folder and allows a single wait of about 20 s.
    return buildtest::RunBuild(doc, b, *receiver, temp, onEvent);
  }

  // Title i is written under the build folder's mpgs subfolder, e.g. 0 gives
  // <temp>/mpgs/dvd_title0.mpg.
  std::string TitlePath(int i) const {
    return temp.toStdString() + "/mpgs/dvd_title" + std::to_string(i) + ".mpg";
  }
};

// After the title codes: the menu step answers 0, and a document without
// title sets is refused before the author program runs.
const std::vector<unsigned> kMenuAndAuthor = {9, 13, 14, 17, 18, 21, 20, 27};

// Checks one converted title against DVD rules: 720 wide, height and rate by norm, the chosen
// aspect, and a frame count within one of seconds times rate, e.g. 3.003 s × 30000/1001 = 90 NTSC
// frames.
void ExpectTitle(const std::string& path, bool pal, bool wide, double seconds) {
  const StreamFacts v = Facts(path, "v:0", true);
  EXPECT_EQ(v.codec, "mpeg2video");
  EXPECT_EQ(v.width, 720);
  EXPECT_EQ(v.height, pal ? 576 : 480);
  EXPECT_EQ(v.rate, pal ? "25/1" : "30000/1001");
  EXPECT_EQ(v.aspect, wide ? "16:9" : "4:3");
  const double rate = pal ? 25.0 : 30000.0 / 1001.0;
  EXPECT_NEAR(v.frames, seconds * rate, 1.0) << path;
  const StreamFacts a = Facts(path, "a:0");
  EXPECT_EQ(a.codec, "ac3");
  EXPECT_EQ(a.sampleRate, 48000);
  EXPECT_EQ(a.channels, 2);
  const auto fmt = mvtest::KeyValueLines(
      mvtest::RunAndCapture({"ffprobe", "-v", "error", "-show_entries", "format=format_name", "-of", "default=nw=1",
                             path}));
  // A missing format_name compares as empty, so the check fails rather than at() throwing.
  EXPECT_EQ(fmt.count("format_name") ? fmt.at("format_name") : "", "mpeg");
}

// Two NTSC 4:3 titles, one rescaled from PAL and one without audio, checked through the full
// sequence of message codes.
TEST_F(Builder, NtscTitlesWithCodes) {
  const std::string vob = PalVob(), mute = MuteMpg();
  CDvdData doc;
  // ffmpeg makes 90 pictures: 3.003 s, as the media information tells it.
  MakeDoc(doc, false, false, {{vob, 4.0}, {mute, 3.003}});
  CDvdBuilder b;
  ASSERT_EQ(Build(doc, b), -1);  // no title set to author
  const std::vector<Event>& ev = receiver->events;
  ASSERT_GE(ev.size(), 6u);
  EXPECT_EQ(ev[0].code, 1u);
  EXPECT_EQ(ev[1].code, 7u);
  EXPECT_EQ(ev[2].code, 11u);
  EXPECT_EQ(ev[2].text, "Converting file: pal.vob (1/2)...");
  size_t i = 3;
  uintptr_t last = 0;
  int titleIndex = 0;
  // Consumes the run of progress (8) and title-start (11) messages; i stops at the first other
  // code.
  for (; i < ev.size() && (ev[i].code == 8 || ev[i].code == 11); ++i) {
    if (ev[i].code == 11) {
      EXPECT_EQ(ev[i].text, "Converting file: mute.mpg (2/2)...");
      ++titleIndex;
      continue;
    }
    // Progress never goes back, even across titles.
    EXPECT_GE(ev[i].value, last);
    last = ev[i].value;
    // With two titles each fills half of 0..10000: the first 0..5000, the second 5000..10000; the
    // final 10000 is exempt.
    if (ev[i].value != 10000) {
      EXPECT_GE(ev[i].value, uintptr_t(5000 * titleIndex));
      EXPECT_LE(ev[i].value, uintptr_t(5000 * (titleIndex + 1)));
    }
  }
  EXPECT_EQ(titleIndex, 1);
  // The conversion run must end on progress 10000.
  EXPECT_EQ(ev[i - 1].code, 8u);
  EXPECT_EQ(ev[i - 1].value, 10000u);
  std::vector<unsigned> rest;
  for (size_t k = i; k < ev.size(); ++k) rest.push_back(ev[k].code);
  EXPECT_EQ(rest, kMenuAndAuthor);
  // Code 27 carries the build result, here -1, as an unsigned value.
  EXPECT_EQ(ev.back().value, uintptr_t(intptr_t(-1)));
  ExpectTitle(TitlePath(0), false, false, 4.0);
  ExpectTitle(TitlePath(1), false, false, 3.003);
  EXPECT_EQ(doc.GetTitle(0)->strOutFile, mvtest::WidePath(TitlePath(0)));
  // The silent track of the audio-less source.
  const std::string volume = mvtest::RunAndCaptureAll(
      {"ffmpeg", "-hide_banner", "-nostats", "-i", TitlePath(1), "-map", "0:a:0", "-af", "volumedetect", "-f", "null",
       "-"});
  // The audio-less source gets an all-zero track, which volumedetect reports at -91 dB.
  EXPECT_NE(volume.find("max_volume: -91"), std::string::npos) << volume;
  const StreamFacts a = Facts(TitlePath(1), "a:0");
  // The silent track lasts about as long as the 3 s video.
  EXPECT_NEAR(a.duration, 3.0, 0.1);
}

// Four PAL 16:9 titles from one 4 s source, each with its own trim.
TEST_F(Builder, PalWideTrimTable) {
  const std::string vob = PalVob();
  CDvdData doc;
  struct Trim {
    double begin, end, seconds;
  };
  // Expected lengths: untrimmed is 4 s, 1 to 3 gives 2 s, an end only 0.0005 s past the begin
  // counts as none (1 to 4, 3 s), and an end past the source is held to it (3.5 to 9 gives 0.5 s).
  const std::vector<Trim> trims = {{0, 0, 4.0}, {1, 3, 2.0}, {1, 1.0005, 3.0}, {3.5, 9, 0.5}};
  std::vector<TitleSpec> titles;
  for (const Trim& t : trims) titles.push_back({vob, 4.0, t.begin, t.end});
  MakeDoc(doc, true, true, titles);
  // The first title carries a picture watermark sized 0 with no reference
  // size: the picture's and the source's sizes stand in.
  VideoProcessInfo& mark = doc.GetTitle(0)->EditInfo;
  mark.bWatermark = true;
  mark.bImageWatermark = true;
  mark.imgWatermark = QImage(64, 32, QImage::Format_ARGB32);
  mark.imgWatermark.fill(QColor(255, 0, 0, 128));
  mark.nHorPos = 20;
  mark.nVerPos = 30;
  mark.nImgWidth = mark.nImgHeight = 0;
  mark.nOpacity = 80;
  CDvdBuilder b;
  Build(doc, b);
  // The build writes the picture's own 64x32 size back into the zero-sized watermark.
  EXPECT_EQ(doc.GetTitle(0)->EditInfo.nImgWidth, 64);
  EXPECT_EQ(doc.GetTitle(0)->EditInfo.nImgHeight, 32);
  for (size_t i = 0; i < trims.size(); ++i) {
    SCOPED_TRACE(i);
    ExpectTitle(TitlePath(int(i)), true, true, trims[i].seconds);
  }
}

struct FailCase {
  const char* name;
  // Kinds 0 to 2 make conversion fail; kinds 3 and 4 make the build folder unusable.
  int kind;  // 0 WAV, 1 random bytes, 2 missing, 3 folder a link, 4 folder 0755
};

void PrintTo(const FailCase& c, std::ostream* os) { *os << c.name; }

class Failures : public Builder, public testing::WithParamInterface<FailCase> {};

// Every failure must give a nonzero result and no title reported as fully converted.
TEST_P(Failures, EndTheBuild) {
  const FailCase& c = GetParam();
  std::string source;
  if (c.kind == 0) {
    source = MakeSource("sound.wav", Plus(Lavfi("sine=f=440:r=48000:d=2", ""), {}));
  } else if (c.kind == 1) {
    source = dir + "/bad.mpg";
    std::ofstream out(source, std::ios::binary);
    // Seed 7 yields the same random bytes on every run.
    std::mt19937 rng(7);
    for (int i = 0; i < 4096; ++i) out.put(char(rng()));
  } else if (c.kind == 2) {
    // This file is never created.
    source = dir + "/missing.mpg";
  } else {
    // The folder cases use a valid source, so only the folder can cause the failure.
    source = MuteMpg();
  }
  // Kind 3 hands the builder a symbolic link to the build folder; kind 4 widens the folder's mode
  // from its 0700 to 0755.
  if (c.kind == 3) {
    const QString link = QString::fromStdString(parent) + "/link";
    ASSERT_TRUE(QFile::link(temp, link));
    temp = link;
  } else if (c.kind == 4) {
    ASSERT_EQ(chmod(temp.toUtf8().constData(), 0755), 0);
  }
  CDvdData doc;
  MakeDoc(doc, false, false, {{source, 3.0}});
  CDvdBuilder b;
  EXPECT_NE(Build(doc, b), 0);
  // A refused folder ends the build right after code 1 with 27; a failed conversion ends with 10,
  // 9, 27.
  if (c.kind >= 3) {
    EXPECT_EQ(receiver->Codes(), (std::vector<unsigned>{1, 27}));
  } else {
    const std::vector<unsigned> codes = receiver->Codes();
    ASSERT_GE(codes.size(), 5u);
    EXPECT_EQ(std::vector<unsigned>(codes.end() - 3, codes.end()), (std::vector<unsigned>{10, 9, 27}));
    // Code 10's text names only the last path component, e.g. Failed to Convert File:"bad.mpg".
    EXPECT_EQ(receiver->events[codes.size() - 3].text,
              QString("Failed to Convert File:\"%1\".").arg(QString::fromStdString(source).section('/', -1)));
  }
  EXPECT_EQ(receiver->events.back().value, uintptr_t(intptr_t(-1)));
  for (const Event& e : receiver->events) EXPECT_FALSE(e.code == 8 && e.value == 10000) << "claimed converted";
  // A refused folder leaves no title file behind.
  if (c.kind >= 3) {
    EXPECT_FALSE(QFile::exists(QString::fromStdString(TitlePath(0))));
  }
}

// Each test is named after its case's name field.
INSTANTIATE_TEST_SUITE_P(Builder, Failures,
                         testing::Values(FailCase{"Wav", 0}, FailCase{"RandomBytes", 1}, FailCase{"Missing", 2},
                                         FailCase{"FolderLink", 3}, FailCase{"Folder0755", 4}),
                         [](const testing::TestParamInfo<FailCase>& i) { return std::string(i.param.name); });

// A 20 s source keeps conversion running when the first progress arrives, and the abort sent then
// must give result 0.
TEST_F(Builder, AbortAfterFirstProgress) {
  const std::string longer = MakeSource(
      "long.mpg", Plus(Lavfi("testsrc2=s=720x480:r=30000/1001:d=20", ""), {"-c:v", "mpeg2video", "-q:v", "8", "-f",
                                                                          "mpeg"}));
  CDvdData doc;
  MakeDoc(doc, false, false, {{longer, 20.0}});
  CDvdBuilder b;
  bool asked = false;
  EXPECT_EQ(Build(doc, b, [&] {
              // events is never empty here, because onEvent runs only after the event count
              // changed from 0.
              if (!asked && receiver->events.back().code == 8) {
                asked = true;
                b.Abort();
              }
            }),
            0);
  EXPECT_TRUE(asked);
  // After the abort no code 9 and no code from 12 to 21 may appear.
  for (unsigned code : receiver->Codes()) {
    EXPECT_NE(code, 9u);
    EXPECT_FALSE(code >= 12 && code <= 21) << code;
  }
  EXPECT_EQ(receiver->events.back().code, 27u);
  EXPECT_EQ(receiver->events.back().value, 0u);
}

// Starts a build with no window and destroys the builder while it runs; the test asks only that
// this returns without failure.
TEST_F(Builder, DestroyWhileRunning) {
  const std::string vob = PalVob();
  CDvdData doc;
  MakeDoc(doc, false, false, {{vob, 4.0}});
  auto b = std::make_unique<CDvdBuilder>();
  b->SetTempDir(temp.toStdWString().c_str());
  b->SetData(&doc);
  ASSERT_EQ(b->StartBuild(nullptr), 1);
  b.reset();
}

// A document without titles is refused by StartBuild, which returns 0 and leaves the result at -1.
TEST(BuilderPlain, NoTitlesStartsNothing) {
  CDvdData doc;
  CDvdBuilder b;
  b.SetData(&doc);
  EXPECT_EQ(b.StartBuild(nullptr), 0);
  EXPECT_EQ(b.GetResult(), -1);
}

// Each call makes a new folder named <base>/Quenbrik_dvd_tmp.<suffix>, which lstat shows as a real
// folder with mode 0700; an empty base also works, and a plain file as base gives an empty string.
TEST(BuilderPlain, MakeBuildFolder) {
  const QString base = QString::fromLocal8Bit(getenv("TMPDIR"));
  const QString a = CDvdBuilder::MakeBuildFolder(base), b = CDvdBuilder::MakeBuildFolder(QString());
  ASSERT_FALSE(a.isEmpty());
  ASSERT_FALSE(b.isEmpty());
  EXPECT_NE(a, b);
  EXPECT_TRUE(a.startsWith(base + "/Quenbrik_dvd_tmp."));
  struct stat st {};
  ASSERT_EQ(lstat(a.toUtf8().constData(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  const QString file = base + "/plain.txt";
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.close();
  EXPECT_TRUE(CDvdBuilder::MakeBuildFolder(file).isEmpty());
}

struct EncCase {
  int norm, aspect, video;
  int height, ax, ay, rate;
  double fps;
};

TEST(BuilderPlain, DvdEncParam) {
  // Norm 1 gives 576 lines at 25/s; a requested 6 Mbit/s is kept, while higher requests are held
  // at 9 Mbit/s.
  const std::vector<EncCase> cases = {{2, 2, 6000000, 480, 4, 3, 6000000, 30000.0 / 1001.0},
                                      {1, 3, 10263049, 576, 16, 9, 9000000, 25.0},
                                      {2, 3, 10353765, 480, 16, 9, 9000000, 30000.0 / 1001.0}};
  for (const EncCase& c : cases) {
    CDvdData doc;
    doc.SetVideoParam(c.norm, c.aspect);
    doc.SetEncodeParam(c.video, 192000);
    EncodeParam p;
    CDvdBuilder::GetDvdEncParam(p);
    EXPECT_EQ(p.video.nWidth, 720);
    EXPECT_EQ(p.video.nHeight, c.height);
    EXPECT_EQ(p.video.nAspectX, c.ax);
    EXPECT_EQ(p.video.nAspectY, c.ay);
    EXPECT_EQ(p.video.nBitrate, c.rate);
    EXPECT_DOUBLE_EQ(p.video.dFrameRate, c.fps);
    EXPECT_EQ(p.audio.nSampleRate, 48000);
    EXPECT_EQ(p.audio.nChannels, 2);
    EXPECT_EQ(p.audio.nBitrate, 192000);
    EXPECT_EQ(p.video.nInterpolation, 2);
  }
}

struct PlaceCase {
  const char* name;
  tagRECT crop;
  bool image;
  int refW, refH;
  tagFRECT expect;
};

// Expected rectangles are fractions of the visible frame: an image uses nImgWidth × nImgHeight
// (100 x 50), e.g. right (20+100)/720, while text uses the picture's 200 x 100, e.g. right
// 220/720. A crop shifts and shrinks the frame: left 10 gives (20-10)/700, top 6 gives 24/570.
// Reference 0 x 0 falls back to 720 x 576, and a crop of zero height is ignored.
TEST(BuilderPlain, WatermarkPlaces) {
  // A 100 x 50 picture at (20, 30) of a 720 x 576 source.
  const std::vector<PlaceCase> cases = {
      {"NoCrop", {0, 0, 0, 0}, true, 720, 576, {20 / 720.f, 30 / 576.f, 120 / 720.f, 80 / 576.f}},
      {"Crop", {10, 0, 710, 576}, true, 720, 576, {10 / 700.f, 30 / 576.f, 110 / 700.f, 80 / 576.f}},
      {"TextNoCrop", {0, 0, 0, 0}, false, 720, 576, {20 / 720.f, 30 / 576.f, 220 / 720.f, 130 / 576.f}},
      {"TextCrop", {10, 6, 710, 576}, false, 720, 576, {10 / 700.f, 24 / 570.f, 210 / 700.f, 124 / 570.f}},
      {"RefZero", {0, 0, 0, 0}, true, 0, 0, {20 / 720.f, 30 / 576.f, 120 / 720.f, 80 / 576.f}},
      {"FlatCrop", {10, 0, 710, 0}, true, 720, 576, {20 / 720.f, 30 / 576.f, 120 / 720.f, 80 / 576.f}},
  };
  for (const PlaceCase& c : cases) {
    SCOPED_TRACE(c.name);
    VideoProcessInfo e;
    e.rtCrop = c.crop;
    e.bImageWatermark = c.image;
    e.nHorPos = 20;
    e.nVerPos = 30;
    e.nImgWidth = 100;
    e.nImgHeight = 50;
    // the picture itself is 200 x 100
    const tagFRECT p = WatermarkPlace(e, c.refW, c.refH, 720, 576, 200, 100);
    EXPECT_NEAR(p.left, c.expect.left, 1e-6);
    EXPECT_NEAR(p.top, c.expect.top, 1e-6);
    EXPECT_NEAR(p.right, c.expect.right, 1e-6);
    EXPECT_NEAR(p.bottom, c.expect.bottom, 1e-6);
  }
}

// A silent source of 1 s at 48000 Hz, 2 channels, 16 bits: 192000 bytes/s, with zero-filled frames
// of 4096 bytes. Each frame adds 4096/192000 s = 213333 units of 100 ns, and frames continue until
// the stamp passes 10000000 (1 s). At most 100 frames are allowed, so an endless stream fails the
// test. Opening a file path returns 0.
TEST(BuilderPlain, SilentSource) {
  AudioSimulation s;
  EXPECT_EQ(s.GetNextFrame(), nullptr);
  EXPECT_EQ(s.Open(L"x.wav", nullptr, nullptr), 0);
  ASSERT_EQ(s.Open(1.0, 48000, 2, 16), 1);
  ASSERT_NE(s.GetStreamInfo(), nullptr);
  EXPECT_EQ(s.GetStreamInfo()->nType, 3);
  EXPECT_EQ(s.GetStreamInfo()->audioInfo.nBytesPerSecond, 192000);
  std::vector<int64_t> stamps;
  while (MEDIA_FRAME* f = s.GetNextFrame()) {
    ASSERT_EQ(f->audio.nDataSize, 4096);
    for (int i = 0; i < 4096; ++i) ASSERT_EQ(f->audio.pData[i], 0);
    stamps.push_back(f->llTimeStamp);
    ASSERT_LT(stamps.size(), 100u);
  }
  ASSERT_FALSE(stamps.empty());
  EXPECT_EQ(stamps[0], 213333);
  EXPECT_EQ(stamps[1], 426666);
  EXPECT_GT(stamps.back(), 10000000);
  EXPECT_LE(stamps[stamps.size() - 2], 10000000);
  EXPECT_DOUBLE_EQ(s.Seek(0.5), 0.5);
  EXPECT_DOUBLE_EQ(s.GetOffset(), 0.5);
}

}  // namespace
