#pragma once
// A clip's or a task's edit settings handed to a video effect processor in
// one go: crop, adjustments, filters, flips, deinterlacing and the image or
// source watermark.
#include "AVEffect.h"

inline void ApplyPictureSettings(VideoDecoder* proc, const tagRECT& crop, int brightness, int contrast,
                                 int saturation, uint32_t filters, uint32_t flips, int deinterlace) {
  if (crop.left || crop.top || crop.right || crop.bottom) PCSetCropRect(proc, &crop);
  PCSetVideoBrightness(proc, brightness);
  PCSetContrast(proc, contrast);
  PCSetVideoSaturation(proc, saturation);
  PCSetExFilterFlag(proc, filters);
  PCSetFlipFlag(proc, flips);
  PCSetVideoDeintelace(proc, DEINTERLACE_STYLE(deinterlace));
}

// Nothing without a picture or a source id; the rectangle counts only with
// right and bottom set, an alignment above 0 places it instead.
inline void ApplyWatermark(VideoDecoder* proc, const WatermarkParam& wm) {
  if (!wm.pbmi && !wm.pSourceID) return;
  const tagRECT* rect = wm.rtPlace.right && wm.rtPlace.bottom ? &wm.rtPlace : nullptr;
  if (wm.pbmi) {
    if (wm.nAlign > 0)
      PCSetWatermarkImageAlign(proc, wm.pbmi, wm.pBits, wm.nAlign, wm.nOpacity);
    else
      PCSetWatermarkImage(proc, wm.pbmi, wm.pBits, rect, wm.nOpacity);
  } else if (wm.nAlign > 0) {
    PCSetWatermarkSrcIDAlign(proc, wm.pSourceID, wm.szSourceName, wm.nAlign, wm.nOpacity);
  } else {
    PCSetWatermarkSrcID(proc, wm.pSourceID, wm.szSourceName, rect, wm.nOpacity);
  }
}
