#pragma once
// Pictures and lengths of media files, through the decode front.
#include <QImage>
#include <QString>

#include "DecoderHub/MediaFrame.h"
#include "PortTypes.h"

// The 40-byte bitmap header of a picture: size 40, the picture's width,
// height (positive, although the rows stay top-down) and depth, and the
// image size; every other field 0.
void GetBitmapInfo(tagBITMAPINFOHEADER* header, const QImage& image);

// The file's first video picture as a 32-bit picture of its full size.
// False for a file without a video decoder or picture; the picture is then
// left as it was.
bool GetFirstFrame(const QString& path, QImage& picture);

// A decoded YV12 frame as a new 32-bit ARGB picture (alpha 255). False, and
// the picture left, for a frame that holds no readable picture.
bool VideoFrame2Image(QImage& picture, const MEDIA_FRAME* frame);

// The file's length in seconds from its media information; 0 for an empty
// path, an unknown file or one without programs.
double MediaGetLength(const QString& path);
