// The plug-in library through its own table, as the decoder host drives it.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cwchar>
#include <string>
#include <vector>

#include "DecoderHub/DecoderInterface.h"
#include "CelpTestStream.h"
#include "PortTypes.h"

namespace {

std::string Env(const char* name) {
  const char* v = getenv(name);
  return v ? v : "";
}

std::string ShippedPath() { return Env("MORVANTA_APP_DIR") + "/Decoders/avpVoiceCelp.dylib"; }

struct CelpPluginLibrary : ::testing::Test {
  void SetUp() override {
    const std::string path = ShippedPath();
    library = dlopen(path.c_str(), RTLD_LAZY | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << path << ": " << dlerror();
    auto query = reinterpret_cast<PFN_QUERY_AVP_INFO_LIST>(dlsym(library, "QueryAVPInfoList"));
    ASSERT_NE(query, nullptr);
    table = query();
    ASSERT_NE(table, nullptr);
  }
  void TearDown() override {
    if (library) dlclose(library);
  }
  void* Open(const StreamInfo& stream) {
    ::testing::internal::CaptureStdout();
    void* h = table->Init(&stream, nullptr);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), " TTY OPTION = NO GAIN\n");
    return h;
  }
  void* library = nullptr;
  const DECODER_PLUGIN_INFO* table = nullptr;
};

MEDIA_BLOCK Block(std::vector<unsigned char>& bytes, int offset, int end, int64_t dts) {
  MEDIA_BLOCK b{};
  b.nType = 3;
  b.pBuffer = bytes.data();
  b.nDataOffset = offset;
  b.nDataEnd = end;
  b.llDTS = dts;
  b.llPTS = dts;
  return b;
}

TEST(VoiceCelpFolder, PluginIsInTheDecodersFolder) { EXPECT_EQ(access(ShippedPath().c_str(), F_OK), 0); }

TEST_F(CelpPluginLibrary, TableHasOneRow) {
  EXPECT_EQ(std::wstring(table[0].szName), L"QCELP Audio Decoder");
  EXPECT_EQ(table[0].dwFourCC, FourCC("CELP"));
  EXPECT_EQ(table[0].dwReserved, 2u);
  EXPECT_EQ(table[0].nPriority, 3);
  EXPECT_EQ(table[0].ParseVideoData, nullptr);
  EXPECT_EQ(table[0].ParseAudioData, nullptr);
  EXPECT_NE(table[0].Init, nullptr);
  EXPECT_NE(table[0].PutData, nullptr);
  EXPECT_NE(table[0].GetNextFrame, nullptr);
  EXPECT_NE(table[0].Reset, nullptr);
  EXPECT_NE(table[0].Close, nullptr);
  EXPECT_EQ(table[1].dwFourCC, 0u);
}

TEST_F(CelpPluginLibrary, NullArguments) {
  EXPECT_EQ(table->Init(nullptr, nullptr), nullptr);
  std::vector<unsigned char> bytes(35, 0);
  MEDIA_BLOCK b = Block(bytes, 0, 35, 0);
  EXPECT_EQ(table->PutData(nullptr, &b), 1);
  EXPECT_EQ(table->GetNextFrame(nullptr), nullptr);
  table->Reset(nullptr);
  table->Close(nullptr);
}

TEST_F(CelpPluginLibrary, EmptyBlocksGiveOne) {
  void* h = Open(CelpStream());
  ASSERT_NE(h, nullptr);
  std::vector<unsigned char> bytes(70, 0);
  EXPECT_EQ(table->PutData(h, nullptr), 1);
  MEDIA_BLOCK none = Block(bytes, 0, 0, 0);
  EXPECT_EQ(table->PutData(h, &none), 1);
  MEDIA_BLOCK empty = Block(bytes, 20, 20, 0);
  EXPECT_EQ(table->PutData(h, &empty), 1);
  MEDIA_BLOCK backwards = Block(bytes, 30, 20, 0);
  EXPECT_EQ(table->PutData(h, &backwards), 1);
  EXPECT_EQ(table->GetNextFrame(h), nullptr);
  table->Close(h);
}

TEST_F(CelpPluginLibrary, EveryPacketGives160Samples) {
  void* h = Open(CelpStream());
  ASSERT_NE(h, nullptr);
  // Blank, erasure, a zero full-rate packet, an eighth-rate packet and an
  // irregular rate code, after 5 bytes that belong to the demuxer.
  std::vector<unsigned char> bytes(5, 0xEE);
  for (int rate : {0, 14, 4, 1, 9}) {
    bytes.push_back(static_cast<unsigned char>(rate));
    for (int i = 0; i < 34; ++i) bytes.push_back(rate == 1 ? static_cast<unsigned char>(i) : 0);
  }
  MEDIA_BLOCK b = Block(bytes, 5, int(bytes.size()), 123456);
  EXPECT_EQ(table->PutData(h, &b), 0);
  ::testing::internal::CaptureStderr();
  MEDIA_FRAME* f = table->GetNextFrame(h);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "unpack_frame: Irregular mode=9\n");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->audio.nDataSize, 5 * 320);
  EXPECT_EQ(f->llPTS, 123456);
  EXPECT_EQ(f->nDuration, 1000000);
  EXPECT_EQ(table->GetNextFrame(h), nullptr);
  ::testing::internal::CaptureStdout();
  table->Reset(h);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), " TTY OPTION = NO GAIN\n");
  table->Close(h);
}

}  // namespace
