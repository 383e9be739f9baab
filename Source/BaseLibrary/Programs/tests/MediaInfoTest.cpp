/*
 * Tests the record routines of MediaInfo.cpp. A fully populated two-program record is cloned and
 * compared byte by byte, new records are checked for cleared fields and set keys, erasure runs
 * through a table of cases, and an EXTRA_DATA holding two buffers is released. Several checks also
 * pass null records and expect null, 0 or no effect.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <cwchar>
#include <vector>

#include "MediaInfo.h"

namespace {

uint32_t Fcc(const char (&s)[5]) {
  // Packs four characters little-endian with the first in the lowest byte: "MPGV" becomes 'M' |
  // 'P' << 8 | 'G' << 16 | 'V' << 24.
  return uint32_t(uint8_t(s[0])) | uint32_t(uint8_t(s[1])) << 8 | uint32_t(uint8_t(s[2])) << 16 |
         uint32_t(uint8_t(s[3])) << 24;
}

template <typename T>
bool SameBytes(const T* a, const T* b, int count) {
  // A zero count is equal even with both pointers null, as for an empty array; otherwise both must
  // be non-null and their bytes must match.
  if (count == 0) return true;
  return a && b && memcmp(a, b, sizeof(T) * size_t(count)) == 0;
}

void FillStream(StreamInfo* s, int seed) {
  // Each field the seed reaches differs between streams, so a copy that puts a record in the wrong
  // slot or array fails the byte comparison.
  swprintf(s->szCodecName, 128, L"codec %d", seed);
  swprintf(s->szCodecDesc, 128, L"description %d", seed);
  s->videoInfo.nWidth = 720 + seed;
  s->videoInfo.dFrameRate = 25.0;
  s->audioInfo.nSampleRate = 48000;
  s->audioInfo.dwFlags = uint32_t(seed);
  s->dDuration = 1.5 * seed;
  s->nBitrate = 1000 * seed;
  s->nParseState = -1;
  s->llStartTime = 10000000LL * seed;
  s->llStartOffset = seed;
  // The last reserved byte carries the seed, so a copy that stops short of a record's end shows.
  s->byReserved[7] = uint8_t(seed);
}

// Two programs, each with one video and two audio streams, sub-pictures,
// chapters; every byte that can carry a value carries one.
MEDIA_FILE_INFO* MakeRecord() {
  MEDIA_FILE_INFO* info = AVInfoCreate();
  info->dwFourCC = Fcc("MPG ");
  wcscpy(info->szFormatName, L"MPEG Program");
  wcscpy(info->szFormatDesc, L"MPEG-2 Program Stream");
  // Set so the clone test can see AVInfoClone leave dwLibFourCC at 0.
  info->dwLibFourCC = Fcc("SDFD");
  info->nBitrate = 9800000;
  info->dDuration = 12.25;
  for (uint32_t p = 1; p <= 2; ++p) {
    ProgramInfo* prog = AVInfoAddProgram(info, p, 0x100 * p);
    prog->dwReserved1 = 7;
    prog->dwReserved2 = 8;
    prog->dDuration = 12.0;
    prog->nBitrate = 5000000;
    prog->dwAudioID = 0xC0;
    // Seeds differ across all six streams: program 1 gives video 1 and audio 11 and 21, program 2
    // gives 2, 12 and 22.
    FillStream(AVInfoAddStream(prog, AV_STREAM_TYPE_VIDEO, 0xE0, Fcc("MPGV")), int(p));
    FillStream(AVInfoAddStream(prog, AV_STREAM_TYPE_AUDIO, 0xC0, Fcc("MPGA")), int(p) + 10);
    FillStream(AVInfoAddStream(prog, AV_STREAM_TYPE_AUDIO, 0x80, Fcc("AC3 ")), int(p) + 20);
    for (uint32_t k = 0; k < 3; ++k) {
      SubPicStreamInfo* sub = AVInfoAddSubPicStream(prog, 1, 0x20 + k, Fcc("DVDS"));
      // Only the final byte is set, so a copy cut short by one byte fails.
      sub->byData[767] = uint8_t(k + 1);
    }
    AVInfoInitChapters(prog, 4);
    prog->pChapters[3].byData[0] = 0x5A;
  }
  return info;
}

void ExpectEqualPrograms(const ProgramInfo& a, const ProgramInfo& b) {
  EXPECT_EQ(a.dwProgramNumber, b.dwProgramNumber);
  EXPECT_EQ(a.dwProgramID, b.dwProgramID);
  EXPECT_EQ(a.dwReserved1, b.dwReserved1);
  EXPECT_EQ(a.dwReserved2, b.dwReserved2);
  EXPECT_EQ(a.dDuration, b.dDuration);
  EXPECT_EQ(a.nBitrate, b.nBitrate);
  EXPECT_EQ(a.dwAudioID, b.dwAudioID);
  // Asserting on the counts ends this helper before SameBytes reads arrays of differing lengths.
  ASSERT_EQ(a.nVideoCount, b.nVideoCount);
  ASSERT_EQ(a.nAudioCount, b.nAudioCount);
  ASSERT_EQ(a.nSubPicCount, b.nSubPicCount);
  ASSERT_EQ(a.nChapterCount, b.nChapterCount);
  // Whole records are compared, padding included; this holds because both sides start from calloc
  // and are filled by field writes or memcpy.
  EXPECT_TRUE(SameBytes(a.pVideoStreams, b.pVideoStreams, a.nVideoCount));
  EXPECT_TRUE(SameBytes(a.pAudioStreams, b.pAudioStreams, a.nAudioCount));
  EXPECT_TRUE(SameBytes(a.pSubPicStreams, b.pSubPicStreams, a.nSubPicCount));
  EXPECT_TRUE(SameBytes(a.pChapters, b.pChapters, a.nChapterCount));
  // A deep copy: no array is shared.
  EXPECT_NE(a.pVideoStreams, b.pVideoStreams);
  EXPECT_NE(a.pChapters, b.pChapters);
}

TEST(MediaInfo, CloneEqualsTheSourceButForTheLibraryFourCC) {
  MEDIA_FILE_INFO* src = MakeRecord();
  MEDIA_FILE_INFO* copy = AVInfoClone(src);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->dwFourCC, src->dwFourCC);
  EXPECT_EQ(memcmp(copy->szFormatName, src->szFormatName, sizeof src->szFormatName), 0);
  EXPECT_EQ(memcmp(copy->szFormatDesc, src->szFormatDesc, sizeof src->szFormatDesc), 0);
  EXPECT_EQ(copy->dwLibFourCC, 0u);
  EXPECT_EQ(copy->nBitrate, src->nBitrate);
  EXPECT_EQ(copy->dDuration, src->dDuration);
  EXPECT_EQ(copy->pfnRelease, &AVInfoRelease);
  ASSERT_EQ(copy->nProgramCount, 2);
  for (int i = 0; i < 2; ++i) ExpectEqualPrograms(copy->pPrograms[i], src->pPrograms[i]);
  // Freeing the source before reading the copy shows that no array of the copy points into the
  // source.
  src->pfnRelease(src);
  // The copy stands on its own.
  EXPECT_EQ(copy->pPrograms[1].pAudioStreams[1].dwFourCC, Fcc("AC3 "));
  AVInfoRelease(copy);
  EXPECT_EQ(AVInfoClone(nullptr), nullptr);
}

TEST(MediaInfo, NewRecordsAreClearedWithTheirKeysSet) {
  MEDIA_FILE_INFO* info = AVInfoCreate();
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->nProgramCount, 0);
  EXPECT_EQ(info->pfnRelease, &AVInfoRelease);
  ProgramInfo* prog = AVInfoAddProgram(info, 3, 0x1011);
  ASSERT_NE(prog, nullptr);
  EXPECT_EQ(prog->dwProgramNumber, 3u);
  EXPECT_EQ(prog->dwProgramID, 0x1011u);
  StreamInfo* s = AVInfoAddStream(prog, AV_STREAM_TYPE_AUDIO, 5, Fcc("PCM "));
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->nType, AV_STREAM_TYPE_AUDIO);
  EXPECT_EQ(s->dwStreamID, 5u);
  EXPECT_EQ(s->dwFourCC, Fcc("PCM "));
  EXPECT_EQ(s->llStartTime, 0);
  EXPECT_EQ(s->szCodecName[0], L'\0');
  // AVInfoAddStream has no array for the sub-picture type, so it returns null and neither count
  // changes.
  EXPECT_EQ(AVInfoAddStream(prog, AV_STREAM_TYPE_SUBPIC, 6, 0), nullptr);
  EXPECT_EQ(prog->nVideoCount + prog->nAudioCount, 1);
  EXPECT_EQ(AVInfoAddStream(nullptr, AV_STREAM_TYPE_VIDEO, 1, 0), nullptr);
  EXPECT_EQ(AVInfoAddProgram(nullptr, 1, 1), nullptr);
  EXPECT_EQ(AVInfoAddSubPicStream(nullptr, 0, 1, 0), nullptr);

  // Chapters come cleared, since they are later stored whole.
  AVInfoInitChapters(prog, 64);
  ASSERT_EQ(prog->nChapterCount, 64);
  const std::vector<uint8_t> zeros(64 * sizeof(ChapterInfo), 0);
  EXPECT_EQ(memcmp(prog->pChapters, zeros.data(), zeros.size()), 0);
  // 0, -2 and a null program all leave the 64 chapters in place.
  AVInfoInitChapters(prog, 0);  // nothing happens
  AVInfoInitChapters(prog, -2);
  AVInfoInitChapters(nullptr, 3);
  EXPECT_EQ(prog->nChapterCount, 64);
  AVInfoInitChapters(prog, 2);  // replaces the old array
  EXPECT_EQ(prog->nChapterCount, 2);
  AVInfoRelease(info);
  AVInfoRelease(nullptr);
}

TEST(MediaInfo, EraseStreamCases) {
  struct Case {
    const char* what;
    AV_STREAM_TYPE arrayType;          // the array the streams live in
    std::vector<uint32_t> ids;
    AV_STREAM_TYPE eraseType;
    uint32_t eraseId;
    int result;
    std::vector<uint32_t> left;        // ids left in that array
  };
  const Case cases[] = {
      {"middle of three", AV_STREAM_TYPE_AUDIO, {5, 6, 7}, AV_STREAM_TYPE_AUDIO, 6, 1, {5, 7}},
      {"first of three", AV_STREAM_TYPE_VIDEO, {5, 6, 7}, AV_STREAM_TYPE_VIDEO, 5, 1, {6, 7}},
      {"last of three", AV_STREAM_TYPE_AUDIO, {5, 6, 7}, AV_STREAM_TYPE_AUDIO, 7, 1, {5, 6}},
      {"unknown id", AV_STREAM_TYPE_AUDIO, {5, 6, 7}, AV_STREAM_TYPE_AUDIO, 9, 0, {5, 6, 7}},
      {"only the first match", AV_STREAM_TYPE_AUDIO, {4, 8, 4}, AV_STREAM_TYPE_AUDIO, 4, 1,
       {8, 4}},
      {"lone stream, other id", AV_STREAM_TYPE_AUDIO, {5}, AV_STREAM_TYPE_AUDIO, 42, 1, {}},
      {"lone stream, same id", AV_STREAM_TYPE_VIDEO, {5}, AV_STREAM_TYPE_VIDEO, 5, 1, {}},
      {"empty array", AV_STREAM_TYPE_VIDEO, {}, AV_STREAM_TYPE_VIDEO, 5, 0, {}},
      {"other array", AV_STREAM_TYPE_VIDEO, {5, 6}, AV_STREAM_TYPE_AUDIO, 5, 0, {5, 6}},
      {"sub-picture type", AV_STREAM_TYPE_AUDIO, {5, 6}, AV_STREAM_TYPE_SUBPIC, 5, 1, {5, 6}},
      {"metadata type", AV_STREAM_TYPE_AUDIO, {5}, AV_STREAM_TYPE_METADATA, 5, 1, {5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MEDIA_FILE_INFO* info = AVInfoCreate();
    ProgramInfo* prog = AVInfoAddProgram(info, 1, 1);
    for (uint32_t id : c.ids) {
      StreamInfo* s = AVInfoAddStream(prog, c.arrayType, id, Fcc("TEST"));
      // The bitrate is id * 100 so each remaining record can be checked to have moved together
      // with its id.
      s->nBitrate = int32_t(id * 100);
    }
    // "lone stream, other id" returns 1 and empties the array, since a single stream is freed
    // whatever its id; sub-picture and metadata types return 1 and change nothing.
    EXPECT_EQ(AVInfoEraseStream(prog, c.eraseType, c.eraseId), c.result);
    const bool video = c.arrayType == AV_STREAM_TYPE_VIDEO;
    const int count = video ? prog->nVideoCount : prog->nAudioCount;
    const StreamInfo* array = video ? prog->pVideoStreams : prog->pAudioStreams;
    std::vector<uint32_t> left;
    for (int i = 0; i < count; ++i) {
      left.push_back(array[i].dwStreamID);
      EXPECT_EQ(array[i].nBitrate, int32_t(array[i].dwStreamID * 100));  // whole records moved
    }
    EXPECT_EQ(left, c.left);
    if (count == 0) {
      // Once the last stream goes the pointer is null, not an empty block.
      EXPECT_EQ(array, nullptr);
    }
    AVInfoRelease(info);
  }
  EXPECT_EQ(AVInfoEraseStream(nullptr, AV_STREAM_TYPE_AUDIO, 1), 0);
}

TEST(MediaInfo, ExtraDataOwnsItsBuffers) {
  EXTRA_DATA* extra = AVMallocExtraData();
  ASSERT_NE(extra, nullptr);
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(extra->pData[i], nullptr);
    EXPECT_EQ(extra->nSize[i], 0);
  }
  // Entries 0 and 3 carry buffers; the sanitizer build reports a leak or a
  // bad free if the release frees anything else.
  extra->pData[0] = static_cast<unsigned char*>(AVMalloc(16));
  extra->nSize[0] = 16;
  extra->pData[3] = static_cast<unsigned char*>(AVMalloc(5));
  extra->nSize[3] = 5;
  memset(extra->pData[0], 1, 16);
  AVReleaseExtraData(extra);
  AVReleaseExtraData(nullptr);
  // A negative size gives null; a size of 0 still gives a block that AVFree releases.
  EXPECT_EQ(AVMalloc(-1), nullptr);
  void* empty = AVMalloc(0);
  EXPECT_NE(empty, nullptr);
  AVFree(empty);
  AVFree(nullptr);
}

}  // namespace
