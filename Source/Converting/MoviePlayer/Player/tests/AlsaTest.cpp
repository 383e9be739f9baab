// By hand, on a desktop: the fixture plays audibly on the ALSA device
// "default" with the pictures in step. Without a device it is skipped. The
// test main points HOME and XDG_RUNTIME_DIR at its own folder, so PulseAudio
// or PipeWire must be named (PULSE_SERVER=unix:/run/user/<uid>/pulse/native);
// MV_TEST_ASOUNDRC names an ALSA configuration to use as ~/.asoundrc.
#include <filesystem>

#include "FilePlayerSupport.h"

namespace {

using playertest::Shown;

class Alsa : public playertest::FilePlayer {
 protected:
  void SetUp() override {
    const char* conf = getenv("MV_TEST_ASOUNDRC");
    if (conf && *conf) {
      std::error_code ec;
      std::filesystem::copy_file(conf, std::string(getenv("HOME")) + "/.asoundrc",
                                 std::filesystem::copy_options::overwrite_existing, ec);
    }
    FilePlayer::SetUp();
  }
  static int32_t Silence(void*, uint8_t* buffer, int32_t bytes) {
    memset(buffer, 0, size_t(bytes));
    return bytes;
  }
};

TEST_F(Alsa, FixturePlaysOnTheDefaultDeviceInStep) {
  SKIP_WITHOUT_PLUGINS();
  {
    SoundPlayer probe(&Alsa::Silence, nullptr);
    if (!probe.Open(48000, 2, 16)) GTEST_SKIP() << "no ALSA device \"default\"";
  }
  const std::string vob = playertest::MakeAvVob(dir, "av.vob");
  Open(vob);
  const uint32_t start = PlayerSystemMs();
  ASSERT_EQ(player->Play(), 0);
  ASSERT_TRUE(playertest::WaitFor([&] { return player->IsActivate() == 0; }, 8000));
  const double took = double(PlayerSystemMs() - start) / 1000.0;
  EXPECT_NEAR(took, 3.9, 0.3);
  std::vector<Shown> shown = view->Pictures();
  shown.erase(shown.begin());
  ASSERT_EQ(shown.size(), 75u);
  playertest::ExpectInStep(shown);
  const double pace = double(shown.back().ms - shown.front().ms) / 74.0;
  EXPECT_NEAR(pace, 40.0, 2.0);
}

}  // namespace
