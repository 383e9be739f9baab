#include "PsFileInfo.h"

#include <cwchar>

#include "MpegDemux.h"
#include "PortTypes.h"
#include "ReaderView.h"

namespace ps {

namespace {

wchar_t FoldAscii(wchar_t c) { return c >= L'A' && c <= L'Z' ? wchar_t(c - L'A' + L'a') : c; }

// Whether the name's extension (from its last ".") is an entry of the list
// (".mpg;.mpeg"), ASCII letters in either case.
bool HasListedExtension(const wchar_t* name, const wchar_t* list) {
  const wchar_t* dot = wcsrchr(name, L'.');
  if (!dot || !list) return false;
  const size_t size = wcslen(dot);
  for (const wchar_t* entry = list; *entry;) {
    const wchar_t* end = wcschr(entry, L';');
    if (!end) end = entry + wcslen(entry);
    if (size_t(end - entry) == size) {
      size_t i = 0;
      while (i < size && FoldAscii(entry[i]) == FoldAscii(dot[i])) ++i;
      if (i == size) return true;
    }
    entry = *end ? end + 1 : end;
  }
  return false;
}

}  // namespace

MEDIA_FILE_INFO* PsFileInfo(const STREAM_READER& reader, const CodecParsers& parsers,
                            const wchar_t* extensions) {
  const wchar_t* name = ReaderView(reader).FileName();
  if (!name || !HasListedExtension(name, extensions)) return nullptr;
  CMPEGDemux demux(parsers);
  if (!demux.Open(&reader, FourCC("MPG1"), 0)) return nullptr;
  return AVInfoClone(demux.GetFileInfo());
}

}  // namespace ps
