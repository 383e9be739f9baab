#pragma once
// The stream handle every demuxer reads through: an opaque stream object and
// its callbacks, passed by value across library boundaries.
#include <cstdint>
#include <cwchar>

#include "Export.h"

// Kind of stream asked of AVIoStreamCreate; only files exist.
typedef int32_t STREAM_IO_TYPE;
enum { STREAM_IO_FILE = 0 };

// Every callback returns 0 (null) for a null handle. Call them as
// reader.Read(reader.hStream, ...).
struct STREAM_READER {
  uint32_t dwReserved;  // always 0
  void* hStream;        // the stream object (a FileEx or derived); null: none
  int (*Read)(void* handle, unsigned char* buffer, unsigned long count);  // bytes read
  // 0 success, -1 failure; origin 0 start, 1 current, 2 end.
  int (*Seek)(void* handle, long long offset, int origin);
  long long (*GetPos)(void* handle);
  long long (*GetLength)(void* handle);
  const wchar_t* (*GetFileName)(void* handle);
  // Returns the previous read-ahead state (1 on, 0 off).
  int (*EnableMultiThread)(void* handle, unsigned enable);
};

// A reader for path, or null when the file cannot be opened or is empty.
// readAhead picks the class with a read-ahead thread (started only by
// EnableMultiThread(1)); a name whose extension begins with "iso:" reads
// the image file named before the colon.
MV_CAPI STREAM_READER* AVIoStreamCreate(STREAM_IO_TYPE type, const wchar_t* path,
                                        unsigned readAhead);
// Deletes the stream object (closing the file) and the record; null ignored.
MV_CAPI void AVIoStreamRelease(STREAM_READER* reader);
