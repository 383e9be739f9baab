// The decode front with two small test file decoder libraries, one
// reporting "AVP " and one "TST1", in an application folder of the test's
// own (beside a FIFO and a file that is no library, which are skipped).
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "FrontApi.h"
#include "PortTypes.h"
#include "TestFiles.h"

namespace {

// The FourCCs the two test libraries report; Answer returns one of them for the library that
// described a file.
const uint32_t kAvp = FourCC("AVP ");
const uint32_t kOther = FourCC("TST1");

// Each test gets a fresh application folder, with both test libraries linked in beside a FIFO and
// a non-library file, loaded by DecLibInit.
class Registry : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(front.ok());
    const std::string built = std::string(getenv("MV_TEST_PLUGIN_DIR")) + "/filedec";
    appDir = mvtest::MakeTempDir("app");
    for (const char* lib : {"sdTestAvp.dylib", "sdTestOther.dylib"})
      ASSERT_EQ(symlink((built + "/" + lib).c_str(), (appDir + "/" + lib).c_str()), 0);
    ASSERT_EQ(mkfifo((appDir + "/sdFifo.dylib").c_str(), 0600), 0);
    mvtest::WriteFile(appDir + "/sdBroken.dylib", std::string("not a library"));
    setenv("MORVANTA_APP_DIR", appDir.c_str(), 1);
    ASSERT_EQ(front.DecLibInit(0), 0);
    // RTLD_NOLOAD yields a handle only for a file the front already loaded, proving both libraries
    // were taken, and gives the tests that same copy's counters.
    avp = dlopen((appDir + "/sdTestAvp.dylib").c_str(), RTLD_NOW | RTLD_NOLOAD);
    other = dlopen((appDir + "/sdTestOther.dylib").c_str(), RTLD_NOW | RTLD_NOLOAD);
    ASSERT_TRUE(avp && other);
    media = mvtest::MakeTempDir("media");
  }
  // The SetUp handles hold references of their own, so they are dropped before the front releases
  // its libraries.
  void TearDown() override {
    if (avp) dlclose(avp);
    if (other) dlclose(other);
    front.DecLibRelease();
  }

  // Gives -1 when the counter export is missing, so a missing counter cannot pass for zero probes.
  int Probes(void* lib) {
    auto count = reinterpret_cast<int (*)()>(dlsym(lib, "TestProbeCount"));
    return count ? count() : -1;
  }
  std::string MediaFile(const std::string& name, const std::string& bytes = "media bytes") {
    const std::string path = media + "/" + name;
    mvtest::WriteFile(path, bytes);
    return path;
  }
  // The library FourCC the decode front stamped on the file's description.
  uint32_t Answer(const std::string& path, uint32_t fourcc = 0) {
    const std::wstring w = mvtest::WidePath(path);
    MEDIA_FILE_INFO* info = front.GetMediaInfo(w.c_str(), fourcc);
    // 0 when no library described the file; ReleaseMediaInfo must accept the null info too.
    const uint32_t lib = info ? info->dwLibFourCC : 0;
    front.ReleaseMediaInfo(info);
    return lib;
  }
  std::vector<std::string> CacheFiles() {
    std::vector<std::string> out;
    const std::string dir = std::string(getenv("TMPDIR")) + "/.MediaCaches";
    if (!std::filesystem::exists(dir)) return out;
    for (const auto& e : std::filesystem::directory_iterator(dir)) out.push_back(e.path().string());
    return out;
  }

  mvtest::FrontApi front;
  std::string appDir;
  std::string media;
  void* avp = nullptr;
  void* other = nullptr;
};

}  // namespace

TEST_F(Registry, AvpLibraryComesFirstWhateverTheListingOrder) {
  EXPECT_EQ(Answer(MediaFile("clip.mpg")), kAvp);
  // What the "AVP " library refuses, the next one answers.
  EXPECT_EQ(Answer(MediaFile("other-only.mpg")), kOther);
  auto inits = reinterpret_cast<int (*)()>(dlsym(avp, "TestInitCount"));
  EXPECT_EQ(inits(), 1);
}

// A named FourCC asks that library only: "AVP " is never probed for a.mpg, a file it refuses is
// not passed on to the other, and an unknown FourCC gets nothing.
TEST_F(Registry, AFourCCAsksThatLibraryOnly) {
  EXPECT_EQ(Answer(MediaFile("a.mpg"), kOther), kOther);
  EXPECT_EQ(Probes(avp), 0);
  EXPECT_EQ(Answer(MediaFile("other-only.mpg"), kAvp), 0u);
  EXPECT_EQ(Answer(MediaFile("b.mpg"), FourCC("NONE")), 0u);
}

// The builds' GetOffset markers (1.0 for "AVP ", 2.0 for the other) show whose decoder ADInit
// made; FourCC 0 uses the library recorded for the file.
TEST_F(Registry, DecodersComeFromTheLibraryAskedForOrTheOneThatKnowsTheFile) {
  const std::wstring path = mvtest::WidePath(MediaFile("other-only.mpg"));
  // The cache says "TST1" made the description; "AVP " is still asked.
  AudioDecoder* a = front.ADInit(path.c_str(), nullptr, nullptr, kAvp);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->GetOffset(), 1.0);
  front.ADRelease(a);
  a = front.ADInit(path.c_str(), nullptr, nullptr, 0);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->GetOffset(), 2.0);
  front.ADRelease(a);
  // Neither test library makes video decoders.
  EXPECT_EQ(front.VDInit(path.c_str(), nullptr, nullptr, 0), nullptr);
  EXPECT_EQ(front.ADInit(path.c_str(), nullptr, nullptr, FourCC("NONE")), nullptr);
  front.ADRelease(nullptr);
  front.VDRelease(nullptr);
}

// No cache file may appear when every entry point refuses a null path.
TEST_F(Registry, NullPathGivesNullWithoutTouchingTheCache) {
  EXPECT_EQ(front.VDInit(nullptr, nullptr, nullptr, 0), nullptr);
  EXPECT_EQ(front.ADInit(nullptr, nullptr, nullptr, 0), nullptr);
  EXPECT_EQ(front.GetMediaInfo(nullptr, 0), nullptr);
  EXPECT_TRUE(CacheFiles().empty());
  front.ReleaseMediaInfo(nullptr);
}

// The first request probes once and writes one cache file; the second is served without probing.
TEST_F(Registry, SecondRequestIsServedFromTheCache) {
  const std::string path = MediaFile("clip.vob");
  EXPECT_EQ(Answer(path), kAvp);
  EXPECT_EQ(Probes(avp), 1);
  ASSERT_EQ(CacheFiles().size(), 1u);
  const std::wstring w = mvtest::WidePath(path);
  MEDIA_FILE_INFO* info = front.GetMediaInfo(w.c_str(), 0);
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(Probes(avp), 1);
  EXPECT_EQ(info->pfnRelease, nullptr);  // read from the cache
  // The cached description keeps what TestFileDecoder wrote: its name, program 7 and a
  // 320-pixel-wide video stream.
  EXPECT_STREQ(info->szFormatName, L"AVP test");
  ASSERT_EQ(info->nProgramCount, 1);
  EXPECT_EQ(info->pPrograms[0].dwProgramID, 7u);
  ASSERT_EQ(info->pPrograms[0].nVideoCount, 1);
  EXPECT_EQ(info->pPrograms[0].pVideoStreams[0].videoInfo.nWidth, 320);
  front.ReleaseMediaInfo(info);
  // A new version of the file is probed again.
  mvtest::WriteFile(path, std::string("longer media bytes"));
  // The rewritten file differs in size from the cached one, so it is probed again.
  EXPECT_EQ(Answer(path), kAvp);
  EXPECT_EQ(Probes(avp), 2);
}

// A cache file cut to half, with one byte overwritten, is a miss: the file is probed again, the
// cache is rewritten to its former bytes, and the next request hits.
TEST_F(Registry, DamagedCacheFileIsAMissAndIsReplaced) {
  const std::string path = MediaFile("clip.vob");
  EXPECT_EQ(Answer(path), kAvp);
  ASSERT_EQ(CacheFiles().size(), 1u);
  const std::string cache = CacheFiles()[0];
  const std::vector<uint8_t> good = mvtest::ReadFile(cache);
  std::vector<uint8_t> damaged = good;
  damaged.resize(damaged.size() / 2);
  damaged[16 + 788] = 0xFF;
  mvtest::WriteFile(cache, damaged);
  EXPECT_EQ(Answer(path), kAvp);
  EXPECT_EQ(Probes(avp), 2);
  EXPECT_EQ(mvtest::ReadFile(cache), good);
  EXPECT_EQ(Answer(path), kAvp);
  EXPECT_EQ(Probes(avp), 2);
}

// The "AVP " request overwrites the "TST1" entry, so the request without FourCC is a hit and
// neither counter moves.
TEST_F(Registry, AnEntryOfAnotherLibraryIsReplacedWhenAvpIsAskedFor) {
  const std::string path = MediaFile("a.mpg");
  EXPECT_EQ(Answer(path, kOther), kOther);
  EXPECT_EQ(Answer(path, kAvp), kAvp);
  EXPECT_EQ(Probes(avp), 1);
  EXPECT_EQ(Answer(path, 0), kAvp);  // the file now holds the "AVP " entry
  EXPECT_EQ(Probes(avp), 1);
  EXPECT_EQ(Probes(other), 1);
}

// Only a regular file named disable_media_cache in the working directory turns the cache off: with
// the folder, two requests probe once; with the file, both probe, taking the count to 3.
TEST_F(Registry, DisableMediaCacheFileSwitchesTheCacheOff) {
  const std::string path = MediaFile("clip.vob");
  const std::string work = mvtest::MakeTempDir("cwd");
  char saved[4096];
  ASSERT_NE(getcwd(saved, sizeof(saved)), nullptr);
  ASSERT_EQ(chdir(work.c_str()), 0);
  // A folder of that name does not count.
  std::filesystem::create_directory(work + "/disable_media_cache");
  Answer(path);
  Answer(path);
  EXPECT_EQ(Probes(avp), 1);
  std::filesystem::remove(work + "/disable_media_cache");
  mvtest::WriteFile(work + "/disable_media_cache", std::string());
  Answer(path);
  Answer(path);
  EXPECT_EQ(Probes(avp), 3);
  ASSERT_EQ(chdir(saved), 0);
}

// Two 10-byte files with equal names and modification times in different folders each get probed
// and cached on their own.
TEST_F(Registry, EqualNamesTimesAndSizesInOtherFoldersDoNotShareACacheFile) {
  const std::string a = mvtest::MakeTempDir("disc") + "/VTS_01_1.VOB";
  const std::string b = mvtest::MakeTempDir("disc") + "/VTS_01_1.VOB";
  mvtest::WriteFile(a, std::string("same size!"));
  mvtest::WriteFile(b, std::string("same size?"));
  const struct utimbuf when = {1600000000, 1600000000};
  utime(a.c_str(), &when);
  utime(b.c_str(), &when);
  Answer(a);
  Answer(b);
  EXPECT_EQ(Probes(avp), 2);
  EXPECT_EQ(CacheFiles().size(), 2u);
}

// The fixture's own reference keeps the "AVP " library loaded through the front's release, so its
// init counter goes on to 2 instead of restarting.
TEST_F(Registry, InitAgainReleasesAndReloads) {
  ASSERT_EQ(front.DecLibInit(0), 0);
  auto inits = reinterpret_cast<int (*)()>(dlsym(avp, "TestInitCount"));
  EXPECT_EQ(inits(), 2);
  EXPECT_EQ(Answer(MediaFile("clip.mpg")), kAvp);
}

// After DecLibInit fails on a missing folder, no library answers any more, not even those loaded
// in SetUp.
TEST_F(Registry, AMissingApplicationFolderFails) {
  setenv("MORVANTA_APP_DIR", (appDir + "/missing").c_str(), 1);
  EXPECT_EQ(front.DecLibInit(0), -1);
  EXPECT_EQ(Answer(MediaFile("clip.mpg")), 0u);
}
