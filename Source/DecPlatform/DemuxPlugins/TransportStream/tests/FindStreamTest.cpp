/*
 * Checks that FindStream searches the programs in order and, within each one, the video streams
 * before the audio streams. Id 0x101 is audio and video in program one and video in program two,
 * and program one's video must win; dwFourCC here only tags which stream came back.
 */
#include <gtest/gtest.h>

#include "FindStream.h"
#include "MediaInfo.h"

namespace {

TEST(FindStream, ProgramsInOrderVideoBeforeAudio) {
  MEDIA_FILE_INFO* info = AVInfoCreate();
  ProgramInfo* one = AVInfoAddProgram(info, 1, 0x1000);
  AVInfoAddStream(one, AV_STREAM_TYPE_AUDIO, 0x101, 1);
  AVInfoAddStream(one, AV_STREAM_TYPE_VIDEO, 0x101, 2);  // same id as the audio stream
  ProgramInfo* two = AVInfoAddProgram(info, 2, 0x1100);
  AVInfoAddStream(two, AV_STREAM_TYPE_AUDIO, 0x201, 3);
  AVInfoAddStream(two, AV_STREAM_TYPE_VIDEO, 0x101, 4);

  const StreamInfo* s = FindStream(info, 0x101);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->dwFourCC, 2u);  // the first program's video stream
  ASSERT_NE(FindStream(info, 0x201), nullptr);
  EXPECT_EQ(FindStream(info, 0x201)->dwFourCC, 3u);
  EXPECT_EQ(FindStream(info, 0x999), nullptr);
  // A null record gives null rather than failing.
  EXPECT_EQ(FindStream(static_cast<MEDIA_FILE_INFO*>(nullptr), 0x101), nullptr);
  AVInfoRelease(info);
}

}  // namespace
