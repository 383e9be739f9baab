/*
 * Loads slideshow.dylib at run time and binds its six exported functions into one struct. Each
 * fixture has its own loaded copy, which is closed when the fixture ends. SetUp needs the decode
 * plugins and fails the test when any symbol is missing. MakeVob and MakeWav run ffmpeg to write
 * test sources into the fixture's directory.
 */
#pragma once
// slideshow.dylib opened at run time over the decode front of the test, and
// sources made by ffmpeg.
#include <dlfcn.h>

#include <string>
#include <vector>

#include "DecodeTestSupport.h"
#include "Slideshow.h"

namespace slidetest {

struct SlideApi {
  void* lib = nullptr;
  // decltype gives each pointer the exact type declared in Slideshow.h.
  decltype(&::SDVideoCreate) VideoCreate = nullptr;
  decltype(&::SDAudioCreate) AudioCreate = nullptr;
  decltype(&::SDVideoDestroy) VideoDestroy = nullptr;
  decltype(&::SDAudioDestroy) AudioDestroy = nullptr;
  decltype(&::SDAddVideoSource) AddVideo = nullptr;
  decltype(&::SDAddAudioSource) AddAudio = nullptr;
  SlideApi() {
    lib = dlopen((mvtest::AppDir() + "/slideshow.dylib").c_str(), RTLD_NOW | RTLD_LOCAL);
    // If the library does not load, every pointer stays null, so ok() is false.
    if (!lib) return;
    Bind(VideoCreate, "SDVideoCreate");
    Bind(AudioCreate, "SDAudioCreate");
    Bind(VideoDestroy, "SDVideoDestroy");
    Bind(AudioDestroy, "SDAudioDestroy");
    Bind(AddVideo, "SDAddVideoSource");
    Bind(AddAudio, "SDAddAudioSource");
  }
  ~SlideApi() {
    if (lib) dlclose(lib);
  }
  bool ok() const { return VideoCreate && AudioCreate && VideoDestroy && AudioDestroy && AddVideo && AddAudio; }
  template <typename F>
  void Bind(F& f, const char* name) {
    // dlsym returns null for a missing name, which also makes ok() false.
    f = reinterpret_cast<F>(dlsym(lib, name));
  }
};

class SlideFixture : public mvtest::FrontFixture {
 protected:
  void SetUp() override {
    FrontFixture::SetUp();
    if (HasFatalFailure()) return;
    MV_NEED_PLUGINS("Spliters/dmpProgramStream", "Spliters/dmpRiffAudio", "Decoders/avpVideoMpeg",
                    "Decoders/avpAudioPcm");
    ASSERT_TRUE(sd.ok()) << "slideshow.dylib did not load";
  }
  // An MPEG-2 VOB of the lavfi picture source.
  std::string MakeVob(const std::string& name, const std::string& source) {
    const std::string path = dir + "/" + name;
    EXPECT_EQ(mvtest::Ffmpeg({"-f", "lavfi", "-i", source, "-c:v", "mpeg2video", "-q:v", "2", "-f", "vob", path}),
              0);
    return path;
  }
  // A 16-bit WAV of the lavfi sound source.
  std::string MakeWav(const std::string& name, const std::string& source, const std::vector<std::string>& extra = {}) {
    const std::string path = dir + "/" + name;
    std::vector<std::string> args = {"-f", "lavfi", "-i", source};
    args.insert(args.end(), extra.begin(), extra.end());
    // Output is forced to 16-bit little-endian PCM; the extra arguments, such as -ac 1, go between
    // the source and the codec.
    args.insert(args.end(), {"-c:a", "pcm_s16le", path});
    EXPECT_EQ(mvtest::Ffmpeg(args), 0);
    return path;
  }
  SlideApi sd;
};

}  // namespace slidetest
