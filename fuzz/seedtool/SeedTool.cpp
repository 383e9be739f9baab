// Makes the fuzz seeds that only the libraries can write:
//   fuzz_seedtool pcm <out-dir> <media>...   PCM fuzz inputs from the audio
//       streams the PCM plug-in decodes, taken out through the demuxer host
//   fuzz_seedtool cache <media>...           has the decode front describe
//       each file, which writes its cache file into $TMPDIR/.MediaCaches
//   fuzz_seedtool config <out-dir>           configuration files written by
//       the settings library
//   fuzz_seedtool subpic <out-dir> <mpg>...  sub-picture unit streams: units
//       made by hand, and those of program streams spumux wrote
//   fuzz_seedtool celp <out-dir>             QCELP packet streams of every
//       rate (no encoder writes them)
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Config/ConfigApi.h"
#include "DecodeFront/DecodeFront.h"
#include "DecoderHub/DecoderHub.h"
#include "DecoderDriver.h"
#include "DemuxHost/DemuxHost.h"
#include "FuzzSupport.h"
#include "CelpPackets.h"
#include "PcmSeedHeader.h"
#include "SpuUnits.h"

namespace {

// Seeds stay small: the fuzzer mutates every byte of them.
constexpr size_t kMaxSampleBytes = 48 << 10;

std::wstring Wide(const std::string& s) { return std::wstring(s.begin(), s.end()); }

std::string BaseName(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

int RowOf(const std::vector<DECODER_PLUGIN_INFO>& rows, uint32_t fourcc) {
  for (size_t i = 0; i < rows.size(); ++i)
    if (rows[i].dwFourCC == fourcc) return int(i);
  return -1;
}

int PcmSeeds(const std::string& out, int count, char** media) {
  const std::vector<DECODER_PLUGIN_INFO> rows = mvfuzz::LoadDecoderTable("avpAudioPcm");
  AVInitDecodeAdapter();
  AVInitDemuxAdapter();
  int written = 0;
  for (int m = 0; m < count; ++m) {
    const std::wstring path = Wide(media[m]);
    MEDIA_FILE_INFO* info = AVGetMediaInfo(path.c_str());
    for (int p = 0; info && p < info->nProgramCount; ++p) {
      const ProgramInfo& program = info->pPrograms[p];
      for (int a = 0; a < program.nAudioCount; ++a) {
        const StreamInfo& s = program.pAudioStreams[a];
        const int row = RowOf(rows, s.dwFourCC);
        if (row < 0) continue;
        const DEMUX_PARAM param{program.dwProgramID, 0};
        DEMUX_HANDLE demux = AVDemuxFileCreate(path.c_str(), info->dwFourCC, 0, &param);
        if (!demux) continue;
        std::vector<uint8_t> record;
        if (EXTRA_DATA* extra = AVDemuxGetExtraData(demux, s.dwStreamID)) {
          if (extra->pData[0] && extra->nSize[0] > 0 && extra->nSize[0] < 65536)
            record.assign(extra->pData[0], extra->pData[0] + extra->nSize[0]);
          AVDemuxReleaseExtraData(extra);
        }
        std::vector<uint8_t> seed =
            PcmSeedHeader(uint8_t(row), uint8_t(s.audioInfo.nChannels), uint32_t(s.audioInfo.nSampleRate),
                          uint8_t(s.audioInfo.nBitsPerSample), uint16_t(record.size()));
        seed.insert(seed.end(), record.begin(), record.end());
        const int maxBlock = AVDemuxGetMaxBlockSize(demux);
        MEDIA_BLOCK* block = maxBlock > 0 ? AVDemuxCreateBlock(MEDIA_BLOCK_AUDIO, maxBlock) : nullptr;
        size_t samples = 0;
        while (block && samples < kMaxSampleBytes) {
          block->dwStreamID = s.dwStreamID;
          block->nDataEnd = maxBlock;
          block->nDataOffset = 0;
          if (AVDemuxGetBlock(demux, block, STREAM_GET_STREAM) != 1) break;
          const size_t n = size_t(block->nDataEnd - block->nDataOffset);
          seed.insert(seed.end(), block->pBuffer + block->nDataOffset, block->pBuffer + block->nDataEnd);
          samples += n;
        }
        AVDemuxDestroyBlock(block);
        AVDemuxDestroy(demux);
        const std::string name = out + "/" + BaseName(media[m]) + "." + std::to_string(a) + ".pcm";
        mvfuzz::WriteFileOrDie(name.c_str(), seed.data(), seed.size());
        ++written;
      }
    }
    AVReleaseMediaInfo(info);
  }
  AVUninitDemuxAdapter();
  printf("pcm seeds: %d\n", written);
  return written > 0 ? 0 : 1;
}

int CacheSeeds(int count, char** media) {
  if (DecLibInit(0) != 0) return 1;
  int described = 0;
  for (int m = 0; m < count; ++m) {
    MEDIA_FILE_INFO* info = GetMediaInfo(Wide(media[m]).c_str(), 0);
    if (info) ++described;
    ReleaseMediaInfo(info);
  }
  DecLibRelease();
  printf("cache seeds: %d of %d files described\n", described, count);
  return described > 0 ? 0 : 1;
}

int ConfigSeeds(const std::string& out) {
  struct Case {
    const char* name;
    void (*fill)(void* store);
  };
  const Case cases[] = {
      {"plain.xml",
       [](void* s) {
         ConfigSetStr(s, L"LastProject", L"/home/user/My DVD.mvp");
         ConfigSetInt(s, L"System.DisplayStyle", 2);
         ConfigSetUint(s, L"System/Window/Width", 1280u);
         ConfigSetDbl(s, L"Encode.Quality", 0.85);
       }},
      {"texts.xml",
       [](void* s) {
         ConfigSetStr(s, L"/Texts/amp", L"a & b < c > d \"e\" 'f'");
         ConfigSetStr(s, L"/Texts/wide", L"\u00e9t\u00e9 \u4e2d\u6587 \U0001F600");
         ConfigSetStr(s, L"/Texts/lines", L"tab\tline\nreturn\r\nend");
         ConfigSetStr(s, L"/Texts/blank", L"  blanks  ");
       }},
      {"attributes.xml",
       [](void* s) {
         ConfigSetStr(s, L"Recent.File1", L"/media/a.vob");
         ConfigSetAttribute(s, L"Recent.File1", L"size", L"1234");
         ConfigSetAttribute(s, L"Recent.File1", L"kind", L"vob & more");
         ConfigSetInt(s, L"Recent.Count", -1);
       }},
  };
  for (const Case& c : cases) {
    const std::wstring path = Wide(out + "/" + c.name);
    void* store = ConfigFileInit(path.c_str(), L"Configures", L"1.0", 0);
    c.fill(store);
    const int ok = ConfigFlush(store);
    ConfigFileDestroy(store);
    if (ok != 1) return 1;
  }
  printf("config seeds: %zu\n", sizeof(cases) / sizeof(cases[0]));
  return 0;
}

// A seed is the size of the pieces (times 16; 0: whole) and the stream.
bool WriteSubPicSeed(const std::string& path, uint8_t piece, const std::vector<uint8_t>& stream) {
  std::vector<uint8_t> seed(1, piece);
  seed.insert(seed.end(), stream.begin(), stream.end());
  mvfuzz::WriteFileOrDie(path.c_str(), seed.data(), seed.size());
  return true;
}

int SubPicSeeds(const std::string& out, int count, char** media) {
  int written = 0;
  spu::UnitSpec s;
  s.top = spu::RleWriter().Run(70, 1).Align().Run(5, 2).Run(3, 3).EndLine().Bytes();
  s.bottom = spu::RleWriter().Run(20, 3).Run(1, 1).Run(200, 2).Align().Bytes();
  s.x1 = 10;
  s.x2 = 99;
  s.y1 = 20;
  s.y2 = 23;
  s.contrast = 0x9F30;
  std::vector<uint8_t> two = spu::MakeUnit(s);
  s.startDate = 100;
  s.stopDate = 300;
  s.x1 = 700;
  s.x2 = 760;  // past the right edge of the picture
  const std::vector<uint8_t> second = spu::MakeUnit(s);
  two.insert(two.end(), second.begin(), second.end());
  written += WriteSubPicSeed(out + "/hand.spu", 0, spu::MakeUnit(s));
  written += WriteSubPicSeed(out + "/two.spu", 1, two);
  for (int m = 0; m < count; ++m) {
    for (const auto& [id, stream] : spu::SubPictureStreams(mvfuzz::ReadWholeFile(media[m]))) {
      if (stream.size() > kMaxSampleBytes) continue;
      written += WriteSubPicSeed(out + "/" + BaseName(media[m]) + "." + std::to_string(id) + ".spu", 8, stream);
    }
  }
  printf("subpic seeds: %d\n", written);
  return written > 0 ? 0 : 1;
}

// 35-byte packets: one rate per stream, the rates mixed with blanks and
// erasures, and a stream cut inside its last packet.
int CelpSeeds(const std::string& out) {
  std::mt19937 rng(1);
  const celptest::Spectrum spectrum = celptest::RandomSpectrum(rng);
  struct Case {
    const char* name;
    std::vector<int> rates;
  } cases[] = {{"full", {kCelpFull}},         {"half", {kCelpHalf}},   {"quarter", {kCelpQuarter}},
               {"eighth", {kCelpEighth}},     {"blank", {kCelpBlank}}, {"erasure", {kCelpErasure}},
               {"mixed", {kCelpFull, kCelpHalf, kCelpQuarter, kCelpEighth, kCelpBlank, kCelpErasure}}};
  for (const Case& c : cases) {
    std::vector<uint8_t> stream;
    for (int i = 0; i < 12; ++i) {
      const int rate = c.rates[size_t(i) % c.rates.size()];
      const std::vector<uint8_t> p = celptest::Padded(celptest::RandomPacket(rng, rate, spectrum));
      stream.insert(stream.end(), p.begin(), p.end());
    }
    mvfuzz::WriteFileOrDie((out + "/" + c.name + ".celp").c_str(), stream.data(), stream.size());
    if (std::string(c.name) == "mixed")
      mvfuzz::WriteFileOrDie((out + "/cut.celp").c_str(), stream.data(), stream.size() - 17);
  }
  printf("celp seeds: %zu\n", sizeof(cases) / sizeof(cases[0]) + 1);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  setenv("MORVANTA_APP_DIR", MVFUZZ_APP_DIR, 0);
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "pcm" && argc > 3) return PcmSeeds(argv[2], argc - 3, argv + 3);
  if (mode == "cache" && argc > 2) return CacheSeeds(argc - 2, argv + 2);
  if (mode == "config" && argc == 3) return ConfigSeeds(argv[2]);
  if (mode == "subpic" && argc > 2) return SubPicSeeds(argv[2], argc - 3, argv + 3);
  if (mode == "celp" && argc == 3) return CelpSeeds(argv[2]);
  fprintf(stderr,
          "usage: fuzz_seedtool pcm <out-dir> <media>... | cache <media>... | config <out-dir> | "
          "subpic <out-dir> <mpg>... | celp <out-dir>\n");
  return 2;
}
