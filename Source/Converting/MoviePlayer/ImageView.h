#pragma once
// The picture view that players, builder, task list and burn dialog draw
// into, and its C interface. A window is the top-level QWidget*; a view's
// handle (GetHwnd) is the widget that holds it. EVCreate and EVDestroy are
// GUI-thread calls; pictures and Update may come from any thread.
#include <cstdint>

#include "DecoderHub/MediaFrame.h"
#include "Export.h"
#include "PortTypes.h"
#include "ResizeGeometry.h"

class QWidget;
typedef QWidget* WindowRef;

struct VRECT {
  int32_t x;
  int32_t y;
  int32_t width;
  int32_t height;
};

class IYv12View {
 public:
  virtual ~IYv12View() {}
  virtual void SetCropMode(int mode) = 0;
  virtual void SetCallbackWnd(WindowRef window) = 0;
  virtual void SetCropRect(tagRECT* rect) = 0;
  virtual void GetCropRect(tagRECT* out) = 0;
  virtual void SetDisplayResizeMode(IMAGE_RESIZE_METHOD mode) = 0;
  virtual void Update() = 0;
  virtual QWidget* GetHwnd() = 0;
  virtual int Create(WindowRef parent, const VRECT& rect, unsigned long, unsigned long) = 0;
  virtual int ShowYV12Image(tagBITMAPINFO* header, unsigned char* bits) = 0;
  virtual int ShowYUVImage(const YUVImage* picture) = 0;
  virtual void SetSrcAspectRatio(int, int) {}
  virtual void SetBkMode(int) {}
  virtual void SetFullScreen(unsigned int) {}
  virtual unsigned int IsFullScreen() { return 0; }
  virtual void EnableLDBClick(unsigned int) {}
  virtual void SetMovableRect(tagRECT*) {}
  virtual tagRECT* GetMovableRect() { return nullptr; }
};

// A GL view in the parent window at rect (window coordinates), or, with a
// null parent, a resizable top-level window holding one; null on failure.
MV_CAPI IYv12View* EVCreate(WindowRef parent, const tagRECT* rect);
// Waits for the picture calls running on the view; one EVCreate did not
// make, or already destroyed, is ignored.
MV_CAPI void EVDestroy(IYv12View* view);
// A null header (or picture) clears the picture. A call racing EVDestroy
// either ends before the view goes or returns 0.
MV_CAPI int EVShowImage(IYv12View* view, tagBITMAPINFO* header, unsigned char* bits);
MV_CAPI int EVShowYUVImage(IYv12View* view, const YUVImage* picture);
MV_CAPI int EVShowDib();
MV_CAPI QWidget* EVGetHwnd(IYv12View* view);
MV_CAPI void EVSetBkMode(IYv12View* view, int mode);
MV_CAPI int EVSetDisplayResizeMode(IYv12View* view, IMAGE_RESIZE_METHOD mode);

// The view a player makes for its window (not yet created).
IYv12View* MakeYv12View();
