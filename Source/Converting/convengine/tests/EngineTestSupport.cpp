/*
 * Helpers that drive one conversion and check what it wrote. Run opens the decode front's video
 * and audio decoders, wraps each in an effect processor, and hands both to the engine. It then
 * sets the output file, the encode settings and an optional split, starts the engine with
 * OnProgress, and polls until it ends. OnProgress logs every engine callback in an Observer under
 * its mutex, and Run reads the result and the closing report from that log afterwards. Facts and
 * ExpectDvdTitle then inspect the output with ffprobe, the encode helpers and dvdauthor.
 */
#include "EngineTestSupport.h"

#include <cstdlib>

#include "ProbeFields.h"

namespace convtest {

// `user` must be the Observer passed to MCStart. The answer is 1 unless `control` supplies another
// one for a report below 10000.
uint32_t OnProgress(void* user, uint32_t code, uint32_t value, uintptr_t info) {
  auto* o = static_cast<Observer*>(user);
  uint32_t answer = 1;
  // Both progress and finish calls may carry an MC_PROGRESS_INFO. It is copied only when `info` is
  // non-zero.
  if ((code == MC_CODE_PROGRESS || code == MC_CODE_FINISHED) && info) {
    std::lock_guard<std::mutex> lock(o->mutex);
    o->last = *reinterpret_cast<const MC_PROGRESS_INFO*>(info);
  }
  // The closing (0, 10000) report does not count in `reports` and never reaches `control`, so a
  // test's control sees only reports from running work.
  if (code == MC_CODE_PROGRESS && value < 10000) {
    ++o->reports;
    if (o->control) answer = o->control(value);
  }
  // This second lock is safe because the first lock_guard ended with its block. Every call is
  // logged, whatever its code.
  std::lock_guard<std::mutex> lock(o->mutex);
  o->calls.push_back(Call{code, value, info != 0});
  return answer;
}

// An empty `audio` adds no second input. For example, Lavfi("x", "") gives {"-f", "lavfi", "-i",
// "x"}.
std::vector<std::string> Lavfi(const std::string& video, const std::string& audio) {
  std::vector<std::string> out = {"-f", "lavfi", "-i", video};
  if (!audio.empty()) out.insert(out.end(), {"-f", "lavfi", "-i", audio});
  return out;
}

// `a` is taken by value, so the caller's vector is untouched and the joined copy is returned.
std::vector<std::string> Plus(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

const std::vector<std::string> kVobArgs = {"-c:v", "mpeg2video", "-b:v", "2M", "-c:a", "ac3", "-b:a", "192k",
                                           "-f", "vob"};

// Empty `c.audio` takes the sound from the picture file. Otherwise a separate <name>.wav is made
// from those arguments. The output is always <dir>/title.mpg.
void EngineFixture::ConvertToTitle(const SourceCase& c) {
  Job job;
  job.video = MakeSource(std::string(c.name) + ".vob", c.video);
  job.audio = c.audio.empty() ? job.video : MakeSource(std::string(c.name) + ".wav", c.audio);
  job.output = dir + "/title.mpg";
  job.param = enctest::DvdParam(c.pal, c.wide);
  const JobResult r = Run(job);
  // If the start fails, nothing after it is worth checking, so this assertion stops the test.
  ASSERT_EQ(r.start, 0);
  EXPECT_EQ(r.result, 0);
  EXPECT_TRUE(r.sawFull);
  EXPECT_TRUE(r.finalHasInfo);
  ExpectDvdTitle(job.output, c.pal, c.wide, 10.0);
}

void EngineFixture::SetUp() {
  FrontFixture::SetUp();
  // Skips the plug-in check and the host when the base fixture already failed fatally.
  if (HasFatalFailure()) return;
  MV_NEED_PLUGINS("Spliters/dmpProgramStream", "Spliters/dmpRiffAudio", "Decoders/avpVideoMpeg",
                  "Decoders/avpAudioAc3", "Decoders/avpAudioPcm");
  // The host is made only after the plug-in check, and it must report ok() as 1.
  host.reset(new enctest::Host());
  ASSERT_EQ(host->ok(), 1);
}

// Frees the host before the base fixture's teardown, the reverse of SetUp.
void EngineFixture::TearDown() {
  host.reset();
  FrontFixture::TearDown();
}

// The output path is appended as ffmpeg's last argument. A failed ffmpeg run only adds a failure,
// and the path is still returned.
std::string EngineFixture::MakeSource(const std::string& name, const std::vector<std::string>& args) {
  const std::string path = dir + "/" + name;
  std::vector<std::string> all = args;
  all.push_back(path);
  EXPECT_EQ(mvtest::Ffmpeg(all), 0) << name;
  return path;
}

// The file name depends on the aspect, so 4:3 and 16:9 sources can both exist in `dir`.
std::string EngineFixture::PalVob(bool wide) {
  return MakeSource(wide ? "pal169.vob" : "pal.vob",
                    {"-f", "lavfi", "-i", "testsrc2=s=720x576:r=25:d=10", "-f", "lavfi", "-i",
                     "sine=f=440:r=48000:d=10", "-target", "pal-dvd", "-b:v", "2M", "-aspect", wide ? "16:9" : "4:3"});
}

// Picture and sound are read from the same VOB.
Job EngineFixture::PalJob(const std::string& name) {
  Job job;
  job.video = job.audio = PalVob();
  job.output = dir + "/" + name;
  job.param = enctest::DvdParam(true, false);
  return job;
}

// Without an `observer`, a local one collects the calls and is dropped on return.
JobResult EngineFixture::Run(Job job, Observer* observer) {
  JobResult out;
  Observer own;
  Observer* o = observer ? observer : &own;
  const std::wstring wv = mvtest::WidePath(job.video), wa = mvtest::WidePath(job.audio);
  // An empty path gives no decoder. The checks below require a decoder exactly when a path was
  // given.
  VideoDecoder* vd = job.video.empty() ? nullptr : front.VDInit(wv.c_str(), nullptr, nullptr, 0);
  AudioDecoder* ad = job.audio.empty() ? nullptr : front.ADInit(wa.c_str(), nullptr, nullptr, 0);
  EXPECT_EQ(vd != nullptr, !job.video.empty());
  EXPECT_EQ(ad != nullptr, !job.audio.empty());
  VideoDecoder* vp = vd ? PCVideoInit(vd, nullptr, -1.0, false) : nullptr;
  AudioDecoder* ap = ad ? PCAudioInit(ad, 0, 0, 0, 0) : nullptr;
  HMCCONVERT h = MCCreate(vp, ap);
  EXPECT_NE(h, nullptr);
  if (h) {
    const std::wstring wo = mvtest::WidePath(job.output);
    MCSetOutputFile(h, wo.c_str());
    MCSetEncodeParam(h, &job.param);
    // A `splitMs` of 0 leaves splitting unset.
    if (job.splitMs) MCSetSplitParam(h, 1, job.splitMs);
    // Only a start result of 0 leads into the wait loop.
    out.start = MCStart(h, job.begin, job.length, job.window, &OnProgress, o);
    if (out.start == 0) {
      if (job.whileRunning) job.whileRunning(h);
      // Polls in 10 ms steps for as long as MCWait returns 258, calling `onWait` at each step.
      while (MCWait(h, 10) == 258) {
        if (job.onWait) job.onWait();
      }
      if (job.onWait) job.onWait();
    }
    // Target names are collected even when the start failed.
    out.targets = MCGetTargetCount(h);
    for (int i = 0; i < out.targets; ++i) {
      wchar_t name[512];
      if (MCGetTargetFileName(h, name, i)) {
        std::string narrow;
        // Each wide character is cast to char, so only names whose characters fit in one byte come
        // back unchanged.
        for (const wchar_t* p = name; *p; ++p) narrow += char(*p);
        out.parts.push_back(narrow);
      }
    }
    // The engine is destroyed before the processors and decoders it was given. Those are then
    // released in reverse order of creation.
    MCDestroy(h);
  }
  PCAudioRelease(ap);
  PCVideoRelease(vp);
  front.ADRelease(ad);
  front.VDRelease(vd);
  out.calls = o->Calls();
  // The loop scans every call, so if more than one finish call was logged, the last one decides
  // the result.
  for (size_t i = 0; i < out.calls.size(); ++i) {
    const Call& c = out.calls[i];
    if (c.code != MC_CODE_FINISHED) continue;
    out.result = int(c.value);
    out.finalHasInfo = c.info;
    // The closing (0, 10000) comes right before the result.
    out.sawFull = i > 0 && out.calls[i - 1].code == MC_CODE_PROGRESS && out.calls[i - 1].value == 10000;
  }
  return out;
}

// `count` adds -count_frames so that nb_read_frames gets a value. A key ffprobe does not print
// reads as an empty string, and so as 0.
StreamFacts Facts(const std::string& path, const std::string& stream, bool count) {
  std::vector<std::string> argv = {"ffprobe", "-v", "error"};
  if (count) argv.push_back("-count_frames");
  const std::vector<std::string> rest = {"-select_streams", stream, "-show_entries",
                                         "stream=codec_name,width,height,r_frame_rate,display_aspect_ratio,"
                                         "sample_rate,channels,start_time,duration,nb_read_frames",
                                         "-of", "default=nw=1", path};
  argv.insert(argv.end(), rest.begin(), rest.end());
  auto m = mvtest::KeyValueLines(mvtest::RunAndCapture(argv));
  StreamFacts f;
  f.codec = m["codec_name"];
  f.width = std::atoi(m["width"].c_str());
  f.height = std::atoi(m["height"].c_str());
  f.rate = m["r_frame_rate"];
  f.aspect = m["display_aspect_ratio"];
  f.sampleRate = std::atoi(m["sample_rate"].c_str());
  f.channels = std::atoi(m["channels"].c_str());
  f.start = std::atof(m["start_time"].c_str());
  f.duration = std::atof(m["duration"].c_str());
  f.frames = std::atoi(m["nb_read_frames"].c_str());
  return f;
}

void ExpectDvdTitle(const std::string& path, bool pal, bool wide, double seconds) {
  // One frame lasts 0.04 s for PAL and 1001/30000 ≈ 0.0334 s for NTSC.
  const double frame = pal ? 1 / 25.0 : 1001 / 30000.0;
  const StreamFacts v = Facts(path, "v:0", true);
  EXPECT_EQ(v.codec, "mpeg2video");
  EXPECT_EQ(v.width, 720);
  EXPECT_EQ(v.height, pal ? 576 : 480);
  EXPECT_EQ(v.rate, pal ? "25/1" : "30000/1001");
  EXPECT_EQ(v.aspect, wide ? "16:9" : "4:3");
  // The frame count times the frame length must be within one frame of `seconds`. For 10 s of PAL,
  // any count from 249 to 251 passes.
  EXPECT_NEAR(v.frames * frame, seconds, frame + 1e-6);
  const StreamFacts a = Facts(path, "a:0");
  EXPECT_EQ(a.codec, "ac3");
  EXPECT_EQ(a.sampleRate, 48000);
  // The sound may differ from `seconds` by one frame plus 32 ms, the length of one AC-3 frame of
  // 1536 samples at 48 kHz.
  EXPECT_NEAR(a.duration, seconds, frame + 0.032);
  EXPECT_NEAR(a.start, v.start, frame + 1e-6);
  EXPECT_EQ(enctest::FirstPackMuxRate(path), 25200);
  std::string messages;
  // dvdauthor must accept the title and print no WARN line. Its messages are shown on failure.
  EXPECT_EQ(enctest::AuthorDvd(path, pal, wide, &messages), 0) << messages;
  EXPECT_EQ(messages.find("WARN"), std::string::npos) << messages;
}

}  // namespace convtest
