#include "MediaRecord.h"

#include <QFileInfo>
#include <QPainter>

#include <string>

#include "AppFolder.h"
#include "DecodeFront/DecodeFront.h"
#include "MediaRoutines.h"

VideoRecordPtr MakeMediaRecord(const QString& path) {
  const std::wstring wide = path.toStdWString();
  MEDIA_FILE_INFO* info = GetMediaInfo(wide.c_str(), 0);
  if (!info) return nullptr;
  VideoRecordPtr record(new VIDEOFILE_DATA);
  record->strFilePath = path;
  record->dDuration = info->dDuration;
  record->pMediaInfo = info;
  QImage frame;
  if (!GetFirstFrame(path, frame) || frame.isNull() || frame.width() <= 0) return nullptr;
  record->imgThumb = frame.scaledToWidth(kThumbWidth, Qt::FastTransformation);
  return record;
}

VideoRecordPtr MakeMissingRecord(const QString& path, bool withPicture) {
  VideoRecordPtr record(new VIDEOFILE_DATA);
  record->bInvalid = true;
  record->strFilePath = path;
  if (withPicture) record->imgThumb = MissingFilePicture();
  return record;
}

QImage MissingFilePicture() {
  QImage picture(kThumbWidth, 60, QImage::Format_ARGB32);
  picture.fill(QColor(0, 0, 0));
  const QImage icon(AppFolder() + "images/buttons/iconDeleted.png");
  if (!icon.isNull()) {
    QPainter painter(&picture);
    painter.drawImage(0, 0, icon);
  }
  return picture;
}

QString RecordFileName(const QString& path) { return QFileInfo(path).fileName(); }
