// A QCELP stream through the decoder host with the plug-ins of the
// application folder.
#include <gtest/gtest.h>

#include <vector>

#include "DecoderHub/DecoderHub.h"
#include "CelpTestStream.h"
#include "PortTypes.h"

namespace {

TEST(CelpThroughHost, DecoderIsFoundAndDecodes) {
  AVInitDecodeAdapter();
  const StreamInfo stream = CelpStream();
  ::testing::internal::CaptureStdout();
  void* h = AVDecoderInit(&stream, nullptr);
  const std::string printed = ::testing::internal::GetCapturedStdout();
  bool registered = false;
  for (int i = 0; i < AVDecoderGetCount(); ++i)
    registered |= AVDecoderGetItem(i)->info.dwFourCC == FourCC("CELP");
  EXPECT_TRUE(registered);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(printed, " TTY OPTION = NO GAIN\n");
  std::vector<unsigned char> bytes(105, 0);
  MEDIA_BLOCK b{};
  b.nType = 3;
  b.pBuffer = bytes.data();
  b.nDataEnd = 105;
  b.llDTS = 0;
  EXPECT_EQ(AVDecoderPutData(h, &b), 0);
  MEDIA_FRAME* f = AVDecoderGetNextFrame(h);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->audio.nDataSize, 960);
  EXPECT_EQ(f->nDuration, 600000);
  AVDecoderClose(h);
  AVUninitDecodeAdapter();
}

}  // namespace
