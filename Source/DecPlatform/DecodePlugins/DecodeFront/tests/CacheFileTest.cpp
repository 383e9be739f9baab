// The cache file format, its names and folder, and the pruning, on records
// and files built in the test.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "CacheRecord.h"
#include "DecodeFront.h"
#include "MediaCache.h"
#include "PortTypes.h"
#include "TestFiles.h"

namespace {

// Frees each record, built or parsed, with AVInfoRelease when its InfoPtr goes out of scope.
struct InfoDeleter {
  void operator()(MEDIA_FILE_INFO* p) const { AVInfoRelease(p); }
};
using InfoPtr = std::unique_ptr<MEDIA_FILE_INFO, InfoDeleter>;

// Two programs; the second with every kind of record.
InfoPtr SampleRecord() {
  // Counts built here: 2 programs, 3 streams (1 video in the first program, 2 audio in the
  // second), 1 subpicture stream and 3 chapters. The size test below multiplies these out.
  InfoPtr info(AVInfoCreate());
  info->dwFourCC = FourCC("MPG ");
  wcscpy(info->szFormatName, L"MPEG-2 program stream");
  // Non-ASCII characters check that text survives the round trip.
  wcscpy(info->szFormatDesc, L"DVD VOB \u00e9t\u00e9");
  info->dwLibFourCC = FourCC("AVP ");
  info->nBitrate = 5000000;
  info->dDuration = 12.34;
  ProgramInfo* p0 = AVInfoAddProgram(info.get(), 1, 0x10);
  p0->dDuration = 12.0;
  StreamInfo* v = AVInfoAddStream(p0, AV_STREAM_TYPE_VIDEO, 0xE0, FourCC("MPG2"));
  v->videoInfo.nWidth = 720;
  v->videoInfo.nHeight = 576;
  v->videoInfo.dFrameRate = 25.0;
  v->videoInfo.dwFlags = 2;
  // This start time and the negative start offset below check that 64-bit and signed fields come
  // back as written.
  v->llStartTime = 3600000;
  wcscpy(v->szCodecName, L"mpeg2video");
  ProgramInfo* p1 = AVInfoAddProgram(info.get(), 2, 0x20);
  StreamInfo* a = AVInfoAddStream(p1, AV_STREAM_TYPE_AUDIO, 0x80, FourCC("AC3 "));
  a->audioInfo.nSampleRate = 48000;
  a->audioInfo.nChannels = 2;
  a->audioInfo.dDuration = 11.5;
  a->llStartOffset = -7;
  AVInfoAddStream(p1, AV_STREAM_TYPE_AUDIO, 0x81, FourCC("AC3 "));
  SubPicStreamInfo* s = AVInfoAddSubPicStream(p1, 1, 0x20, FourCC("SUBP"));
  s->byData[0] = 0xAB;
  // Setting the first and the last of the 768 data bytes catches a copy that is too short or
  // shifted.
  s->byData[767] = 0xCD;
  AVInfoInitChapters(p1, 3);
  // A mark in the last chapter's last data byte checks the chapters' order and size.
  p1->pChapters[2].byData[7] = 0x5A;
  p1->dwAudioID = 0x80;
  return info;
}

// Compares field by field. Counts are asserted first, so the loops below index the same number of
// items on both sides.
void ExpectSame(const MEDIA_FILE_INFO& a, const MEDIA_FILE_INFO& b) {
  EXPECT_EQ(a.dwFourCC, b.dwFourCC);
  EXPECT_STREQ(a.szFormatName, b.szFormatName);
  EXPECT_STREQ(a.szFormatDesc, b.szFormatDesc);
  EXPECT_EQ(a.dwLibFourCC, b.dwLibFourCC);
  EXPECT_EQ(a.nBitrate, b.nBitrate);
  EXPECT_EQ(a.dDuration, b.dDuration);
  ASSERT_EQ(a.nProgramCount, b.nProgramCount);
  for (int i = 0; i < a.nProgramCount; ++i) {
    const ProgramInfo& p = a.pPrograms[i];
    const ProgramInfo& q = b.pPrograms[i];
    EXPECT_EQ(p.dwProgramNumber, q.dwProgramNumber);
    EXPECT_EQ(p.dwProgramID, q.dwProgramID);
    EXPECT_EQ(p.dDuration, q.dDuration);
    EXPECT_EQ(p.dwAudioID, q.dwAudioID);
    ASSERT_EQ(p.nVideoCount, q.nVideoCount);
    ASSERT_EQ(p.nAudioCount, q.nAudioCount);
    ASSERT_EQ(p.nSubPicCount, q.nSubPicCount);
    ASSERT_EQ(p.nChapterCount, q.nChapterCount);
    for (int k = 0; k < p.nVideoCount + p.nAudioCount; ++k) {
      // Index k walks the video streams and then the audio streams as one list.
      const StreamInfo& s = k < p.nVideoCount ? p.pVideoStreams[k] : p.pAudioStreams[k - p.nVideoCount];
      const StreamInfo& t = k < q.nVideoCount ? q.pVideoStreams[k] : q.pAudioStreams[k - q.nVideoCount];
      EXPECT_EQ(s.nType, t.nType);
      EXPECT_EQ(s.dwStreamID, t.dwStreamID);
      EXPECT_EQ(s.dwFourCC, t.dwFourCC);
      EXPECT_STREQ(s.szCodecName, t.szCodecName);
      EXPECT_EQ(0, memcmp(&s.videoInfo, &t.videoInfo, sizeof(xVideoInfo)));
      EXPECT_EQ(s.audioInfo.nSampleRate, t.audioInfo.nSampleRate);
      EXPECT_EQ(s.audioInfo.dDuration, t.audioInfo.dDuration);
      EXPECT_EQ(s.llStartTime, t.llStartTime);
      EXPECT_EQ(s.llStartOffset, t.llStartOffset);
    }
    for (int k = 0; k < p.nSubPicCount; ++k) {
      EXPECT_EQ(p.pSubPicStreams[k].dwStreamID, q.pSubPicStreams[k].dwStreamID);
      EXPECT_EQ(0, memcmp(p.pSubPicStreams[k].byData, q.pSubPicStreams[k].byData, 768));
    }
    for (int k = 0; k < p.nChapterCount; ++k)
      EXPECT_EQ(0, memcmp(p.pChapters[k].byData, q.pChapters[k].byData, 8));
  }
}

// Writes v little-endian at byte offset at, to plant damaged header or count values.
void PutU32(std::vector<uint8_t>& f, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) f[at + size_t(i)] = uint8_t(v >> (8 * i));
}

}  // namespace

TEST(CacheFile, RecordsAreWrittenFieldByFieldAtTheirFixedSizes) {
  InfoPtr info = SampleRecord();
  const std::vector<uint8_t> file = BuildCacheFile(info.get());
  const size_t payload = kMediaInfoBytes + 2 * kProgramInfoBytes + 3 * kStreamInfoBytes + kSubPicInfoBytes +
                         3 * kChapterBytes;
  // The file is a 16-byte header followed by each record at its fixed size, with nothing else.
  ASSERT_EQ(file.size(), 16 + payload);
  EXPECT_EQ(file[0], 0x06);
  EXPECT_EQ(file[2], 0x02);
  EXPECT_EQ(file[4], 1);                        // one entry
  EXPECT_EQ(0, memcmp(&file[8], "AVP ", 4));    // the library's FourCC
  // The payload length is read little-endian from bytes 12 and 13 and equals the records' total.
  EXPECT_EQ(file[12] | (file[13] << 8), int(payload));
  EXPECT_EQ(0, memcmp(&file[16], "MPG ", 4));
  // Characters take four bytes each, so 'M' is followed by a zero byte.
  EXPECT_EQ(file[20], 'M');  // the format name as 32-bit characters
  EXPECT_EQ(file[21], 0);

  InfoPtr back(ParseCacheFile(file.data(), file.size(), 0));
  ASSERT_TRUE(back);
  // A parsed record has no release function of its own, so ReleaseMediaInfo frees it with
  // AVInfoRelease.
  EXPECT_EQ(back->pfnRelease, nullptr);
  ExpectSame(*info, *back);
}

TEST(CacheFile, DamagedOrForeignFilesAreMisses) {
  InfoPtr info = SampleRecord();
  const std::vector<uint8_t> good = BuildCacheFile(info.get());
  struct Case {
    const char* what;
    void (*damage)(std::vector<uint8_t>&);
  } cases[] = {
      {"older version", [](std::vector<uint8_t>& f) { PutU32(f, 0, 0x00020005); }},
      {"no entries", [](std::vector<uint8_t>& f) { PutU32(f, 4, 0); }},
      {"payload 799", [](std::vector<uint8_t>& f) { PutU32(f, 12, 799); }},
      {"payload past the end", [](std::vector<uint8_t>& f) { PutU32(f, 12, 0x7FFFFFFF); }},
      {"payload length 0 (half written)", [](std::vector<uint8_t>& f) { PutU32(f, 12, 0); }},
      {"huge program count", [](std::vector<uint8_t>& f) { PutU32(f, 16 + 788, 0x7FFFFFFF); }},
      {"negative program count", [](std::vector<uint8_t>& f) { PutU32(f, 16 + 788, 0xFFFFFFFF); }},
      {"huge video count", [](std::vector<uint8_t>& f) { PutU32(f, 16 + 800 + 28, 0x01000000); }},
      {"huge chapter count", [](std::vector<uint8_t>& f) { PutU32(f, 16 + 800 + 64 + 1148 + 56, 0x40000000); }},
      {"trailing bytes", [](std::vector<uint8_t>& f) {
         f.push_back(0);
         // Keeps the length field matching the grown file, so only the extra payload byte is
         // wrong.
         PutU32(f, 12, uint32_t(f.size() - 16));
       }},
  };
  // Each case damages its own copy of the good file, and the parse must give a miss rather than a
  // record.
  for (const Case& c : cases) {
    std::vector<uint8_t> f = good;
    c.damage(f);
    InfoPtr back(ParseCacheFile(f.data(), f.size(), 0));
    EXPECT_FALSE(back) << c.what;
  }
  // Every cut of the file is a miss, never an overrun.
  for (size_t n = 0; n < good.size(); n += 7) {
    // Cuts at 0, 7, 14 and so on, each shorter than the whole file.
    InfoPtr back(ParseCacheFile(good.data(), n, 0));
    EXPECT_FALSE(back) << "cut at " << n;
  }
  // An entry written by another library does not answer for "AVP ".
  std::vector<uint8_t> other = good;
  memcpy(&other[8], "TST1", 4);
  // The entry now names "TST1", so a request for "AVP " misses, while FourCC 0 accepts an entry
  // from any library.
  InfoPtr miss(ParseCacheFile(other.data(), other.size(), FourCC("AVP ")));
  EXPECT_FALSE(miss);
  InfoPtr any(ParseCacheFile(other.data(), other.size(), 0));
  EXPECT_TRUE(any);
}

TEST(CacheFile, NamesCarryFileNameFolderTimeAndSize) {
  // The tail for this stamp is 39 bytes: "_", 16 hex digits, then "_1700000000_4096.cache". The
  // 250-character name below is cut to 100 bytes and becomes 139.
  const FileStamp stamp{1700000000, 4096};
  const std::string a = CacheFileName("/media/dvd1/VIDEO_TS/a:b.mpg", stamp);
  EXPECT_EQ(a.rfind("a_b.mpg_", 0), 0u) << a;
  EXPECT_NE(a.find("_1700000000_4096.cache"), std::string::npos) << a;
  // The name is the base, an underscore, 16 hex digits of the folder hash, then the time and size;
  // no folder text appears.
  EXPECT_EQ(a.size(), std::string("a_b.mpg_").size() + 16 + std::string("_1700000000_4096.cache").size());
  // VOB sets of two discs: same name, time and size, other folders.
  EXPECT_NE(CacheFileName("/media/dvd1/VIDEO_TS/VTS_01_1.VOB", stamp),
            CacheFileName("/media/dvd2/VIDEO_TS/VTS_01_1.VOB", stamp));
  // The same path and stamp always give the same name, and a one-second change of mtime gives
  // another.
  EXPECT_EQ(CacheFileName("/m/x.vob", stamp), CacheFileName("/m/x.vob", stamp));
  EXPECT_NE(CacheFileName("/m/x.vob", stamp), CacheFileName("/m/x.vob", FileStamp{1700000001, 4096}));
  // Long names stay within a file name's limit.
  EXPECT_LT(CacheFileName("/m/" + std::string(250, 'x'), stamp).size(), 200u);
}

TEST(CacheFile, CacheFolderIsUnderTheTemporaryFolderNeverTheRoot) {
  // TMPDIR is saved and restored because CacheFolder reads it on every call.
  const std::string saved = getenv("TMPDIR");
  struct Case {
    const char* tmpdir;
    const char* folder;
  } cases[] = {{"/tmp", "/tmp/.MediaCaches"},
               {"/tmp/", "/tmp/.MediaCaches"},
               {"/var/tmp//", "/var/tmp/.MediaCaches"},
               {"/", "/.MediaCaches"},
               {nullptr, "/tmp/.MediaCaches"}};
  // Trailing slashes are removed, "/" stays so the folder is "/.MediaCaches", and an unset TMPDIR
  // falls back to /tmp.
  for (const Case& c : cases) {
    if (c.tmpdir)
      setenv("TMPDIR", c.tmpdir, 1);
    else
      unsetenv("TMPDIR");
    EXPECT_EQ(CacheFolder(), c.folder) << (c.tmpdir ? c.tmpdir : "(unset)");
  }
  setenv("TMPDIR", saved.c_str(), 1);
  wchar_t wide[512];
  EXPECT_EQ(sysGetTempPath(wide, 512), int(saved.size()));
  char narrow[1024];
  // 13 is the length of "/.MediaCaches"; the return excludes the terminator.
  EXPECT_EQ(sysGetCachePathA(narrow, 1024), int(saved.size() + 13));
  EXPECT_EQ(std::string(narrow), saved + "/.MediaCaches");
}

TEST(CacheFile, CacheFolderIsPrivateAndNotFollowedThroughALink) {
  // A fresh temporary folder keeps the test away from the user's real cache.
  const std::string tmp = mvtest::MakeTempDir("tmp");
  setenv("TMPDIR", tmp.c_str(), 1);
  const int fd = OpenCacheFolder();
  ASSERT_GE(fd, 0);
  close(fd);
  struct stat st;
  ASSERT_EQ(lstat((tmp + "/.MediaCaches").c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  // Created as a real folder, not a link, with mode 0700.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // A folder left open to others is closed again.
  chmod((tmp + "/.MediaCaches").c_str(), 0777);
  // Opening again repairs the 0777 mode back to 0700.
  close(OpenCacheFolder());
  ASSERT_EQ(lstat((tmp + "/.MediaCaches").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  // A link planted in its place is not used: nothing is written through it.
  const std::string other = mvtest::MakeTempDir("tmp");
  const std::string elsewhere = mvtest::MakeTempDir("planted");
  ASSERT_EQ(symlink(elsewhere.c_str(), (other + "/.MediaCaches").c_str()), 0);
  setenv("TMPDIR", other.c_str(), 1);
  // mkdir meets the existing link and reports EEXIST, then the O_NOFOLLOW open refuses it, so the
  // result is -1.
  EXPECT_LT(OpenCacheFolder(), 0);
  const std::string media = mvtest::MakeTempDir("m") + "/clip.mpg";
  mvtest::WriteFile(media, std::string("data"));
  InfoPtr info = SampleRecord();
  const std::wstring wmedia(media.begin(), media.end());
  // Without a usable cache folder the write reports 0, and the planted target stays empty.
  EXPECT_EQ(WriteCacheInfo(wmedia.c_str(), info.get()), 0);
  EXPECT_TRUE(std::filesystem::is_empty(elsewhere));
}

TEST(CacheFile, WritesAreRenamedIntoPlaceAndReadBack) {
  const std::string tmp = mvtest::MakeTempDir("tmp");
  setenv("TMPDIR", tmp.c_str(), 1);
  const std::string media = mvtest::MakeTempDir("m") + "/clip.mpg";
  mvtest::WriteFile(media, std::string("some media bytes"));
  const std::wstring wmedia(media.begin(), media.end());
  InfoPtr info = SampleRecord();
  ASSERT_EQ(WriteCacheInfo(wmedia.c_str(), info.get()), 1);
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(tmp + "/.MediaCaches"))
    names.push_back(e.path().filename().string());
  ASSERT_EQ(names.size(), 1u);  // no temporary file left behind
  EXPECT_EQ(names[0].rfind("clip.mpg_", 0), 0u);
  // A read with FourCC 0 accepts the entry whichever library wrote it.
  InfoPtr back(ReadCacheInfo(wmedia.c_str(), 0));
  ASSERT_TRUE(back);
  ExpectSame(*info, *back);
  // The entry belongs to "AVP ", so a request for "TST1" misses.
  InfoPtr otherLib(ReadCacheInfo(wmedia.c_str(), FourCC("TST1")));
  EXPECT_FALSE(otherLib);
  // An empty media file is never cached.
  mvtest::WriteFile(media, std::string());
  // Size 0 makes ReadCacheInfo return before it opens the cache folder.
  InfoPtr empty(ReadCacheInfo(wmedia.c_str(), 0));
  EXPECT_FALSE(empty);
}

namespace {

// count files in a fresh cache folder, file i with access time base + i / group.
std::string MakeCacheFiles(int count, int group) {
  const std::string tmp = mvtest::MakeTempDir("tmp");
  setenv("TMPDIR", tmp.c_str(), 1);
  close(OpenCacheFolder());
  const std::string dir = tmp + "/.MediaCaches";
  for (int i = 0; i < count; ++i) {
    const std::string path = dir + "/f" + std::to_string(i) + ".cache";
    const int fd = open(path.c_str(), O_CREAT | O_WRONLY, 0600);
    // times[0] is the access time, base plus i / group; times[1] is the modification time, the
    // same for every file. With group 2, f0 and f1 share one access time.
    const struct timespec times[2] = {{1000000 + i / group, 0}, {1000000, 0}};
    futimens(fd, times);
    close(fd);
  }
  // A file without the ".cache" ending, which pruning must leave alone.
  mvtest::WriteFile(dir + "/keep.txt", std::string("not a cache file"));
  return dir;
}

}  // namespace

TEST(CacheFile, PruningKeepsTheMostRecentlyUsed) {
  // kCacheKeep + 3 files with rising access times, so f0, f1 and f2 are the oldest and are the
  // ones deleted.
  const std::string dir = MakeCacheFiles(int(kCacheKeep) + 3, 1);
  CheckCache();
  size_t left = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir)) left += e.path().extension() == ".cache";
  EXPECT_EQ(left, kCacheKeep);
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(std::filesystem::exists(dir + "/f" + std::to_string(i) + ".cache"));
  EXPECT_TRUE(std::filesystem::exists(dir + "/f3.cache"));
  EXPECT_TRUE(std::filesystem::exists(dir + "/keep.txt"));
}

TEST(CacheFile, PruningCountsFilesWithEqualAccessTimes) {
  // Pairs share their access times; all of them count.
  const std::string dir = MakeCacheFiles(int(kCacheKeep) + 10, 2);
  CheckCache();
  size_t left = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir)) left += e.path().extension() == ".cache";
  EXPECT_EQ(left, kCacheKeep);
  // The ten oldest, f0 to f9, hold five access times. f10 and f11 share the next one, so the cut
  // does not split a tie.
  for (int i = 0; i < 10; ++i) EXPECT_FALSE(std::filesystem::exists(dir + "/f" + std::to_string(i) + ".cache"));
}

TEST(CacheFile, SettingAnAccessTimeLeavesTheFileAsItIs) {
  const std::string dir = mvtest::MakeTempDir("atime");
  const std::string path = dir + "/clip.mpg";
  ASSERT_TRUE(mvtest::WriteFile(path, std::string("abc")));
  // Sets the access time to 1000000000 and the modification time to 1100000000.
  const timespec times[2] = {{1000000000, 0}, {1100000000, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  const std::wstring wide(path.begin(), path.end());
  SetFileAccessTime(wide.c_str(), 1200000000);
  // A null path is accepted and does nothing.
  SetFileAccessTime(nullptr, 0);
  long long size = 0;
  // SetFileAccessTime left the access time unchanged, and size comes back as the 3 bytes written.
  EXPECT_EQ(GetFileLastAccessTime(wide.c_str(), &size), 1000000000);
  EXPECT_EQ(GetFileLastModifyTime(wide.c_str(), nullptr), 1100000000);
  EXPECT_EQ(size, 3);
}

TEST(DecodeFrontPaths, FileNameIsTheTextBehindTheLastSeparator) {
  struct Case {
    const char* path;
    const char* name;  // null: none
  } cases[] = {{"C:\\a/b\\c.mpg", "c.mpg"}, {"/a/b/c.mpg", "c.mpg"}, {"a\\b/c", "c"},
               {"clip.mpg", nullptr},      {"/dir/", ""}};
  // The cases mix both separators. A name with no separator gives null, and "/dir/" gives the
  // empty text after the final slash.
  for (const Case& c : cases) {
    const char* got = GetFileNameA(c.path);
    // Widened byte by byte, which works because the test paths are ASCII.
    const std::wstring wide(c.path, c.path + strlen(c.path));
    const wchar_t* wgot = GetFileName(wide.c_str());
    if (!c.name) {
      EXPECT_EQ(got, nullptr) << c.path;
      EXPECT_EQ(wgot, nullptr) << c.path;
    } else {
      ASSERT_NE(got, nullptr) << c.path;
      EXPECT_STREQ(got, c.name);
      ASSERT_NE(wgot, nullptr);
      EXPECT_EQ(std::wstring(wgot), std::wstring(c.name, c.name + strlen(c.name)));
    }
  }
  EXPECT_EQ(GetFileNameA(nullptr), nullptr);
}

TEST(DecodeFrontPaths, WideDirectoryListing) {
  const std::string dir = mvtest::MakeTempDir("d");
  // This UTF-8 name is 9 bytes but 7 characters wide.
  mvtest::WriteFile(dir + "/\xc3\xa9t\xc3\xa9.txt", std::string("x"));
  std::filesystem::create_directory(dir + "/sub");
  const std::wstring wdir(dir.begin(), dir.end());
  DIRW* d = opendirw(wdir.c_str());
  ASSERT_NE(d, nullptr);
  bool sawFile = false, sawDir = false;
  for (DIRW* e = readdirw(d); e; e = readdirw(d)) {
    // d_namlen counts wide characters, so "été.txt" gives 7.
    if (std::wstring(e->d_name) == L"\u00e9t\u00e9.txt") sawFile = e->d_namlen == 7;
    // 4 is DT_DIR.
    if (std::wstring(e->d_name) == L"sub") sawDir = e->d_type == 4;
  }
  closedirw(d);
  EXPECT_TRUE(sawFile);
  EXPECT_TRUE(sawDir);
  // A missing folder gives null, and readdirw returns null when given null.
  EXPECT_EQ(opendirw(L"/no/such/folder"), nullptr);
  EXPECT_EQ(readdirw(nullptr), nullptr);
}
