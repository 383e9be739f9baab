// The plug-in in the application folder, driven through the demuxer host
// with the system's codec plug-ins.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "DecoderHub/DecoderHub.h"
#include "DemuxHost.h"
#include "PortTypes.h"
#include "PsTestSupport.h"
#include "StreamReader.h"
#include "TestFiles.h"

using namespace pstest;

namespace {

// One second in 100 ns units, the unit of the start times and of time seeks.
constexpr int64_t kSecond = 10000000;

// Copies each byte into one wchar_t, which keeps ASCII paths as they are.
std::wstring Wide(const std::string& s) { return std::wstring(s.begin(), s.end()); }

class ProgramStreamPlugin : public testing::Test {
 protected:
  // The decode adapter is started before the demux adapter, and TearDown stops them in the reverse
  // order.
  void SetUp() override {
    AVInitDecodeAdapter();
    AVInitDemuxAdapter();
    m_dir = mvtest::MakeTempDir("ps");
  }
  void TearDown() override {
    AVUninitDemuxAdapter();
    AVUninitDecodeAdapter();
  }

  // Finds the registered file-information item whose FourCC is the program stream one; nullptr
  // when the plug-in did not register it.
  const FILE_INFO* Entry() const {
    for (int i = 0; i < AVGetMediaInfoSupportCount(); ++i) {
      const FILE_INFO_ITEM* item = AVGetMediaInfoSupportItem(i);
      if (item && item->info.dwFourCC == FourCC("MPG ")) return &item->info;
    }
    return nullptr;
  }

  // The plug-in's own file-information entry on a file.
  MEDIA_FILE_INFO* EntryInfo(const std::string& path) const {
    // Calls the entry's GetFileInfo on a file reader instead of going through AVGetMediaInfo, and
    // releases the reader before returning; the caller releases the returned information.
    STREAM_READER* r = AVIoStreamCreate(STREAM_IO_FILE, Wide(path).c_str(), 0);
    if (!r) return nullptr;
    MEDIA_FILE_INFO* info = Entry()->GetFileInfo(*r);
    AVIoStreamRelease(r);
    return info;
  }

  std::string m_dir;
};

TEST_F(ProgramStreamPlugin, TablesAreRegistered) {
  const FILE_INFO* entry = Entry();
  ASSERT_NE(entry, nullptr);
  EXPECT_STREQ(entry->szName, L"Mpeg system");
  EXPECT_STREQ(entry->szExtensions, L".mpg;.mpeg;.vob;.dat;.mpv;.m2v");
  EXPECT_EQ(entry->nPriority, 13);

  // Loads the plug-in library directly to check its exported demuxer table.
  const std::string path = mvtest::AppDir() + "/Spliters/dmpProgramStream.dylib";
  void* lib = dlopen(path.c_str(), RTLD_LAZY);
  ASSERT_NE(lib, nullptr) << dlerror();
  auto query = reinterpret_cast<PFN_QUERY_DEMUX_FORMAT_LIST>(dlsym(lib, "QueryDemuxFormatList"));
  ASSERT_NE(query, nullptr);
  const DEMUX_INFO* table = query();
  EXPECT_STREQ(table[0].szName, L"Mpeg system Demuxer");
  EXPECT_EQ(table[0].dwFourCC, FourCC("MPG "));
  EXPECT_EQ(table[0].nPriority, 18);
  EXPECT_EQ(table[0].GetExtraData, nullptr);
  // The table ends with an entry whose FourCC is 0.
  EXPECT_EQ(table[1].dwFourCC, 0u);
  // Given a null handle, each table function returns 0, and Destroy accepts null.
  EXPECT_EQ(table[0].GetMaxBlockSize(nullptr), 0);
  EXPECT_EQ(table[0].GetBlock(nullptr, nullptr, 0), 0);
  EXPECT_EQ(table[0].Seek(nullptr, 0, 0, 0), 0);
  table[0].Destroy(nullptr);
  auto extra = reinterpret_cast<PFN_DEMUX_GET_EXTRA_DATA>(dlsym(lib, "DemuxGetExtraData"));
  ASSERT_NE(extra, nullptr);
  // The exported extra-data function returns nullptr for a null handle.
  EXPECT_EQ(extra(nullptr, 0), nullptr);
  dlclose(lib);
}

TEST_F(ProgramStreamPlugin, MediaInformationMatchesFfprobe) {
  // An upper-case extension is ours too.
  const std::string path = MakeClip(m_dir, "CLIP.VOB", Clip{});
  ASSERT_FALSE(path.empty());
  MEDIA_FILE_INFO* info = AVGetMediaInfo(Wide(path).c_str());
  ASSERT_NE(info, nullptr);
  Probe probe = ProbeFile(path);
  auto& streams = probe.streams;
  auto& packets = probe.packets;
  EXPECT_EQ(info->dwFourCC, FourCC("MPG "));
  ASSERT_EQ(info->pPrograms[0].nVideoCount, 1);
  ASSERT_EQ(info->pPrograms[0].nAudioCount, 1);
  const StreamInfo& v = info->pPrograms[0].pVideoStreams[0];
  const StreamInfo& a = info->pPrograms[0].pAudioStreams[0];
  EXPECT_EQ(v.dwFourCC, FourCC("MP2V"));
  EXPECT_EQ(v.videoInfo.nWidth, std::stoi(streams[0]["width"]));
  EXPECT_EQ(v.videoInfo.nHeight, std::stoi(streams[0]["height"]));
  // The clip's frame rate is expected to be 25 frames per second.
  EXPECT_NEAR(v.videoInfo.dFrameRate, 25.0, 1e-6);
  EXPECT_EQ(v.llStartTime, TicksTo100ns(packets[0][0].dts));
  EXPECT_EQ(a.dwFourCC, FourCC("AC3 "));
  EXPECT_EQ(a.audioInfo.nSampleRate, std::stoi(streams[1]["sample_rate"]));
  EXPECT_EQ(a.audioInfo.nChannels, std::stoi(streams[1]["channels"]));
  EXPECT_EQ(a.nBitrate, std::stoi(streams[1]["bit_rate"]));
  EXPECT_EQ(a.llStartTime, TicksTo100ns(packets[1][0].dts));
  // The file's bit rate includes the video, so it must exceed the audio rate alone.
  EXPECT_GT(info->nBitrate, a.nBitrate);
  EXPECT_GT(info->dDuration, 1.5);
  AVReleaseMediaInfo(info);
}

TEST_F(ProgramStreamPlugin, DemuxerDeliversDecodablePayloadAndSeeks) {
  const std::string path = MakeClip(m_dir, "clip.mpg", Clip{});
  const auto es = Extract(path, {{"0:v", "mpeg2video"}});
  ASSERT_EQ(es.size(), 1u);
  MEDIA_FILE_INFO* info = AVGetMediaInfo(Wide(path).c_str());
  ASSERT_NE(info, nullptr);
  // Copied by value, because the information is released on the next line.
  const StreamInfo video = info->pPrograms[0].pVideoStreams[0];
  AVReleaseMediaInfo(info);

  DEMUX_PARAM param{1, 0};
  DEMUX_HANDLE h = AVDemuxFileCreate(Wide(path).c_str(), FourCC("MPG "), 0, &param);
  ASSERT_NE(h, nullptr);
  ASSERT_EQ(AVDemuxGetMaxBlockSize(h), 4096);
  // The block is sized to the demuxer's largest block, 4096 bytes.
  MEDIA_BLOCK* block = AVDemuxCreateBlock(2, AVDemuxGetMaxBlockSize(h));
  HAVDECODER dec = AVDecoderInit(&video, nullptr);
  ASSERT_NE(dec, nullptr);
  std::vector<uint8_t> payload;
  int pictures = 0;
  for (;;) {
    // The wanted type and stream id are set before every request.
    block->nType = 2;
    block->dwStreamID = 0xE0;
    if (!AVDemuxGetBlock(h, block, STREAM_GET_STREAM)) break;
    payload.insert(payload.end(), block->pBuffer + block->nDataOffset, block->pBuffer + block->nDataEnd);
    AVDecoderPutData(dec, block);
    while (AVDecoderGetNextFrame(dec)) ++pictures;
  }
  // The delivered payload must match ffmpeg's extracted video byte for byte.
  EXPECT_TRUE(payload == es[0]);
  EXPECT_GT(pictures, 25);
  AVDecoderClose(dec);

  EXPECT_EQ(AVDemuxSeek(h, 7, DEMUX_SEEK_BLOCK, 0), 7);
  // A time seek to 1 s lands 0.5 s to 1 s early, so between the start and the start plus 0.5 s.
  const int64_t t = AVDemuxSeek(h, kSecond, DEMUX_SEEK_TIME, 0xE0);
  EXPECT_GE(t, video.llStartTime);
  EXPECT_LE(t, video.llStartTime + kSecond / 2);
  block->nType = 2;
  block->dwStreamID = 0xE0;
  ASSERT_EQ(AVDemuxGetBlock(h, block, STREAM_GET_STREAM), 1);
  // The first block after the seek carries the time that the seek returned.
  EXPECT_EQ(block->llDTS, t);
  AVDemuxDestroyBlock(block);
  AVDemuxDestroy(h);
}

TEST_F(ProgramStreamPlugin, OtherFilesAreRefused) {
  ASSERT_NE(Entry(), nullptr);
  const std::string vob = MakeClip(m_dir, "a.vob", Clip{});
  const auto bytes = mvtest::ReadFile(vob);
  Clip avi;
  avi.format = "avi";
  Clip m2v;
  m2v.format = "mpeg2video";
  m2v.audio = "";
  std::vector<std::string> refused = {MakeClip(m_dir, "avi.mpg", avi), MakeClip(m_dir, "raw.m2v", m2v)};
  auto write = [&](const std::string& name, const std::vector<uint8_t>& b) {
    mvtest::WriteFile(m_dir + "/" + name, b);
    return m_dir + "/" + name;
  };
  // Only the first 20 bytes of the VOB.
  refused.push_back(write("short.vob", {bytes.begin(), bytes.begin() + 20}));
  auto flipped = bytes;
  // Flips byte 4 of every pack header.
  for (size_t pack = 0; pack < flipped.size(); pack += 2048) flipped[pack + 4] ^= 0xFF;
  refused.push_back(write("flipped.vob", flipped));
  for (const std::string& path : refused) {
    ASSERT_FALSE(path.empty());
    MEDIA_FILE_INFO* info = EntryInfo(path);
    // Each file must be refused both by the entry's own file information and by the demux host.
    EXPECT_EQ(info, nullptr) << path;
    AVReleaseMediaInfo(info);
    DEMUX_HANDLE h = AVDemuxFileCreate(Wide(path).c_str(), FourCC("MPG "), 0, nullptr);
    EXPECT_EQ(h, nullptr) << path;
    AVDemuxDestroy(h);
  }
  // The same valid bytes under a .ts name get no information from this entry.
  EXPECT_EQ(EntryInfo(write("clip.ts", bytes)), nullptr);  // not our extension
  EXPECT_EQ(AVGetMediaInfo(Wide(write("empty.vob", {})).c_str()), nullptr);
  // The intact VOB is still accepted by the same path, so the refusals above come from the files
  // and not from a broken entry.
  MEDIA_FILE_INFO* ok = EntryInfo(vob);
  EXPECT_NE(ok, nullptr);
  AVReleaseMediaInfo(ok);
}

}  // namespace
