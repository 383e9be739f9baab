// The user interface thread changes a processor's settings while a player
// thread pulls its pictures.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "AVEffect.h"
#include "FakeDecoders.h"

namespace {

// For both the resizing and the plain processor, a second thread keeps rewriting crop, brightness,
// contrast, saturation, filter flags, flips and deinterlace style while this thread pulls 500
// pictures. The resized size must hold for every one.
TEST(VideoProcessorThreads, SettingsChangeWhilePulling) {
  for (const bool resize : {true, false}) {
    avtest::FakeVideo source(192, 144, 25, -1);
    RESIZE_PARAM rp{96, 72, IMAGE_INTERPOLATION_BILINEAR, IMAGE_RESIZE_FIT};
    VideoDecoder* p = PCVideoInit(&source, resize ? &rp : nullptr, -1, true);
    // Atomic so the settings thread sees the stop that is written after the pulls finish.
    std::atomic<bool> done{false};
    std::thread ui([&] {
      unsigned k = 0;
      while (!done) {
        ++k;
        const tagRECT r{int(k % 60), int(k % 40), int(192 - k % 90), int(144 - k % 70)};
        PCSetCropRect(p, &r);
        PCSetVideoBrightness(p, int(k % 41) - 20);
        PCSetContrast(p, int(k % 31) - 15);
        PCSetVideoSaturation(p, int(k % 21) - 10);
        PCSetExFilterFlag(p, k % 64);
        PCSetFlipFlag(p, k % 4);
        PCSetVideoDeintelace(p, DEINTERLACE_STYLE(k % 6));
        std::this_thread::yield();
      }
    });
    int pulled = 0;
    for (; pulled < 500; ++pulled) {
      const MEDIA_FRAME* f = p->GetFrame();
      ASSERT_NE(f, nullptr);
      const YUVImage& img = f->video.image;
      if (resize) {
        ASSERT_EQ(img.nWidth, 96);
        ASSERT_EQ(img.nHeight, 72);
      }
      // Read the whole picture: it must stay alive until the next call.
      EXPECT_GT(avtest::TouchLastColumn(f, 7), 0u);
      ASSERT_EQ(p->Forward(1), 1);
    }
    // The settings thread is stopped and joined before PCVideoRelease, so no setter runs on a
    // released processor.
    done = true;
    ui.join();
    EXPECT_EQ(pulled, 500);
    PCVideoRelease(p);
  }
}

}  // namespace
