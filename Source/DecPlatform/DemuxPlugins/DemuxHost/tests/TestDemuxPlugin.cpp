// A demuxer plug-in for the host's tests. The file it is offered is a list of
// entry names, one a line: those entries refuse it, any other accepts. A
// demuxer delivers its entry's name as the block payload.
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>

#include "DemuxInterface.h"
#include "MediaInfo.h"
#include "PortTypes.h"

namespace {

#if defined(MV_TEST_PLUGIN_ALPHA)
const char* const kDemuxNames[] = {"Alpha Low", "Alpha High", "Alpha Mid", "Alpha Mid 2",
                                   "Alpha Other"};
const char* const kInfoNames[] = {"Alpha Info Low", "Alpha Info High", "Alpha Info Mid"};
#else
const char* const kDemuxNames[] = {"Beta High", "Beta Mid"};
const char* const kInfoNames[] = {"Beta Info High", "Beta Info Mid"};
#endif

bool Refused(STREAM_READER reader, const char* name) {
  char text[4096] = {0};
  reader.Seek(reader.hStream, 0, 0);
  const int n = reader.Read(reader.hStream, reinterpret_cast<unsigned char*>(text),
                            sizeof(text) - 1);
  const std::string list = "\n" + std::string(text, n > 0 ? size_t(n) : 0) + "\n";
  return list.find("\n" + std::string(name) + "\n") != std::string::npos;
}

struct TestDemux {
  const char* name;
};

template <int Row>
void* Create(STREAM_READER reader, uint32_t, DEMUX_STYLE, const DEMUX_PARAM*) {
  if (!reader.hStream || Refused(reader, kDemuxNames[Row])) return nullptr;
  return new TestDemux{kDemuxNames[Row]};
}

int32_t MaxBlockSize(void* demux) { return demux ? 4096 : 0; }

int32_t Block(void* demux, MEDIA_BLOCK* block, STREAM_GET_FLAG flag) {
  if (!demux || !block || !block->pBuffer) return 0;
  const char* name = static_cast<TestDemux*>(demux)->name;
  const int n = int(strlen(name));
  if (block->nDataEnd < n) return 0;
  memcpy(block->pBuffer, name, size_t(n));
  block->nDataEnd = n;
  block->nDataOffset = 0;
  block->dwFlags = uint32_t(flag);
  return 1;
}

// Shows the host forwarded every argument.
int64_t SeekTo(void* demux, int64_t position, int32_t flags, uint32_t streamID) {
  return demux ? position + 1000 * flags + streamID : 0;
}

void Destroy(void* demux) { delete static_cast<TestDemux*>(demux); }

[[maybe_unused]] EXTRA_DATA* Extra(void* demux, uint32_t streamID) {
  if (!demux) return nullptr;
  EXTRA_DATA* extra = AVMallocExtraData();
  extra->nSize[0] = int32_t(streamID);
  return extra;
}

template <int Row>
MEDIA_FILE_INFO* Info(STREAM_READER reader);

#if defined(MV_TEST_PLUGIN_ALPHA)
const DEMUX_INFO g_demux[] = {
    {L"Alpha Low", FourCC("TST1"), 5, Create<0>, MaxBlockSize, Block, SeekTo, Destroy, Extra},
    {L"Alpha High", FourCC("TST1"), 20, Create<1>, MaxBlockSize, Block, SeekTo, Destroy, Extra},
    {L"Alpha Mid", FourCC("TST1"), 10, Create<2>, MaxBlockSize, Block, SeekTo, Destroy, Extra},
    {L"Alpha Mid 2", FourCC("TST1"), 10, Create<3>, MaxBlockSize, Block, SeekTo, Destroy, Extra},
    {L"Alpha Other", FourCC("TST2"), 10, Create<4>, MaxBlockSize, Block, SeekTo, Destroy, Extra},
    {},
};
const FILE_INFO g_info[] = {
    {L"Alpha Info Low", FourCC("TST1"), L".tsa", 5, Info<0>},
    {L"Alpha Info High", FourCC("TST1"), L".tsa;.tsb", 20, Info<1>},
    {L"Alpha Info Mid", FourCC("TST2"), L".tsb", 10, Info<2>},
    {},
};
#else
const DEMUX_INFO g_demux[] = {
    {L"Beta High", FourCC("TST1"), 20, Create<0>, MaxBlockSize, Block, SeekTo, Destroy, nullptr},
    {L"Beta Mid", FourCC("TST1"), 10, Create<1>, MaxBlockSize, Block, SeekTo, Destroy, nullptr},
    {},
};
const FILE_INFO g_info[] = {
    {L"Beta Info High", FourCC("TST1"), L".tsb", 20, Info<0>},
    {L"Beta Info Mid", FourCC("TST1"), L".tsa", 10, Info<1>},
    {},
};
#endif

template <int Row>
MEDIA_FILE_INFO* Info(STREAM_READER reader) {
  if (!reader.hStream || Refused(reader, kInfoNames[Row])) return nullptr;
  MEDIA_FILE_INFO* info = AVInfoCreate();
  info->dwFourCC = g_info[Row].dwFourCC;
  mbstowcs(info->szFormatName, kInfoNames[Row], 63);
  return info;
}

}  // namespace

MV_CAPI const FILE_INFO* QueryMediaInfo() { return g_info; }
MV_CAPI const DEMUX_INFO* QueryDemuxFormatList() { return g_demux; }
