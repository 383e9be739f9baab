#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "DemuxHost.h"
#include "PortTypes.h"
#include "TestFiles.h"

namespace fs = std::filesystem;

namespace {

std::wstring Wide(const std::string& s) { return std::wstring(s.begin(), s.end()); }
std::string Narrow(const wchar_t* s) {
  std::string out;
  for (; *s; ++s) out += char(*s);
  return out;
}

// An application folder whose "Spliters" holds the two test plug-ins and
// entries the host must pass over.
class DemuxHostTest : public testing::Test {
 protected:
  void SetUp() override {
    m_app = mvtest::MakeTempDir("app");
    m_spliters = m_app + "/Spliters";
    fs::create_directories(m_spliters);
    const std::string built = std::string(getenv("MV_TEST_PLUGIN_DIR")) + "/demuxhost/";
    Copy(built + "dmpTestAlpha.dylib", "dmpTestAlpha.dylib");
    Copy(built + "dmpTestBeta.dylib", "dmpTestBeta.dylib");
    Copy(built + "dmpTestEmpty.dylib", "dmpTestEmpty.dylib");
    // Wrong prefix, wrong extension: a load would register Alpha twice.
    Copy(built + "dmpTestAlpha.dylib", "xdmpTestAlpha.dylib");
    Copy(built + "dmpTestAlpha.dylib", "dmpTestAlpha.dylib.old");
    mvtest::WriteFile(m_spliters + "/dmpBroken.dylib", std::string("not a library"));
    fs::create_directories(m_spliters + "/dmpFolder.dylib");
    // Opening a FIFO would block the loader.
    ASSERT_EQ(mkfifo((m_spliters + "/dmpFifo.dylib").c_str(), 0600), 0);
    setenv("MORVANTA_APP_DIR", m_app.c_str(), 1);
    m_files = mvtest::MakeTempDir("files");
  }
  void TearDown() override { AVUninitDemuxAdapter(); }

  void Copy(const std::string& from, const std::string& name) {
    fs::copy_file(from, m_spliters + "/" + name);
  }

  // Does Alpha come before Beta in the folder listing?
  bool AlphaListedFirst() const {
    DIR* dir = opendir(m_spliters.c_str());
    std::string first;
    while (const dirent* e = readdir(dir)) {
      const std::string name = e->d_name;
      if (name == "dmpTestAlpha.dylib" || name == "dmpTestBeta.dylib") {
        first = name;
        break;
      }
    }
    closedir(dir);
    return first == "dmpTestAlpha.dylib";
  }
  // The two names of equal priority in registration order.
  std::vector<std::string> Pair(const std::string& alpha, const std::string& beta) const {
    return AlphaListedFirst() ? std::vector<std::string>{alpha, beta}
                              : std::vector<std::string>{beta, alpha};
  }

  std::string File(const std::string& name, const std::vector<std::string>& refused) {
    std::string text;
    for (const auto& r : refused) text += r + "\n";
    if (text.empty()) text = "\n";
    const std::string path = m_files + "/" + name;
    mvtest::WriteFile(path, text);
    return path;
  }

  // Names of the media-information entries AVGetMediaInfo tries, in order:
  // each round refuses every entry that answered before.
  std::vector<std::string> ProbeOrder(const std::string& name, const std::wstring& path) {
    std::vector<std::string> order;
    for (int round = 0; round < 20; ++round) {
      File(name, order);
      MEDIA_FILE_INFO* info = AVGetMediaInfo(path.c_str());
      if (!info) break;
      order.push_back(Narrow(info->szFormatName));
      AVReleaseMediaInfo(info);
    }
    return order;
  }

  // Names of the demuxers AVDemuxFileCreate tries for fourcc, in order.
  std::vector<std::string> DemuxOrder(uint32_t fourcc) {
    std::vector<std::string> order;
    for (int round = 0; round < 20; ++round) {
      const std::string path = File("demux.bin", order);
      DEMUX_HANDLE h = AVDemuxFileCreate(Wide(path).c_str(), fourcc, 0, nullptr);
      if (!h) break;
      order.push_back(BlockText(h));
      AVDemuxDestroy(h);
    }
    return order;
  }

  static std::string BlockText(DEMUX_HANDLE h) {
    MEDIA_BLOCK* block = AVDemuxCreateBlock(MEDIA_BLOCK_AUDIO, AVDemuxGetMaxBlockSize(h));
    std::string text;
    if (AVDemuxGetBlock(h, block, STREAM_GET_NEXT) == 1)
      text.assign(reinterpret_cast<char*>(block->pBuffer), size_t(block->nDataEnd));
    AVDemuxDestroyBlock(block);
    return text;
  }

  std::string m_app, m_spliters, m_files;
};

std::vector<std::string> Concat(std::vector<std::vector<std::string>> parts) {
  std::vector<std::string> all;
  for (auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

TEST_F(DemuxHostTest, RegistryIsOrderedByPriorityThenRegistration) {
  ASSERT_EQ(AVInitDemuxAdapter(), 1);
  std::vector<std::string> names;
  for (int i = 0; i < AVGetMediaInfoSupportCount(); ++i) {
    const FILE_INFO_ITEM* item = AVGetMediaInfoSupportItem(i);
    ASSERT_NE(item, nullptr);
    EXPECT_NE(item->hLibrary, nullptr);
    names.push_back(Narrow(item->info.szName));
  }
  EXPECT_EQ(names, Concat({Pair("Alpha Info High", "Beta Info High"),
                           Pair("Alpha Info Mid", "Beta Info Mid"), {"Alpha Info Low"}}));
  EXPECT_EQ(AVGetMediaInfoSupportItem(-1), nullptr);
  EXPECT_EQ(AVGetMediaInfoSupportItem(AVGetMediaInfoSupportCount()), nullptr);

  // Equal priorities within one table keep table order.
  const std::vector<std::string> mids =
      AlphaListedFirst() ? std::vector<std::string>{"Alpha Mid", "Alpha Mid 2", "Beta Mid"}
                         : std::vector<std::string>{"Beta Mid", "Alpha Mid", "Alpha Mid 2"};
  EXPECT_EQ(DemuxOrder(FourCC("TST1")),
            Concat({Pair("Alpha High", "Beta High"), mids, {"Alpha Low"}}));
}

TEST_F(DemuxHostTest, DemuxerFourCCsAreComparedExactly) {
  AVInitDemuxAdapter();
  EXPECT_EQ(DemuxOrder(FourCC("TST2")), std::vector<std::string>{"Alpha Other"});
  EXPECT_TRUE(DemuxOrder(FourCC("tst2")).empty());
  EXPECT_TRUE(DemuxOrder(FourCC("TST ")).empty());
}

TEST_F(DemuxHostTest, ProbingTriesEntriesClaimingTheExtensionFirst) {
  AVInitDemuxAdapter();
  struct Case {
    std::string file;
    std::wstring path;
    std::vector<std::string> order;
  };
  const std::string dir = m_files + "/";
  const std::vector<std::string> all = Concat({Pair("Alpha Info High", "Beta Info High"),
                                               Pair("Alpha Info Mid", "Beta Info Mid"),
                                               {"Alpha Info Low"}});
  const Case cases[] = {
      // Upper case is lowered; ".tsa" entries by priority, then the rest.
      {"clip.TSA", Wide(dir + "clip.TSA"),
       {"Alpha Info High", "Beta Info Mid", "Alpha Info Low", "Beta Info High", "Alpha Info Mid"}},
      {"clip.tsb", Wide(dir + "clip.tsb"),
       Concat({Pair("Alpha Info High", "Beta Info High"), {"Alpha Info Mid"},
               {"Beta Info Mid", "Alpha Info Low"}})},
      // Cut at ":": ".iso" is claimed by nobody.
      {"disc.iso", Wide(dir + "disc.iso:VTS_01"), all},
      // A substring match: ".ts" is in every list.
      {"clip.ts", Wide(dir + "clip.ts"), all},
  };
  for (const Case& c : cases) EXPECT_EQ(ProbeOrder(c.file, c.path), c.order) << c.file;

  // A path without any "." is claimed by every list: registry order.
  ASSERT_EQ(chdir(m_files.c_str()), 0);
  EXPECT_EQ(ProbeOrder("noext", L"noext"), all);
}

TEST_F(DemuxHostTest, FileCreateWithoutFourCCOpensTheProbedFormat) {
  AVInitDemuxAdapter();
  // The .tsb pass reaches "Alpha Info Mid" (TST2) once both High entries refuse.
  const std::string path = File("pick.tsb", {"Alpha Info High", "Beta Info High"});
  DEMUX_HANDLE h = AVDemuxFileCreate(Wide(path).c_str(), 0, 0, nullptr);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(BlockText(h), "Alpha Other");
  AVDemuxDestroy(h);

  // Nobody recognises it: no record, no demuxer.
  const std::string none = File("none.tsb", {"Alpha Info High", "Beta Info High", "Alpha Info Mid",
                                             "Beta Info Mid", "Alpha Info Low"});
  EXPECT_EQ(AVDemuxFileCreate(Wide(none).c_str(), 0, 0, nullptr), nullptr);
  EXPECT_EQ(AVDemuxFileCreate(L"/no/such/file.tsa", FourCC("TST1"), 0, nullptr), nullptr);
}

TEST_F(DemuxHostTest, HandlesForwardToTheChosenDemuxer) {
  AVInitDemuxAdapter();
  const std::string path = File("fwd.bin", {"Alpha High", "Beta High", "Beta Mid"});
  DEMUX_HANDLE alpha = AVDemuxFileCreate(Wide(path).c_str(), FourCC("TST1"), 0, nullptr);
  ASSERT_NE(alpha, nullptr);
  EXPECT_EQ(BlockText(alpha), "Alpha Mid");
  EXPECT_EQ(AVDemuxGetMaxBlockSize(alpha), 4096);
  EXPECT_EQ(AVDemuxSeek(alpha, 5000, 4, 7), 5000 + 4000 + 7);
  MEDIA_BLOCK* block = AVDemuxCreateBlock(MEDIA_BLOCK_VIDEO, 64);
  ASSERT_EQ(AVDemuxGetBlock(alpha, block, STREAM_GET_STREAM), 1);
  EXPECT_EQ(block->dwFlags, uint32_t(STREAM_GET_STREAM));
  AVDemuxDestroyBlock(block);
  EXTRA_DATA* extra = AVDemuxGetExtraData(alpha, 9);
  ASSERT_NE(extra, nullptr);
  EXPECT_EQ(extra->nSize[0], 9);
  AVDemuxReleaseExtraData(extra);
  // The owned reader's read-ahead switch reports the previous state.
  EXPECT_EQ(AVDemuxEnableMultiThread(alpha, 1), 0);
  EXPECT_EQ(AVDemuxEnableMultiThread(alpha, 0), 1);
  AVDemuxDestroy(alpha);

  // Beta's table has no GetExtraData.
  File("fwd.bin", {"Alpha High", "Alpha Mid", "Alpha Mid 2", "Alpha Low"});
  DEMUX_HANDLE beta = AVDemuxFileCreate(Wide(path).c_str(), FourCC("TST1"), 0, nullptr);
  ASSERT_NE(beta, nullptr);
  EXPECT_EQ(BlockText(beta), "Beta High");
  EXPECT_EQ(AVDemuxGetExtraData(beta, 1), nullptr);
  AVDemuxDestroy(beta);
}

TEST_F(DemuxHostTest, CreateOnTheCallersReaderLeavesItTheCallers) {
  AVInitDemuxAdapter();
  const std::string path = File("reader.bin", {});
  STREAM_READER* reader = AVIoStreamCreate(STREAM_IO_FILE, Wide(path).c_str(), 1);
  ASSERT_NE(reader, nullptr);
  DEMUX_HANDLE h = AVDemuxCreate(*reader, FourCC("TST1"), 0, nullptr);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(AVDemuxEnableMultiThread(h, 1), 0);
  EXPECT_EQ(EnableMultiThread(reader, 0), 0);  // the handle did not switch it on
  AVDemuxDestroy(h);
  // Still usable after the handle is gone.
  EXPECT_GT(reader->GetLength(reader->hStream), 0);
  AVIoStreamRelease(reader);
  EXPECT_EQ(EnableMultiThread(nullptr, 1), 0);
}

TEST_F(DemuxHostTest, NullHandlesAndBlocksGiveNothing) {
  EXPECT_EQ(AVDemuxGetMaxBlockSize(nullptr), 0);
  EXPECT_EQ(AVDemuxGetBlock(nullptr, nullptr, STREAM_GET_NEXT), 0);
  EXPECT_EQ(AVDemuxSeek(nullptr, 10, 0, 0), 0);
  EXPECT_EQ(AVDemuxGetExtraData(nullptr, 0), nullptr);
  EXPECT_EQ(AVDemuxEnableMultiThread(nullptr, 1), 0);
  AVDemuxDestroy(nullptr);
  AVDemuxDestroyBlock(nullptr);
  AVDemuxReleaseExtraData(nullptr);
  AVReleaseMediaInfo(nullptr);

  MEDIA_BLOCK* block = AVDemuxCreateBlock(MEDIA_BLOCK_AUDIO, 100);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(block->nType, MEDIA_BLOCK_AUDIO);
  EXPECT_EQ(block->nDataEnd, 100);
  EXPECT_NE(block->pBuffer, nullptr);
  EXPECT_EQ(block->nDataOffset, 0);
  EXPECT_EQ(block->llPTS, 0);
  AVDemuxDestroyBlock(block);
  EXPECT_EQ(AVDemuxCreateBlock(MEDIA_BLOCK_AUDIO, -1), nullptr);
}

TEST_F(DemuxHostTest, UninitEmptiesTheRegistriesAndInitRefills) {
  AVInitDemuxAdapter();
  EXPECT_EQ(AVGetMediaInfoSupportCount(), 5);
  AVUninitDemuxAdapter();
  EXPECT_EQ(AVGetMediaInfoSupportCount(), 0);
  const std::string path = File("after.tsa", {});
  EXPECT_EQ(AVGetMediaInfo(Wide(path).c_str()), nullptr);
  EXPECT_EQ(AVDemuxFileCreate(Wide(path).c_str(), FourCC("TST1"), 0, nullptr), nullptr);
  AVInitDemuxAdapter();
  EXPECT_EQ(AVGetMediaInfoSupportCount(), 5);
  DEMUX_HANDLE h = AVDemuxFileCreate(Wide(path).c_str(), 0, 0, nullptr);
  EXPECT_NE(h, nullptr);
  AVDemuxDestroy(h);
}

TEST_F(DemuxHostTest, MissingPluginFolderRegistersNothing) {
  const std::string empty = mvtest::MakeTempDir("noapp");
  setenv("MORVANTA_APP_DIR", empty.c_str(), 1);
  EXPECT_EQ(AVInitDemuxAdapter(), 1);
  EXPECT_EQ(AVGetMediaInfoSupportCount(), 0);
  EXPECT_EQ(AVGetMediaInfo(L"/etc/hostname"), nullptr);
}

}  // namespace
