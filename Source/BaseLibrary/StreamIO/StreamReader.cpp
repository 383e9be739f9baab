/*
 * Builds the C-callable stream record that demuxers read through. AVIoStreamCreate picks ISOFile,
 * FileExThread or FileEx from the name and the readAhead flag, opens the file for binary reading,
 * and fills the record with small callbacks. Each callback casts hStream back to FileEx and
 * forwards the call to it. AVIoStreamRelease deletes the object through that same cast and then
 * deletes the record.
 */
#include "StreamReader.h"

#include <cwctype>
#include <memory>

#include "FileEx.h"

namespace {

// The cast is only valid because AVIoStreamCreate always stores a FileEx or a derived object in
// hStream.
FileEx* StreamOf(void* handle) { return static_cast<FileEx*>(handle); }

// A null handle gives 0 bytes instead of a call through a null pointer.
int ReadCb(void* h, unsigned char* buffer, unsigned long count) {
  return h ? StreamOf(h)->Read(buffer, count) : 0;
}
int SeekCb(void* h, long long offset, int origin) {
  return h ? StreamOf(h)->Seek(offset, origin) : 0;
}
long long GetPosCb(void* h) { return h ? StreamOf(h)->GetPos() : 0; }
long long GetLengthCb(void* h) { return h ? StreamOf(h)->GetLength() : 0; }
const wchar_t* GetFileNameCb(void* h) { return h ? StreamOf(h)->GetFileName() : nullptr; }
int EnableMultiThreadCb(void* h, unsigned enable) {
  return h ? StreamOf(h)->EnableMultiThread(enable) : 0;
}

// The text after the last dot begins with "iso:" in any case.
bool IsIsoName(const wchar_t* path) {
  const wchar_t* dot = wcsrchr(path, L'.');
  if (!dot) return false;
  static const wchar_t kIso[] = L"iso:";
  for (int i = 0; i < 4; ++i) {
    // A name shorter than "iso:" after the dot fails at its terminator, because no character of
    // kIso is zero, so the loop never reads past the string.
    if (std::towlower(static_cast<wint_t>(dot[1 + i])) != static_cast<wint_t>(kIso[i])) return false;
  }
  return true;
}

}  // namespace

// The type argument is not used: every kind of stream opens as a file. A ".iso:" name wins over
// readAhead, so an image never gets the read-ahead class.
MV_CAPI STREAM_READER* AVIoStreamCreate(STREAM_IO_TYPE, const wchar_t* path, unsigned readAhead) {
  if (!path) return nullptr;
  std::unique_ptr<FileEx> stream;
  if (IsIsoName(path)) {
    stream.reset(new ISOFile);
  } else if (readAhead) {
    stream.reset(new FileExThread);
  } else {
    stream.reset(new FileEx);
  }
  // An open failure and an empty file both give null. The unique_ptr then deletes the stream, so
  // nothing leaks on either path.
  if (!stream->Open(path, "rb") || stream->GetLength() == 0) return nullptr;
  auto* reader = new STREAM_READER{};
  // Ownership moves to the record here and comes back only in AVIoStreamRelease.
  reader->hStream = stream.release();
  reader->Read = &ReadCb;
  reader->Seek = &SeekCb;
  reader->GetPos = &GetPosCb;
  reader->GetLength = &GetLengthCb;
  reader->GetFileName = &GetFileNameCb;
  reader->EnableMultiThread = &EnableMultiThreadCb;
  return reader;
}

MV_CAPI void AVIoStreamRelease(STREAM_READER* reader) {
  if (!reader) return;
  delete StreamOf(reader->hStream);
  delete reader;
}
