#pragma once
// A movie-build player over decoders of the decode front, with a recording
// view, for the tests on ffmpeg's fixtures.
#include <memory>

#include "DecodeTestSupport.h"
#include "PlayerTestSupport.h"

namespace playertest {

class FilePlayer : public mvtest::FrontFixture {
 protected:
  void SetUp() override {
    FrontFixture::SetUp();
    if (HasFatalFailure()) return;
    Need({"Spliters/dmpProgramStream", "Decoders/avpVideoMpeg", "Decoders/avpAudioAc3"});
  }
  void TearDown() override {
    player.reset();
    if (video) front.VDRelease(video);
    if (audio) front.ADRelease(audio);
    FrontFixture::TearDown();
  }
  // Opens the file's decoders (either may be left out) and a player with a
  // recording view over them.
  void Open(const std::string& path, bool withVideo = true, bool withAudio = true) {
    const std::wstring w = mvtest::WidePath(path);
    if (withVideo) {
      ASSERT_NE(video = front.VDInit(w.c_str(), nullptr, nullptr, 0), nullptr);
    }
    if (withAudio) {
      ASSERT_NE(audio = front.ADInit(w.c_str(), nullptr, nullptr, 0), nullptr);
    }
    player = std::make_unique<PlayerControl>();
    view = new RecordingView(player.get());
    player->AttachView(view);
    player->SetDecoder(video, audio);
    // Setting the decoder shows the first picture.
    if (withVideo) {
      ASSERT_EQ(view->Count(), 1u);
      firstStamp = view->Pictures()[0].stamp;
    }
  }
  double Seconds(const Shown& s) const { return double(s.stamp - firstStamp) / 1e7; }

  VideoDecoder* video = nullptr;
  AudioDecoder* audio = nullptr;
  std::unique_ptr<PlayerControl> player;
  RecordingView* view = nullptr;  // owned by the player
  int64_t firstStamp = 0;
};

#define SKIP_WITHOUT_PLUGINS() \
  if (!missing.empty()) GTEST_SKIP() << missing << " is not built yet"

}  // namespace playertest
