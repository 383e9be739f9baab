/*
 * Google Test cases for the project document CDvdData. They cover the reset of the global
 * g_UserParam on construction, the encode and video parameter rules, title and titleset
 * bookkeeping, fixed-size text getters, and the target size and time arithmetic. They also cover
 * the modified-flag callback and copy assignment that rebinds the menus to the copy. The tests
 * share the process-wide settings and modify flag, so each one sets what it later checks.
 * DurationTest writes real media with ffmpeg and needs the decode library initialised around each
 * case.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <type_traits>

#include "AudioCompare.h"
#include "DecodeFront/DecodeFront.h"
#include "DvdData.h"
#include "ProbeFields.h"
#include "TestFiles.h"

namespace {

// Each char becomes one wchar_t, so only ASCII text keeps its meaning.
std::wstring W(const std::string& s) { return std::wstring(s.begin(), s.end()); }

TEST(DvdDocument, NewDocumentDefaults) {
  // Odd values set first prove that the constructor resets the globals and that the checks do not
  // see leftovers.
  g_UserParam.nVideonBitrate = 1;
  g_UserParam.strStartMovie = L"/old.vob";
  CDvdData doc;
  // every constructor resets the process-wide settings
  EXPECT_EQ(g_UserParam.nVideonBitrate, 4500000);
  EXPECT_EQ(g_UserParam.nAudioBitrate, 128000);
  EXPECT_TRUE(g_UserParam.strStartMovie.empty());
  EXPECT_EQ(doc.m_nWidth, 720);
  EXPECT_EQ(doc.m_nHeight, 480);
  EXPECT_EQ(doc.m_nMaxFramePerPage, 9);
  EXPECT_EQ(doc.m_dMusicBegin, 0);
  EXPECT_EQ(doc.m_dMusicLength, 0);
  // The main menu exists only after EnableMainMenu(1).
  EXPECT_EQ(doc.GetMainMenu(), nullptr);
  doc.EnableMainMenu(1);
  EXPECT_NE(doc.GetMainMenu(), nullptr);
  EXPECT_EQ(doc.IsMainMenuAble(), 1u);
}

TEST(DvdDocument, EncodeParameters) {
  struct Case {
    int video, audio;
    int expectVideo, expectAudio;
  };
  // A zero or negative rate keeps the default for that side only: {-5, 192000} gives 4500000 video
  // and 192000 audio.
  const Case cases[] = {{0, 0, 4500000, 128000},
                        {-5, 192000, 4500000, 192000},
                        {6000000, -1, 6000000, 128000},
                        {8000000, 256000, 8000000, 256000}};
  for (const Case& c : cases) {
    // A fresh document per case restores the default rates before the static setter runs.
    CDvdData doc;
    CDvdData::SetEncodeParam(c.video, c.audio);
    EXPECT_EQ(g_UserParam.nVideonBitrate, c.expectVideo) << c.video;
    EXPECT_EQ(g_UserParam.nAudioBitrate, c.expectAudio) << c.audio;
  }
}

TEST(DvdDocument, VideoParameters) {
  struct Case {
    int norm, aspect, height;
  };
  // Norm 2 gives 480 lines and norms 0, 1 and 3 give 576; the width stays 720 and the aspect is
  // only stored.
  for (const Case& c : {Case{2, 2, 480}, Case{2, 3, 480}, Case{0, 2, 576}, Case{1, 3, 576},
                        Case{3, 4, 576}}) {
    CDvdData doc;
    doc.EnableMainMenu(1);
    doc.SetVideoParam(c.norm, c.aspect);
    EXPECT_EQ(doc.m_nNorm, c.norm);
    EXPECT_EQ(doc.m_nAspect, c.aspect);
    EXPECT_EQ(g_UserParam.nNorm, c.norm);
    EXPECT_EQ(g_UserParam.nAspect, c.aspect);
    EXPECT_EQ(doc.m_nWidth, 720);
    EXPECT_EQ(doc.m_nHeight, c.height) << c.norm;
    EXPECT_EQ(g_UserParam.nHeight, c.height);
    // The main menu takes the same frame size as the document.
    EXPECT_EQ(doc.GetMainMenu()->m_nWidth, 720);
    EXPECT_EQ(doc.GetMainMenu()->m_nHeight, c.height);
  }
}

TEST(DvdDocument, TitlesAndTitlesets) {
  CDvdData doc;
  EXPECT_EQ(doc.AddTitleToTitleset(1, 0), 0);  // past the count
  EXPECT_EQ(doc.m_vecTitlesets.size(), 0u);
  EXPECT_EQ(doc.AddTitleToTitleset(0, doc.AddTitle(L"/a.vob", nullptr)), 1);  // at the count
  EXPECT_EQ(doc.m_vecTitlesets.size(), 1u);
  doc.AddTitleset();  // the middle set stays empty
  const int b = doc.AddTitle(L"/b.vob", nullptr);
  const int c = doc.AddTitle(L"/c.vob", nullptr);
  EXPECT_EQ(doc.AddTitleToTitleset(2, b), 1);
  EXPECT_EQ(doc.AddTitleToTitleset(2, c), 1);
  ASSERT_EQ(doc.m_vecTitlesets.size(), 3u);
  // A titleset created to fill a gap gets its index as nId.
  EXPECT_EQ(doc.GetTitleset(1)->nId, 1);
  EXPECT_EQ(doc.GetTitleset(2)->GetProgramCount(0), 2);

  ASSERT_NE(doc.GetTitlesetFirstTitle(0), nullptr);
  EXPECT_EQ(doc.GetTitlesetFirstTitle(0)->strFileName, L"/a.vob");
  EXPECT_EQ(doc.GetTitlesetFirstTitle(1), nullptr);
  ASSERT_NE(doc.GetTitlesetFirstTitle(2), nullptr);
  EXPECT_EQ(doc.GetTitlesetFirstTitle(2)->strFileName, L"/b.vob");
  EXPECT_EQ(doc.GetTitlesetFirstTitle(3), nullptr);
  EXPECT_EQ(doc.GetTitlesetFirstTitle(-1), nullptr);

  EXPECT_EQ(doc.GetTitle(-1), nullptr);
  EXPECT_EQ(doc.GetTitle(3), nullptr);
  EXPECT_EQ(doc.GetTitleset(3), nullptr);
  EXPECT_EQ(doc.GetIndex(L"/c.vob"), 2);
  EXPECT_EQ(doc.GetIndex(L"/none.vob"), -1);

  // a freed slot is reused
  EXPECT_EQ(doc.DelTitle(5), 0);
  // Removing title 0 empties the only page of its set, and that set is dropped: 3 sets become 2.
  EXPECT_EQ(doc.DelTitle(0), 1);
  EXPECT_EQ(doc.m_vecTitlesets.size(), 2u);  // its set lost its only page
  EXPECT_EQ(doc.GetIndex(L"/a.vob"), -1);
  TitleDescriptor d;
  d.ConvInfo.dDuration = 4.5;
  d.EditInfo.nBrightness = 7;
  // AddTitle returns the reused index 0 and takes the duration and brightness from the descriptor.
  EXPECT_EQ(doc.AddTitle(L"/d.vob", &d), 0);
  EXPECT_EQ(doc.GetTitle(0)->ConvInfo.dDuration, 4.5);
  EXPECT_EQ(doc.GetTitle(0)->EditInfo.nBrightness, 7);
  EXPECT_EQ(doc.DelTitleset(7), 0);
  EXPECT_EQ(doc.DelTitleset(0), 1);
  EXPECT_EQ(doc.AddTitleset(), doc.GetTitleset(0));

  doc.ResetContent();
  EXPECT_TRUE(doc.m_vecTitles.empty());
  EXPECT_TRUE(doc.m_vecTitlesets.empty());
}

TEST(DvdDocument, TextsThatDoNotFitAreRefused) {
  CDvdData doc;
  doc.AddTitle(L"/a.vob", nullptr);
  doc.GetTitle(0)->strOutFile = L"/out/VTS_01.mpg";
  wchar_t buf[32];
  // The capacity counts the terminator: "/out/VTS_01.mpg" has 15 characters, so 32 fits and 15 is
  // refused with buf emptied.
  EXPECT_EQ(doc.GetTitle(0, buf, 32), 1);
  EXPECT_STREQ(buf, L"/out/VTS_01.mpg");
  EXPECT_EQ(doc.GetTitle(0, buf, 15), 0);
  EXPECT_STREQ(buf, L"");
  EXPECT_EQ(doc.GetTitle(1, buf, 32), 0);

  struct Case {
    const wchar_t* movie;
    int capacity;
    int result;
  };
  // The two-character "ab" is expected to yield 0 even with room to spare; "abcdef" needs a
  // capacity of 7, one more than its length.
  for (const Case& c : {Case{L"ab", 32, 0}, Case{L"abc", 32, 1}, Case{L"abcdef", 6, 0},
                        Case{L"abcdef", 7, 1}}) {
    doc.SetStartMovie(c.movie);
    EXPECT_EQ(doc.GetStartMovie(buf, c.capacity), c.result) << c.capacity;
    if (c.result) {
      EXPECT_STREQ(buf, c.movie);
    }
  }
}

TEST(DvdDocument, EmptyTargetSize) {
  CDvdData doc;
  const int64_t rate = 4500000 + 128000;
  // An empty document counts one second: (4500000+128000)/8 = 578500 bytes, plus 34710000 for 60
  // seconds while m_nMaxFramePerPage is 9.
  EXPECT_EQ(doc.CalculateTargetSize(), rate * 1 / 8 + rate * 60 * 1 / 8);
  doc.m_nMaxFramePerPage = 0;
  // With m_nMaxFramePerPage at 0, the 60-second term is expected to vanish.
  EXPECT_EQ(doc.CalculateTargetSize(), rate / 8);
}

class DurationTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(DecLibInit(0), 0); }
  void TearDown() override { DecLibRelease(); }
};

// Four titles: a real two-second VOB, 5000 junk bytes, a missing file, and the same VOB with a
// stated duration of 10. Only durations of 0 are looked up; unreadable files stay at 0, and a
// stated duration is kept even though the file is shorter.
TEST_F(DurationTest, UnknownDurationsComeFromTheMediaInformation) {
  const std::string dir = mvtest::MakeTempDir();
  const std::string vob = dir + "/two.vob";
  ASSERT_EQ(mvtest::Ffmpeg({"-f", "lavfi", "-i", "testsrc=duration=2:size=720x576:rate=25", "-f",
                            "lavfi", "-i", "sine=duration=2:sample_rate=48000", "-target", "pal-dvd",
                            vob}),
            0);
  // the length of the picture, as ffprobe gives it
  const double reference =
      atof(mvtest::ProbeFields(vob, "v:0", "stream=duration")["duration"].c_str());
  // The tolerance is one frame at 25 fps, plus a little for rounding.
  const double frame = 1.0 / 25 + 1e-6;
  ASSERT_GT(reference, 1.5);
  ASSERT_TRUE(mvtest::WriteFile(dir + "/junk.vob", std::string(5000, 'x')));

  CDvdData doc;
  doc.AddTitle(W(vob).c_str(), nullptr);
  doc.AddTitle(W(dir + "/junk.vob").c_str(), nullptr);
  doc.AddTitle(W(dir + "/missing.vob").c_str(), nullptr);
  TitleDescriptor known;
  known.ConvInfo.dDuration = 10;
  doc.AddTitle(W(vob).c_str(), &known);
  const double total = doc.CalculateTargetTime();
  EXPECT_NEAR(doc.GetTitle(0)->ConvInfo.dDuration, reference, frame);
  EXPECT_EQ(doc.GetTitle(1)->ConvInfo.dDuration, 0);
  EXPECT_EQ(doc.GetTitle(2)->ConvInfo.dDuration, 0);
  EXPECT_EQ(doc.GetTitle(3)->ConvInfo.dDuration, 10);
  EXPECT_NEAR(total, reference + 10, frame);
  const int64_t rate = 4500000 + 128000;
  // The size uses the whole seconds of the total plus one: a total of 12.04 counts as 13 seconds.
  EXPECT_EQ(doc.CalculateTargetSize(), rate * (int64_t(total) + 1) / 8 + rate * 60 / 8);
}

int g_calls = 0;
// The check confirms that the user pointer given at registration reaches the callback unchanged.
void CountCall(void* user) {
  ++g_calls;
  EXPECT_EQ(user, &g_calls);
}

TEST(DvdDocument, ModifiedFlagCallback) {
  DVDDocModifiedNotifyRegister(CountCall, &g_calls);
  DVDDocSetModifyFlag(false, true);
  g_calls = 0;
  // A call fires when the flag changes or when the second argument forces it: two identical sets
  // give one call, a change back gives a second, and two forced sets give calls three and four.
  DVDDocSetModifyFlag(true, false);
  DVDDocSetModifyFlag(true, false);
  EXPECT_EQ(g_calls, 1);
  EXPECT_TRUE(DVDDocGetModifyFlag());
  DVDDocSetModifyFlag(false, false);
  EXPECT_EQ(g_calls, 2);
  DVDDocSetModifyFlag(false, true);
  DVDDocSetModifyFlag(false, true);
  EXPECT_EQ(g_calls, 4);
  EXPECT_FALSE(DVDDocGetModifyFlag());
  DVDDocModifiedNotifyRegister(nullptr, nullptr);
  // After registering null, even a forced set makes no call.
  DVDDocSetModifyFlag(true, true);
  EXPECT_EQ(g_calls, 4);
  DVDDocSetModifyFlag(false, false);
  MenuDVDDocSetChangeFlag(true);
  EXPECT_TRUE(MenuDVDDocGetChangeFlag());
  MenuDVDDocSetChangeFlag(false);
}

// a copy would free the main menu twice
static_assert(!std::is_copy_constructible<CDvdData>::value, "the document owns its main menu");
// Assignment must copy deeply, since the copy has to outlive its source.
static_assert(std::is_copy_assignable<CDvdData>::value, "assignment copies deeply");

TEST(DvdDocument, AssignedCopyOutlivesItsSource) {
  CDvdData copy;
  {
    auto source = std::make_unique<CDvdData>();
    source->EnableMainMenu(1);
    source->SetVideoParam(1, 3);
    for (int i = 0; i < 3; ++i) source->AddTitleToTitleset(i, source->AddTitle(L"/t.vob", nullptr));
    source->GetMainMenu()->SetTitlesAsChildren(1);
    source->GetMainMenu()->ResetMenuPage(720, 576);
    source->GetTitle(1)->EditInfo.imgWatermark = QImage(8, 8, QImage::Format_ARGB32);
    source->m_llDiscCapacity = 4700000000LL;
    // The source is destroyed when this scope ends, so every check below runs on the copy alone.
    copy = *source;
  }
  ASSERT_EQ(copy.m_vecTitles.size(), 3u);
  ASSERT_EQ(copy.m_vecTitlesets.size(), 3u);
  EXPECT_EQ(copy.m_llDiscCapacity, 4700000000LL);
  EXPECT_EQ(copy.m_nHeight, 576);
  EXPECT_FALSE(copy.GetTitle(1)->EditInfo.imgWatermark.isNull());
  CMainMenuItem* menu = copy.GetMainMenu();
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->m_bTitlesAsChildren, 1);
  EXPECT_EQ(menu->GetPageCount(), 1);
  EXPECT_EQ(menu->GetProgramCount(0), 3);
  // the copy's menus refer to the copy's lists
  EXPECT_EQ(menu->m_pTitles, &copy.m_vecTitles);
  EXPECT_EQ(menu->m_pTitlesets, &copy.m_vecTitlesets);
  EXPECT_EQ(copy.GetTitleset(0)->m_pTitles, &copy.m_vecTitles);
  EXPECT_EQ(menu->GetTotalPrograms(), 3);
  // Editing through the copy's rebound pointers leaves the main menu with its 3 entries after a
  // rebuild.
  copy.GetTitleset(0)->AutoAddHidePrograms();
  menu->ResetMenuPage(720, 576);
  EXPECT_EQ(menu->GetProgramCount(0), 3);
}

}  // namespace
