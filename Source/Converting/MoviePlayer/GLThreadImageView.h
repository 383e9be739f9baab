#pragma once
// The OpenGL picture view: the current frame as a 24-bit bitmap drawn by a
// render thread of its own as one textured quad, fitted by the display
// mode, over a checkerboard or black, with the darkening crop mask and the
// dashed frame of the edited rectangle; and the mouse editing of the crop
// and movable rectangles (kept in picture pixels).
//
// Threads: the GUI thread creates and destroys the view and handles its
// window events; producers show pictures and ask for redraws from any
// thread; the render thread owns the GL context. Everything the render
// thread reads is changed under m_FrameMutex and copied under it at the
// start of each draw. Each redraw or resize request waits for its own
// answer; with no render thread running it returns at once.
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "BaseThread.h"
#include "DibImage.h"
#include "ImageView.h"
#include "ResizeFrame.h"
#include "SubView.h"

class QOpenGLContext;
class QOpenGLFunctions_1_1;
class QWindow;

class GLThreadImageView : public BaseSubView, public BaseThread, public IYv12View {
 public:
  GLThreadImageView();
  ~GLThreadImageView() override;

  int ProcessWindowMessage(QWidget* view, unsigned message, uintptr_t wParam, uintptr_t lParam,
                           unsigned long& result, unsigned long mapId) override;
  void SetBkMode(int mode) override;
  void SetSrcAspectRatio(int x, int y) override;
  void SetCropMode(int mode) override;
  void SetCropRect(tagRECT* rect) override;
  void GetCropRect(tagRECT* out) override;
  void SetMovableRect(tagRECT* rect) override;
  tagRECT* GetMovableRect() override;
  void SetCallbackWnd(WindowRef window) override;
  int Create(WindowRef parent, const VRECT& rect, unsigned long a, unsigned long b) override;
  void SetFullScreen(unsigned int) override {}
  unsigned int IsFullScreen() override { return 0; }
  void Update() override;
  void SetDisplayResizeMode(IMAGE_RESIZE_METHOD mode) override;
  int svc() override;

  int OnSize(unsigned message, uintptr_t wParam, uintptr_t lParam, int& handled);
  // Picture pixels to view pixels and back (the display rectangle of the
  // current mode); without a frame, or with an empty display, untouched.
  void ImageToClient(const tagRECT& image, tagRECT& out);
  void ClientToImage(const tagPOINT& in, tagPOINT& out);
  void ClientToImage(const tagRECT& in, tagRECT& out);
  // The frame of the edited rectangle as last drawn.
  GLResizeFrame ResizeFrame();
  int TextureWidth();
  int TextureHeight();

 protected:
  // What a draw reads, copied under m_FrameMutex.
  struct Settings {
    int32_t aspectX = 0, aspectY = 0;
    int32_t bkMode = 0;
    int32_t cropMode = 0;
    tagRECT crop{-1, -1, -1, -1};
    bool hasMovable = false;
    tagRECT movable{-1, -1, -1, -1};
    int32_t displayMode = IMAGE_RESIZE_FIT;
    int32_t viewWidth = 0, viewHeight = 0;
    int32_t frameWidth = 0, frameHeight = 0;
    double pixelRatio = 1;
  };

  Settings Snapshot();
  static tagRECT DisplayRect(const Settings& s);
  static void ImageToClient(const Settings& s, const tagRECT& image, tagRECT& out);
  static void ClientToImage(const Settings& s, const tagPOINT& in, tagPOINT& out);
  void UpdateCropMode(int mode);

  // Render thread.
  void InitGL();
  void update();
  void update_viewport();
  void clear_screen(const Settings& s);
  void drawBackground(const Settings& s);
  void drawImageMask(const Settings& s, const tagRECT& crop, const RECTF& quad);
  void drawFrameRect(const Settings& s, const tagRECT& rect, bool movable);
  void vglFill(const Settings& s, int x, int y, int w, int h, int r, int g, int b);
  int vglCrossBox(const Settings& s, const tagRECT* rect, int cw, int ch, uint32_t a, uint32_t b);

  // Mouse editing (GUI thread).
  int OnMouseMove(uintptr_t lParam);
  int OnLButtonDown(uintptr_t lParam);
  int OnLButtonDblClk(uintptr_t lParam);
  int OnMouseDrag(uintptr_t lParam);

  WindowRef m_hParentWnd = nullptr;
  QOpenGLContext* m_hContext = nullptr;
  QOpenGLFunctions_1_1* m_gl = nullptr;  // render thread
  QWindow* m_pRenderSurface = nullptr;   // set before the render thread starts
  int32_t m_bFullScreen = 0;

  std::mutex m_FrameMutex;  // guards the fields below up to m_ResizeFrame
  DibImage m_Image;
  Settings m_settings;
  int32_t m_nTexWidth = 256, m_nTexHeight = 256;
  GLResizeFrame m_ResizeFrame;

  std::mutex m_UpdateMutex;  // one redraw request at a time
  std::mutex m_RequestMutex;
  std::condition_variable m_RequestChanged;
  bool m_bRendering = false;
  uint64_t m_nUpdateAsked = 0, m_nUpdateDone = 0;
  uint64_t m_nResizeAsked = 0, m_nResizeDone = 0;

  // GUI thread only.
  int32_t m_nCursorID = 0;
  int32_t m_nHitPos = 0;
  tagRECT m_rcPressed{-1, -1, -1, -1};
  tagPOINT m_ptAnchor{-1, -1};
  tagRECT m_rcMovableOut{-1, -1, -1, -1};  // what GetMovableRect hands out
  WindowRef m_hCallbackWnd = nullptr;

 private:
  void WaitForAnswer(uint64_t& asked, const uint64_t& done);
};

class GLYV12View : public GLThreadImageView {
 public:
  GLYV12View();
  ~GLYV12View() override;
  int Create(WindowRef parent, const VRECT& rect, unsigned long a, unsigned long b) override;
  QWidget* GetHwnd() override;
  int ShowYV12Image(tagBITMAPINFO* header, unsigned char* bits) override;
  int ShowYUVImage(const YUVImage* picture) override;

 private:
  int ShowPlanes(int width, int height, const uint8_t* y, const uint8_t* u, const uint8_t* v, int yPitch,
                 int uPitch, int vPitch);
};
