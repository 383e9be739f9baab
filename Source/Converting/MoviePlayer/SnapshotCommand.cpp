/*
 * Routes the snapshot command codes to the BMP writers. It returns true for each of the three
 * known codes, even when p1 or p2 is null, and false for any other code.
 */
#include "SnapshotCommand.h"

#include "YuvToRgb.h"

bool SnapshotCommand(int code, void* p1, void* p2) {
  const char* path = static_cast<const char*>(p2);
  switch (code) {
    case kCommandSaveImage:
      if (p1 && path) SaveImage(static_cast<tagBITMAPINFO*>(p1), path);
      return true;
    case kCommandSaveYuvImage:
      if (p1 && path) SaveYUVImage(static_cast<const YUVImage*>(p1), path);
      return true;
    case kCommandNothing:
      return true;
    default:
      return false;
  }
}
