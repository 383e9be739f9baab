#pragma once
// The one maker of media file records, for the media library and the
// project loader: media information, duration and the first frame at
// width 80; the picture that stands for a missing file.
#include <QImage>
#include <QString>

#include <memory>

#include "MediaFileData.h"

struct VideoRecordFree {
  void operator()(VIDEOFILE_DATA* data) const { ReleaseVideoFileData(data); }
};
using VideoRecordPtr = std::unique_ptr<VIDEOFILE_DATA, VideoRecordFree>;

// Thumbnails are this wide; their height keeps the picture's proportion.
constexpr int kThumbWidth = 80;

// The record of a readable file; null when the decode front knows no media
// information for it or gives no first video frame.
VideoRecordPtr MakeMediaRecord(const QString& path);

// The record of a file that is gone or unreadable: flagged invalid, no media
// information, the missing-file picture as its thumbnail when withPicture.
VideoRecordPtr MakeMissingRecord(const QString& path, bool withPicture);

// 80 x 60, opaque black, "images/buttons/iconDeleted.png" at its top left.
QImage MissingFilePicture();

// The file name: the last component of the path.
QString RecordFileName(const QString& path);
