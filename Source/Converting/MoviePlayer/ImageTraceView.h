#pragma once
// A resizable top-level window holding one GL view, for EVCreate without a
// parent. Made on the GUI thread like any widget: no thread and no second
// event loop of its own, so destroying it never waits for one.
#include <QWidget>

#include <memory>

#include "ImageView.h"

class ImageTraceView : public IYv12View {
 public:
  ImageTraceView();
  ~ImageTraceView() override;

  // The parent is ignored; rect places the window on the screen.
  int Create(WindowRef parent, const VRECT& rect, unsigned long, unsigned long) override;
  // 5 (size): the inner view follows the window.
  int ProcessWindowMessage(QWidget* window, unsigned message, uintptr_t wParam, uintptr_t lParam,
                           unsigned long& result, unsigned long mapId);

  void SetCropMode(int) override {}
  void SetCallbackWnd(WindowRef) override {}
  void SetCropRect(tagRECT*) override {}
  void GetCropRect(tagRECT*) override {}
  void SetDisplayResizeMode(IMAGE_RESIZE_METHOD) override {}
  void Update() override {}
  QWidget* GetHwnd() override { return m_hWnd; }
  int ShowYV12Image(tagBITMAPINFO* header, unsigned char* bits) override;
  int ShowYUVImage(const YUVImage* picture) override;

  IYv12View* InnerView() const { return m_pView.get(); }

 private:
  QWidget* m_hWnd = nullptr;  // owned
  std::unique_ptr<IYv12View> m_pView;
  VRECT m_rcView{0, 0, 0, 0};
};
