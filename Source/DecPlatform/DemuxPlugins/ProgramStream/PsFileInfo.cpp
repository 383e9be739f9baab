#include "PsFileInfo.h"

#include <strings.h>

#include <cwchar>

#include "MpegDemux.h"
#include "PortTypes.h"
#include "PortUtils.h"
#include "ReaderView.h"

namespace ps {

namespace {

// The extension after the last "." (empty without one), as UTF-8.
bool HasOurExtension(const wchar_t* name) {
  static const char* const kExtensions[] = {"mpg", "mpeg", "vob", "dat", "mpv", "m2v"};
  const wchar_t* dot = wcsrchr(name, L'.');
  char ext[64] = {0};
  if (dot) WtoUTF8(dot + 1, -1, ext, int(sizeof(ext)), 0);
  for (const char* e : kExtensions)
    if (strcasecmp(ext, e) == 0) return true;
  return false;
}

}  // namespace

MEDIA_FILE_INFO* PsFileInfo(const STREAM_READER& reader, const CodecParsers& parsers) {
  const wchar_t* name = ReaderView(reader).FileName();
  if (!name || !HasOurExtension(name)) return nullptr;
  CMPEGDemux demux(parsers);
  if (!demux.Open(&reader, FourCC("MPG1"), 0)) return nullptr;
  return AVInfoClone(demux.GetFileInfo());
}

}  // namespace ps
