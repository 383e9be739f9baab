/*
 * Clones a VIDEOFILE_DATA with its own AVInfoClone copy of the media information; release frees
 * that information before the record.
 */
#include "MediaFileData.h"

VIDEOFILE_DATA* CloneVideoFileData(const VIDEOFILE_DATA* data) {
  if (!data) return nullptr;
  auto* copy = new VIDEOFILE_DATA;
  *copy = *data;
  copy->pMediaInfo = data->pMediaInfo ? AVInfoClone(data->pMediaInfo) : nullptr;
  return copy;
}

void ReleaseVideoFileData(VIDEOFILE_DATA*& data) {
  if (data) {
    AVInfoRelease(data->pMediaInfo);
    delete data;
  }
  data = nullptr;
}
