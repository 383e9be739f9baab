#include "MediaRoutines.h"

#include <cstring>
#include <string>

#include "DecodeFront/DecodeFront.h"
#include "ColorConvert.h"

void GetBitmapInfo(tagBITMAPINFOHEADER* header, const QImage& image) {
  std::memset(header, 0, sizeof(*header));
  header->biSize = 40;
  header->biWidth = image.width();
  header->biHeight = image.height();
  header->biBitCount = uint16_t(image.depth());
  header->biSizeImage = uint32_t(int64_t(image.width()) * image.height() * image.depth() / 8);
}

bool VideoFrame2Image(QImage& picture, const MEDIA_FRAME* frame) {
  if (!IsYV12Picture(frame)) return false;
  const YUVImage& yuv = frame->video.image;
  // Rows shorter than the picture would be read past their planes.
  const int chromaWidth = (yuv.nWidth + 1) / 2;
  if (yuv.nPitchY < yuv.nWidth || yuv.nPitchU < chromaWidth || yuv.nPitchV < chromaWidth) return false;
  QImage image(yuv.nWidth, yuv.nHeight, QImage::Format_ARGB32);
  if (image.isNull()) return false;
  tagBITMAPINFOHEADER header;
  GetBitmapInfo(&header, image);
  Yuv420_2_Argb(&header, image.bits(), yuv.pY, yuv.pU, yuv.pV, yuv.nPitchY, yuv.nPitchU, yuv.nPitchV);
  picture = image;
  return true;
}

bool GetFirstFrame(const QString& path, QImage& picture) {
  // The whole path: a cut one would open another file or none.
  const std::wstring wide = path.toStdWString();
  VideoDecoder* decoder = VDInit(wide.c_str(), nullptr, nullptr, 0);
  if (!decoder) return false;
  const bool done = VideoFrame2Image(picture, decoder->GetFrame());
  VDRelease(decoder);
  return done;
}

double MediaGetLength(const QString& path) {
  if (path.isEmpty()) return 0;
  const std::wstring wide = path.toStdWString();
  MEDIA_FILE_INFO* info = GetMediaInfo(wide.c_str(), 0);
  const double length = info && info->nProgramCount > 0 ? info->dDuration : 0;
  ReleaseMediaInfo(info);
  return length;
}
