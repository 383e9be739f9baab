// Media file entries: shallow assignment, deep clone, release in either
// order (the sanitizer build sees a double free or a leak).
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include <utility>

#include "MediaFileData.h"

namespace {

// Builds information with a 12.5 s duration and one program holding one video and one audio
// stream; the video stream's ID, 0xE0, is read back after a release.
MEDIA_FILE_INFO* SomeInfo() {
  MEDIA_FILE_INFO* info = AVInfoCreate();
  info->dDuration = 12.5;
  ProgramInfo* program = AVInfoAddProgram(info, 1, 0xE0);
  AVInfoAddStream(program, AV_STREAM_TYPE_VIDEO, 0xE0, 0x3247504D);
  AVInfoAddStream(program, AV_STREAM_TYPE_AUDIO, 0x80, 0x20334341);
  return info;
}

// A heap entry with every field set to a non-default value, so a clone that drops a field shows
// it; without information the entry is marked invalid, with zero duration and a null pMediaInfo.
VIDEOFILE_DATA* SomeEntry(bool withInfo) {
  auto* entry = new VIDEOFILE_DATA;
  entry->strFilePath = "/media/clip one.vob";
  entry->dDuration = withInfo ? 12.5 : 0;
  entry->bInvalid = !withInfo;
  entry->imgThumb = QImage(80, 45, QImage::Format_ARGB32);
  entry->imgThumb.fill(QColor(10, 20, 30));
  entry->EditInfo.nVolume = 150;
  entry->EditInfo.strWaterText = "mark";
  entry->pMediaInfo = withInfo ? SomeInfo() : nullptr;
  entry->nReserved = 7;
  return entry;
}

// A default entry is valid, empty and owns no information; its edit settings match a default
// VideoProcessInfo.
TEST(VideoFileData, ConstructedEmpty) {
  VIDEOFILE_DATA entry;
  EXPECT_FALSE(entry.bInvalid);
  EXPECT_TRUE(entry.strFilePath.isEmpty());
  EXPECT_EQ(entry.dDuration, 0);
  EXPECT_TRUE(entry.imgThumb.isNull());
  EXPECT_EQ(entry.EditInfo.nVolume, VideoProcessInfo().nVolume);
  EXPECT_EQ(entry.pMediaInfo, nullptr);
  EXPECT_EQ(entry.nReserved, 0);
}

// Plain assignment copies the pMediaInfo pointer itself, so the copy and the source share one
// information block.
TEST(VideoFileData, AssignmentSharesTheInformation) {
  VIDEOFILE_DATA* source = SomeEntry(true);
  VIDEOFILE_DATA copy;
  copy = *source;
  EXPECT_EQ(copy.pMediaInfo, source->pMediaInfo);
  EXPECT_EQ(copy.strFilePath, source->strFilePath);
  EXPECT_EQ(copy.nReserved, 7);
  copy.pMediaInfo = nullptr;  // the source's to free
  // ReleaseVideoFileData takes the pointer by reference and sets it to null, as the next check
  // shows.
  ReleaseVideoFileData(source);
  EXPECT_EQ(source, nullptr);
}

// {with information, release the original first}
class CloneCase : public testing::TestWithParam<std::pair<bool, bool>> {};

// A clone must match every field and hold its own information and programs array, so releasing
// either entry first leaves the other's information readable.
TEST_P(CloneCase, CopiesEveryFieldAndOwnsItsInformation) {
  const bool withInfo = GetParam().first, originalFirst = GetParam().second;
  VIDEOFILE_DATA* original = SomeEntry(withInfo);
  VIDEOFILE_DATA* clone = CloneVideoFileData(original);
  ASSERT_NE(clone, nullptr);
  ASSERT_NE(clone, original);
  EXPECT_EQ(clone->bInvalid, original->bInvalid);
  EXPECT_EQ(clone->strFilePath, original->strFilePath);
  EXPECT_EQ(clone->dDuration, original->dDuration);
  // QImage equality compares the pixels, not the storage.
  EXPECT_EQ(clone->imgThumb, original->imgThumb);
  EXPECT_EQ(clone->EditInfo.nVolume, 150);
  EXPECT_EQ(clone->EditInfo.strWaterText, "mark");
  EXPECT_EQ(clone->nReserved, 7);
  if (withInfo) {
    ASSERT_NE(clone->pMediaInfo, nullptr);
    EXPECT_NE(clone->pMediaInfo, original->pMediaInfo);
    EXPECT_EQ(clone->pMediaInfo->dDuration, 12.5);
    ASSERT_EQ(clone->pMediaInfo->nProgramCount, 1);
    EXPECT_EQ(clone->pMediaInfo->pPrograms[0].nVideoCount, 1);
    EXPECT_EQ(clone->pMediaInfo->pPrograms[0].nAudioCount, 1);
    EXPECT_NE(clone->pMediaInfo->pPrograms, original->pMediaInfo->pPrograms);
  } else {
    EXPECT_EQ(clone->pMediaInfo, nullptr);
  }
  // References to the two pointer variables, so that the release nulls original or clone itself.
  VIDEOFILE_DATA*& first = originalFirst ? original : clone;
  VIDEOFILE_DATA*& second = originalFirst ? clone : original;
  ReleaseVideoFileData(first);
  EXPECT_EQ(first, nullptr);
  // The survivor's information is still whole.
  if (withInfo) {
    // Reads through the survivor's programs after the other entry is gone; shared storage would
    // show here as a use after free in the sanitizer build.
    EXPECT_EQ(second->pMediaInfo->pPrograms[0].pVideoStreams[0].dwStreamID, 0xE0u);
  }
  ReleaseVideoFileData(second);
  EXPECT_EQ(second, nullptr);
}

// All four pairs of with or without information and release order.
INSTANTIATE_TEST_SUITE_P(EitherOrder, CloneCase,
                         testing::Values(std::make_pair(true, true), std::make_pair(true, false),
                                         std::make_pair(false, true), std::make_pair(false, false)));

// Null passes through: cloning gives null, and releasing leaves the variable null.
TEST(VideoFileData, NullIsAccepted) {
  EXPECT_EQ(CloneVideoFileData(nullptr), nullptr);
  VIDEOFILE_DATA* none = nullptr;
  ReleaseVideoFileData(none);
  EXPECT_EQ(none, nullptr);
}

}  // namespace
