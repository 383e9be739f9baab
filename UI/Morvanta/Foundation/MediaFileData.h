#pragma once
// The record the windows keep for a media file the user brought in.
#include <QImage>
#include <QString>

#include <cstdint>

#include "Programs/MediaInfo.h"
#include "VideoProcessInfo.h"

// Copies are shallow: both records then point at one MEDIA_FILE_INFO. A deep
// copy goes through CloneVideoFileData, and only ReleaseVideoFileData frees
// the media information.
struct VIDEOFILE_DATA {
  bool bInvalid = false;  // missing file or unreadable media information
  QString strFilePath;
  double dDuration = 0;  // seconds
  QImage imgThumb;
  VideoProcessInfo EditInfo;
  MEDIA_FILE_INFO* pMediaInfo = nullptr;  // owned; null for an invalid entry
  int32_t nReserved = 0;                  // the title index of a title cell's copy
};

// A new record with the fields of data and a deep copy of its media
// information; null for a null record. The caller owns it.
VIDEOFILE_DATA* CloneVideoFileData(const VIDEOFILE_DATA* data);
// Frees the media information and the record; the pointer becomes null.
void ReleaseVideoFileData(VIDEOFILE_DATA*& data);
