// The C interface over the views.
#include "ImageTraceView.h"
#include "ImageView.h"

IYv12View* EVCreate(WindowRef parent, const tagRECT* rect) {
  IYv12View* view = parent ? MakeYv12View() : new ImageTraceView;
  const VRECT r = rect ? VRECT{rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top}
                       : VRECT{0, 0, 0, 0};
  if (!view->Create(parent, r, 0, 0)) {
    delete view;
    return nullptr;
  }
  view->SetBkMode(1);
  return view;
}

void EVDestroy(IYv12View* view) { delete view; }

int EVShowImage(IYv12View* view, tagBITMAPINFO* header, unsigned char* bits) {
  return view ? view->ShowYV12Image(header, bits) : 0;
}

int EVShowYUVImage(IYv12View* view, const YUVImage* picture) { return view ? view->ShowYUVImage(picture) : 0; }

int EVShowDib() { return 0; }

QWidget* EVGetHwnd(IYv12View* view) { return view ? view->GetHwnd() : nullptr; }

void EVSetBkMode(IYv12View* view, int mode) {
  if (view) view->SetBkMode(mode);
}

int EVSetDisplayResizeMode(IYv12View* view, IMAGE_RESIZE_METHOD mode) {
  if (!view) return 0;
  view->SetDisplayResizeMode(mode);
  return 1;
}
