// A file decoder library for the registry tests, built twice: once
// reporting "AVP " and once another FourCC. It describes any file (except
// those whose path contains TEST_REFUSE) without reading it, counts how
// often it was asked, and makes marker audio decoders.
#include <cwchar>

#include "Export.h"
#include "FileDecoder/DecoderInterfaces.h"
#include "PortTypes.h"

namespace {

struct FileDecInfo {
  uint32_t dwFourCC;
  char szName[64];
};
const FileDecInfo kInfo = {FourCC(TEST_FOURCC), TEST_NAME};
int g_probes = 0;
int g_inits = 0;

class MarkerAudio : public AudioDecoder {
 public:
  void Close() override {}
  int Open(const wchar_t*, const DecParam*, int*) override { return 1; }
  double Seek(double) override { return 0; }
  MEDIA_FRAME* GetNextFrame() override { return nullptr; }
  double GetOffset() const override { return TEST_MARKER; }
  StreamInfo* GetStreamInfo() const override { return nullptr; }
  xAudioInfo* GetAudioInfo() const override { return nullptr; }
};

}  // namespace

MV_CAPI const FileDecInfo* GetFileDecInfo() { return &kInfo; }
MV_CAPI int DecLibInit(int) { return ++g_inits; }
MV_CAPI void DecLibRelease() {}
MV_CAPI int TestProbeCount() { return g_probes; }
MV_CAPI int TestInitCount() { return g_inits; }

MV_CAPI MEDIA_FILE_INFO* GetMediaInfo(const wchar_t* path, uint32_t) {
  ++g_probes;
  if (!path || wcsstr(path, TEST_REFUSE)) return nullptr;
  MEDIA_FILE_INFO* info = AVInfoCreate();
  info->dwFourCC = FourCC("TEST");
  swprintf(info->szFormatName, 64, L"%s", TEST_NAME);
  info->dDuration = 1.5;
  ProgramInfo* program = AVInfoAddProgram(info, 1, 7);
  StreamInfo* video = AVInfoAddStream(program, AV_STREAM_TYPE_VIDEO, 0xE0, FourCC("MPG2"));
  video->videoInfo.nWidth = 320;
  video->videoInfo.nHeight = 240;
  video->videoInfo.dFrameRate = 25;
  return info;
}

MV_CAPI AudioDecoder* ADInit(const wchar_t*, const DecParam*, int*, uint32_t) { return new MarkerAudio; }
MV_CAPI void ADRelease(AudioDecoder* decoder) { delete decoder; }
