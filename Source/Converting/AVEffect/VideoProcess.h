#pragma once
// A video decoder that hands out its source's pictures with a title's edit
// settings applied: crop, resize with an aspect rule, deinterlacing,
// adjustments, filters, flips and watermarks, optionally on an even frame
// clock.
#include <atomic>
#include <memory>
#include <mutex>

#include "Export.h"
#include "FileDecoder/DecoderInterfaces.h"
#include "ResizeGeometry.h"
#include "VideoEvenProcess.h"
#include "Watermark.h"

// Exported whole: its tests reach it through the handle PCVideoInit gives.
class MV_EXPORT VideoProcess : public VideoDecoder {
 public:
  // The source is borrowed; a target rate above 0 (0: the source's own)
  // re-times it through an owned VideoEvenProcess, -1 keeps its timing.
  VideoProcess(VideoDecoder* source, const RESIZE_PARAM* resize, double rate, bool keepLastFrame);
  ~VideoProcess() override;

  void Close() override;
  int Open(const wchar_t*, const DecParam*, int*) override { return 1; }
  int SetExDecodeParam(uint32_t id, uint32_t value, uint32_t reserved) override;
  StreamInfo* GetStreamInfo() const override { return m_info.get(); }
  // Moving the inner decoder takes the lock, so that a capture reading its
  // picture never races a step.
  double Seek(double seconds, uint32_t flags) override;
  double GetOffset() const override { return m_inner->GetOffset(); }
  // Runs the chain; the picture stays the processor's until the next call.
  MEDIA_FRAME* GetFrame() const override;
  int Forward(int count) override;
  xVideoInfo* GetVideoInfo() const override { return m_info ? &m_info->videoInfo : nullptr; }
  int Seek(int frame, uint32_t flags) override;
  int GetFrameOffset() const override { return m_inner->GetFrameOffset(); }

  void SetCropRect(const tagRECT* rect);
  void SetBrightness(int value) { m_brightness = value; }
  void SetContrast(int value) { m_contrast = value; }
  void SetSaturation(int value) { m_saturation = value; }
  void SetExFilterFlag(uint32_t flags) { m_filters = flags; }
  void SetFlipFlag(uint32_t flags) { m_flips = flags; }
  void SetDeintelace(DEINTERLACE_STYLE style) { m_deinterlace = style; }

  // The image watermark: in a rectangle of source pixels, or (null) at the
  // stored alignment; null bits follow the header.
  void SetWatermarkImage(const tagBITMAPINFO* bmi, const uint8_t* bits, const tagRECT* rect, int opacity);
  void SetWatermarkImageAlign(const tagBITMAPINFO* bmi, const uint8_t* bits, int align, int opacity);
  // Returns the new enabled value; the picture is kept.
  int DisableWatermark(int disable);
  // The all-ones pointer in bmi or bits re-places the picture it has.
  void SetUserWatermarkImage(const tagBITMAPINFO* bmi, const uint8_t* bits, const tagFRECT* place, int opacity,
                             int bottomUp);
  // The picture shown last, as a BMP (format 0) or JPEG file; 1 when saved.
  int CaptureImage(const wchar_t* path, int format);
  // The crop rectangle of the inner decoder's current picture, copied row
  // by row into the work picture (made at the rectangle's size) without
  // resampling; the chain does not use it. Null without a rectangle or a
  // picture.
  MEDIA_FRAME* MakeCropImage();

 private:
  struct FrameDeleter {
    void operator()(MEDIA_FRAME* f) const { ReleaseYV12Frame(f); }
  };
  using FramePtr = std::unique_ptr<MEDIA_FRAME, FrameDeleter>;

  MEDIA_FRAME* RunChain();
  // Geometry for pictures of width x height (under the lock).
  void Layout(int width, int height);
  void LayoutResize(int width, int height);
  void LayoutCrop(const tagRECT& request, int width, int height);
  void SourceAspect(int& ax, int& ay) const;
  void Publish();
  bool Deinterlacing() const;
  // The frame to resample from: itself, or its deinterlaced copy.
  const MEDIA_FRAME* Prepared(const MEDIA_FRAME* frame);
  void MakeResizeImage(const MEDIA_FRAME* frame);
  void MakeCropImageEx(const MEDIA_FRAME* frame);
  void Resample(const MEDIA_FRAME* frame);
  // Watermarks are blended over the finished picture.
  bool HasWatermark() const { return m_wmImage || m_userWm; }
  void BlendWatermarks(MEDIA_FRAME* work);
  void ReplaceImageWatermark(const tagBITMAPINFO* bmi, const uint8_t* bits, const tagRECT* rect, int opacity);

  VideoDecoder* m_source;
  VideoDecoder* m_inner;
  std::unique_ptr<VideoEvenProcess> m_even;
  xVideoInfo m_out{};
  std::unique_ptr<StreamInfo> m_info;
  std::atomic<int32_t> m_brightness{0};
  std::atomic<int32_t> m_contrast{0};
  std::atomic<int32_t> m_saturation{0};
  std::atomic<uint32_t> m_filters{0};
  std::atomic<uint32_t> m_flips{0};
  std::atomic<int32_t> m_deinterlace{DEINTERLACE_NONE};
  FramePtr m_wmImage;
  std::atomic<int32_t> m_wmEnabled{1};
  std::unique_ptr<tagRECT> m_wmRect;
  int32_t m_wmOpacity = 100;
  int32_t m_wmAlign = 0;
  FramePtr m_userWm;
  FramePtr m_userCopy;  // m_userWm at the placement's current size
  int32_t m_userOpacity = 100;
  std::unique_ptr<tagFRECT> m_userPlace;
  FramePtr m_work;
  FramePtr m_scratch;
  FramePtr m_retired;
  std::unique_ptr<tagRECT> m_crop;         // clamped, in source pixels
  std::unique_ptr<tagRECT> m_cropRequest;  // as given, clamped again for each picture size
  std::unique_ptr<RESIZE_PARAM> m_resize;
  IMG_PARAM m_srcDesc{};
  IMG_PARAM m_dstDesc{};
  int m_layoutWidth = 0;  // the picture size the descriptions are for
  int m_layoutHeight = 0;
  std::mutex m_lock;
  FramePtr m_kept;
  bool m_keepLast;
};
