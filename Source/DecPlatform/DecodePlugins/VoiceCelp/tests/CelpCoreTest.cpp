// The speech core of the tree through its interface.
#include <gtest/gtest.h>

#include <cmath>

#include "CelpSpeechCore.h"

namespace {

CelpOptions PluginOptions() {
  CelpOptions o;
  o.postFilter = 1;
  o.pitchPreFilterAgc = 1;
  o.tty = 1;
  return o;
}

TEST(Qcelp13Core, EveryPacketGives160FiniteSamples) {
  auto core = MakeQcelp13Core();
  ASSERT_TRUE(core->Init(PluginOptions()));
  for (int rate : {0, 1, 2, 3, 4, 14, 4, 4, 4, 4}) {
    CelpPacket p;
    p.mode = rate;
    float out[kCelpFrameSamples];
    for (float& v : out) v = 1e30f;
    core->Decode(p, out);
    for (float v : out) EXPECT_TRUE(std::isfinite(v) && std::fabs(v) < 1e6f) << rate;
  }
  core->Release();
  core->Release();
}

TEST(Qcelp13Core, IrregularRateIsReported) {
  auto core = MakeQcelp13Core();
  ASSERT_TRUE(core->Init(PluginOptions()));
  CelpPacket p;
  p.mode = 7;
  float out[kCelpFrameSamples];
  ::testing::internal::CaptureStderr();
  core->Decode(p, out);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "unpack_frame: Irregular mode=7\n");
}

TEST(Qcelp13Core, DecodeAfterReleaseIsSilence) {
  auto core = MakeQcelp13Core();
  ASSERT_TRUE(core->Init(PluginOptions()));
  core->Release();
  CelpPacket p;
  p.mode = 4;
  float out[kCelpFrameSamples];
  core->Decode(p, out);
  for (float v : out) EXPECT_EQ(v, 0.0f);
}

}  // namespace
