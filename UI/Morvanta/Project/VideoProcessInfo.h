#pragma once
// One title's edit settings as the project keeps them: crop, zoom mode,
// volume, picture adjustments, trim points and an image or text watermark.
#include <QColor>
#include <QFont>
#include <QImage>
#include <QRect>
#include <QRectF>
#include <QString>
#include <cstdint>

#include "PortTypes.h"

// A watermark's pixel rectangle and opacity as last placed in the editor.
struct WATERMARK_BOX {
  QRect rc;
  int32_t nOpacity = 100;
};

struct VideoProcessInfo {
  VideoProcessInfo();

  // Resets the settings; keeps the image, both strings, the relative
  // rectangles and the pixel boxes.
  void Init();
  int SaveData(void* writer, void** parent) const;
  int LoadData(void* reader, void** parent);
  // A crop of width or height 0 or less crops nothing.
  bool HasCrop() const { return rtCrop.right - rtCrop.left > 0 && rtCrop.bottom - rtCrop.top > 0; }

  tagRECT rtCrop;
  int32_t nZoom;
  int32_t nVolume;
  int32_t nBrightness;
  int32_t nSaturation;
  int32_t nConstract;
  int32_t nFilter;
  int32_t nDeinterlacing;
  bool bEfffectApplyAll;
  bool bEffectAllTitles;
  double dTrimBegin;
  double dTrimEnd;
  bool bWatermark;
  QImage imgWatermark;
  bool bImageWatermark;
  QString strImagePath;
  int32_t nOpacity;
  int32_t nVerPos;
  int32_t nHorPos;
  int32_t nImgWidth;
  int32_t nImgHeight;
  QRectF rcActiveRel;
  QRectF rcTextRel;
  QRectF rcImageRel;
  bool bWatermarkApplyAll;
  bool bWatermarkAllTitles;
  QString strWaterText;
  QFont fontWaterText;
  QColor clrWaterText;
  WATERMARK_BOX ImageMarkBox;
  WATERMARK_BOX TextMarkBox;
  bool bBoxesStale;
};
