// Every "dmp*" and "avp*" plug-in of the application folder, through its
// tables and through its exports, without an object: the answers each gives
// for a null object, and that they come from the plug-in itself although
// this program exports functions of the same names, which a table bound to
// the exported names would reach instead.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "DecoderHub/DecoderInterface.h"
#include "DemuxInterface.h"
#include "Export.h"
#include "TestFiles.h"

namespace {

constexpr int kStandIn = 0x5EED;
int g_standInObject;
void* StandIn() { return &g_standInObject; }

}  // namespace

// The stand-ins (the program is linked to export them).
MV_CAPI MEDIA_FILE_INFO* GetFileInfo(STREAM_READER) {
  return static_cast<MEDIA_FILE_INFO*>(StandIn());
}
MV_CAPI void* DemuxCreate(STREAM_READER, uint32_t, DEMUX_STYLE, const DEMUX_PARAM*) {
  return StandIn();
}
MV_CAPI int32_t DemuxGetMaxBlockSize(void*) { return kStandIn; }
MV_CAPI int32_t DemuxGetBlock(void*, MEDIA_BLOCK*, STREAM_GET_FLAG) { return kStandIn; }
MV_CAPI int64_t DemuxSeek(void*, int64_t, int32_t, uint32_t) { return kStandIn; }
MV_CAPI EXTRA_DATA* DemuxGetExtraData(void*, uint32_t) {
  return static_cast<EXTRA_DATA*>(StandIn());
}
MV_CAPI void* Init(const StreamInfo*, const EXTRA_DATA*) { return StandIn(); }
MV_CAPI int PutData(void*, const MEDIA_BLOCK*) { return kStandIn; }
MV_CAPI MEDIA_FRAME* GetNextFrame(void*) { return static_cast<MEDIA_FRAME*>(StandIn()); }
MV_CAPI int ParseVideoData(const MEDIA_BLOCK*, PARSE_CONTEXT*, xVideoInfo*, int*, int*) {
  return kStandIn;
}
MV_CAPI int ParseAudioData(const MEDIA_BLOCK*, PARSE_CONTEXT*, xAudioInfo*, int*, int*) {
  return kStandIn;
}

namespace {

namespace fs = std::filesystem;

// The plug-ins whose answer for a null object is not 0; the others give 0.
const std::map<std::string, int64_t> kSeekWithoutDemuxer = {{"dmpAtscAudio", -1}};
const std::map<std::string, int> kPutDataWithoutDecoder = {{"avpAudioAc3", 1}, {"avpAudioDts", 1}, {"avpAudioNelly", 1},
                                                            {"avpAudioPcm", 1}, {"avpVoiceCelp", 1}};

template <class T>
T Answer(const std::map<std::string, T>& answers, const std::string& plugin) {
  const auto it = answers.find(plugin);
  return it == answers.end() ? T(0) : it->second;
}

std::vector<fs::path> Plugins(const std::string& folder, const std::string& prefix) {
  std::vector<fs::path> out;
  for (const auto& entry : fs::directory_iterator(mvtest::AppDir() + "/" + folder)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind(prefix, 0) == 0 && entry.path().extension() == ".dylib")
      out.push_back(entry.path());
  }
  return out;
}

struct Library {
  explicit Library(const fs::path& path) : handle(dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) {}
  ~Library() {
    if (handle) dlclose(handle);
  }
  template <class F>
  F Get(const char* name) const {
    return reinterpret_cast<F>(dlsym(handle, name));
  }
  void* handle;
};

// Runs check(name, library) over each loaded plug-in of the folder whose
// name starts with prefix.
template <class Check>
void ForEachPlugin(const std::string& folder, const std::string& prefix, Check check) {
  const auto plugins = Plugins(folder, prefix);
  ASSERT_FALSE(plugins.empty());
  for (const fs::path& path : plugins) {
    const std::string plugin = path.stem().string();
    SCOPED_TRACE(plugin);
    const Library library(path);
    ASSERT_TRUE(library.handle) << dlerror();
    check(plugin, library);
  }
}

TEST(PluginDeclaration, DemuxersAnswerANullObjectThemselves) {
  const STREAM_READER none{};
  ForEachPlugin("Spliters", "dmp", [&](const std::string& plugin, const Library& library) {
    const int64_t seek = Answer(kSeekWithoutDemuxer, plugin);

    const auto demuxers = library.Get<PFN_QUERY_DEMUX_FORMAT_LIST>("QueryDemuxFormatList");
    ASSERT_TRUE(demuxers);
    for (const DEMUX_INFO* row = demuxers(); row->dwFourCC; ++row) {
      EXPECT_EQ(row->Create(none, row->dwFourCC, 0, nullptr), nullptr);
      EXPECT_EQ(row->GetMaxBlockSize(nullptr), 0);
      EXPECT_EQ(row->GetBlock(nullptr, nullptr, STREAM_GET_NEXT), 0);
      EXPECT_EQ(row->Seek(nullptr, 0, DEMUX_SEEK_TIME, 0), seek);
      if (row->GetExtraData) {
        EXPECT_EQ(row->GetExtraData(nullptr, 0), nullptr);
      }
      row->Destroy(nullptr);
    }
    const auto files = library.Get<PFN_QUERY_MEDIA_INFO>("QueryMediaInfo");
    ASSERT_TRUE(files);
    for (const FILE_INFO* row = files(); row->dwFourCC; ++row)
      EXPECT_EQ(row->GetFileInfo(none), nullptr);

    // The exports give what the tables give.
    EXPECT_EQ(library.Get<PFN_GET_FILE_INFO>("GetFileInfo")(none), nullptr);
    EXPECT_EQ(library.Get<PFN_DEMUX_CREATE>("DemuxCreate")(none, 0, 0, nullptr), nullptr);
    EXPECT_EQ(library.Get<PFN_DEMUX_GET_MAX_BLOCK_SIZE>("DemuxGetMaxBlockSize")(nullptr), 0);
    EXPECT_EQ(library.Get<PFN_DEMUX_GET_BLOCK>("DemuxGetBlock")(nullptr, nullptr, 0), 0);
    EXPECT_EQ(library.Get<PFN_DEMUX_SEEK>("DemuxSeek")(nullptr, 0, 0, 0), seek);
    EXPECT_EQ(library.Get<PFN_DEMUX_GET_EXTRA_DATA>("DemuxGetExtraData")(nullptr, 0), nullptr);
    library.Get<PFN_DEMUX_DESTROY>("DemuxDestroy")(nullptr);
  });
}

TEST(PluginDeclaration, CodecsAnswerANullObjectThemselves) {
  ForEachPlugin("Decoders", "avp", [&](const std::string& plugin, const Library& library) {
    const int putData = Answer(kPutDataWithoutDecoder, plugin);

    const auto codecs = library.Get<PFN_QUERY_AVP_INFO_LIST>(AVP_QUERY_INFO_LIST_NAME);
    ASSERT_TRUE(codecs);
    for (const DECODER_PLUGIN_INFO* row = codecs(); row->dwFourCC; ++row) {
      EXPECT_EQ(row->Init(nullptr, nullptr), nullptr);
      EXPECT_EQ(row->PutData(nullptr, nullptr), putData);
      EXPECT_EQ(row->GetNextFrame(nullptr), nullptr);
      row->Reset(nullptr);
      row->Close(nullptr);
      xVideoInfo video{};
      xAudioInfo audio{};
      if (row->ParseVideoData) {
        EXPECT_NE(row->ParseVideoData(nullptr, nullptr, &video, nullptr, nullptr), kStandIn);
      }
      if (row->ParseAudioData) {
        EXPECT_NE(row->ParseAudioData(nullptr, nullptr, &audio, nullptr, nullptr), kStandIn);
      }
    }

    EXPECT_EQ(library.Get<PFN_DECODER_INIT>("Init")(nullptr, nullptr), nullptr);
    EXPECT_EQ(library.Get<PFN_DECODER_PUT_DATA>("PutData")(nullptr, nullptr), putData);
    EXPECT_EQ(library.Get<PFN_DECODER_GET_NEXT_FRAME>("GetNextFrame")(nullptr), nullptr);
    library.Get<PFN_DECODER_RESET>("Reset")(nullptr);
    library.Get<PFN_DECODER_CLOSE>("Close")(nullptr);
  });
}

}  // namespace
