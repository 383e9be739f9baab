// A tiny codec plug-in for the decoder host's registry tests, built twice
// with different tables. Each decoder object remembers its entry's number.
#include "DecoderHub/DecoderInterface.h"
#include "Export.h"
#include "PortTypes.h"

namespace {

// Reset adds 1 and Close adds 100, so one sum shows both counts. Each loaded library has its own
// counter.
int g_calls = 0;  // Reset and Close calls, for the tests to read

// The frame handed out by NextEntry belongs to the decoder and lives until Close.
struct TestDecoder {
  int id;
  MEDIA_FRAME frame;
};

// One instance per table entry. Accept false returns null to model a decoder that refuses the
// stream. The frame's duration carries Id, so a test can tell which entry produced it.
template <int Id, bool Accept>
void* InitEntry(const StreamInfo*, const EXTRA_DATA*) {
  if (!Accept) return nullptr;
  auto* d = new TestDecoder{Id, MEDIA_FRAME{}};
  d->frame.nType = 3;
  d->frame.nDuration = Id;
  return d;
}

// Returns the entry number, which the host test reads through AVDecoderPutData.
int PutEntry(void* d, const MEDIA_BLOCK*) { return static_cast<TestDecoder*>(d)->id; }
MEDIA_FRAME* NextEntry(void* d) { return &static_cast<TestDecoder*>(d)->frame; }
void ResetEntry(void*) { g_calls += 1; }
void CloseEntry(void* d) {
  g_calls += 100;
  delete static_cast<TestDecoder*>(d);
}

// Returns 7, which the host does not pass on; AVParseAudioInfo reports 0.
[[maybe_unused]] int ParseAudio(const MEDIA_BLOCK*, PARSE_CONTEXT*, xAudioInfo* info, int* bitrate, int*) {
  if (info) info->nSampleRate = 48000;
  if (bitrate) *bitrate = 192000;
  return 7;
}
[[maybe_unused]] int ParseVideo(const MEDIA_BLOCK*, PARSE_CONTEXT*, xVideoInfo* info, int*, int*) {
  if (info) info->nWidth = 320;
  return 7;
}

// The media type field is 3 for every entry. All entries share the same Put, Next, Reset and
// Close.
#define ENTRY(name, fourcc, prio, id, accept, pv, pa)                                          \
  {name, FourCC(fourcc), 3, prio, pv, pa, InitEntry<id, accept>, PutEntry, NextEntry, ResetEntry, \
   CloseEntry}

// TEST_PLUGIN_NUMBER picks the table of each build. "Two No Init" is written out because its Init
// is null, and the all-zero entry ends the table.
const DECODER_PLUGIN_INFO g_table[] = {
#if TEST_PLUGIN_NUMBER == 1
    ENTRY(L"One AC3", "AC3 ", 3, 11, true, nullptr, ParseAudio),
    ENTRY(L"One Top", "TOPP", 9, 12, true, nullptr, nullptr),
    ENTRY(L"One Refuse", "MIXD", 5, 13, false, nullptr, nullptr),
    ENTRY(L"One Equal A", "EQAL", 1, 14, true, nullptr, nullptr),
    ENTRY(L"One Equal B", "EQAL", 1, 15, true, nullptr, nullptr),
    ENTRY(L"One Never", "NOPE", 2, 16, false, nullptr, nullptr),
#else
    ENTRY(L"Two lower", "mixd", 4, 21, true, nullptr, nullptr),
    ENTRY(L"Two Equal", "EQAL", 1, 22, true, nullptr, nullptr),
    ENTRY(L"Two Video", "VIDE", 2, 23, true, ParseVideo, nullptr),
    {L"Two No Init", FourCC("NOIN"), 3, 2, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
     nullptr},
#endif
    {L"", 0, 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
};

}  // namespace

MV_CAPI const DECODER_PLUGIN_INFO* QueryAVPInfoList() { return g_table; }
// Read by the host test through dlsym on the library handle.
MV_CAPI int TestPluginCalls() { return g_calls; }
