/*
 * An OpenGL image view that draws on its own render thread. GUI-side setters store display
 * settings under m_FrameMutex. Redraw and viewport requests are tickets under m_RequestMutex, and
 * the caller blocks until svc answers. Create makes the GL context and detaches it from the GUI
 * thread; svc then pulls it onto the render thread, sets up fixed-function texturing, and loops,
 * serving resize before redraw. Each redraw uploads the current frame into a power-of-two texture,
 * draws a quad scaled for the display mode, and then the crop mask and frame rect.
 */
#include "GLThreadImageView.h"

#include <QOpenGLContext>
#include <QOpenGLFunctions_1_1>
#include <QOpenGLVersionFunctionsFactory>
#include <QThread>
#include <QWindow>

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "LogClient.h"

#ifndef GL_BGR
#define GL_BGR 0x80E0
#endif

namespace {

// The smallest power of two from 256 to 4096 that holds size, for example 720 gives 1024 and 1080
// gives 2048. A size above 4096 gets 256, so update skips uploading it.
int TextureSide(int size) {
  for (int side = 256; side <= 4096; side *= 2)
    if (side >= size) return side;
  return 256;
}

}  // namespace

GLThreadImageView::GLThreadImageView() {}

GLThreadImageView::~GLThreadImageView() {
  // The render thread clears the view and drops its context on its way out;
  // waiters for its answers are released as it ends.
  Stop();
  if (m_hContext) {
    delete m_hContext;  // never started: still without a thread
    m_hContext = nullptr;
  }
  Destroy();
}

// Returns a copy taken under the lock, so callers on either thread work from one consistent set of
// settings without holding the lock.
GLThreadImageView::Settings GLThreadImageView::Snapshot() {
  std::lock_guard<std::mutex> lock(m_FrameMutex);
  return m_settings;
}

int GLThreadImageView::TextureWidth() {
  std::lock_guard<std::mutex> lock(m_FrameMutex);
  return m_nTexWidth;
}

int GLThreadImageView::TextureHeight() {
  std::lock_guard<std::mutex> lock(m_FrameMutex);
  return m_nTexHeight;
}

GLResizeFrame GLThreadImageView::ResizeFrame() {
  std::lock_guard<std::mutex> lock(m_FrameMutex);
  return m_ResizeFrame;
}

// Only map 0 is handled; returning 0 lets the caller run its default handling. A paint message
// redraws synchronously through Update.
int GLThreadImageView::ProcessWindowMessage(QWidget*, unsigned message, uintptr_t wParam, uintptr_t lParam,
                                            unsigned long& result, unsigned long mapId) {
  if (mapId != 0) return 0;
  int handled = 1;
  switch (message) {
    case VIEW_WM_SIZE: result = OnSize(message, wParam, lParam, handled); break;
    case VIEW_WM_PAINT: Update(); result = 0; break;
    case VIEW_WM_DISPLAYCHANGE: result = 0; break;
    case VIEW_WM_MOUSEMOVE: result = OnMouseMove(lParam); break;
    case VIEW_WM_LBUTTONDOWN: result = OnLButtonDown(lParam); break;
    case VIEW_WM_LBUTTONUP:
      OnMouseMove(lParam);
      // Button-up finishes the move at the release point and then sets the anchor to (-1, -1), so
      // no drag is in progress.
      m_ptAnchor = tagPOINT{-1, -1};
      result = 0;
      break;
    case VIEW_WM_LBUTTONDBLCLK: result = OnLButtonDblClk(lParam); break;
    case VIEW_WM_MOUSEDRAG: result = OnMouseDrag(lParam); break;
    default: return 0;
  }
  return handled;
}

void GLThreadImageView::SetBkMode(int mode) {
  std::lock_guard<std::mutex> lock(m_FrameMutex);
  m_settings.bkMode = mode != 0;
}

// Stored without a redraw; the new aspect shows on the next update.
void GLThreadImageView::SetSrcAspectRatio(int x, int y) {
  std::lock_guard<std::mutex> lock(m_FrameMutex);
  m_settings.aspectX = x;
  m_settings.aspectY = y;
}

void GLThreadImageView::SetDisplayResizeMode(IMAGE_RESIZE_METHOD mode) {
  {
    std::lock_guard<std::mutex> lock(m_FrameMutex);
    m_settings.displayMode = mode;
  }
  // Called after the lock is released, because Update waits for the render thread, and that
  // thread's update takes m_FrameMutex; waiting while holding it would deadlock.
  Update();
}

void GLThreadImageView::UpdateCropMode(int mode) {
  std::lock_guard<std::mutex> lock(m_FrameMutex);
  m_settings.cropMode = mode;
  // Crop mode 1 drops the movable rect from the settings.
  if (mode == 1) m_settings.hasMovable = false;
}

void GLThreadImageView::SetCropMode(int mode) {
  // m_rcMovableOut is the GUI-side copy returned by GetMovableRect, so it is reset here as well as
  // in the settings.
  if (mode == 1) m_rcMovableOut = tagRECT{-1, -1, -1, -1};
  UpdateCropMode(mode);
  Update();
}

void GLThreadImageView::SetCropRect(tagRECT* rect) {
  if (rect) {
    std::lock_guard<std::mutex> lock(m_FrameMutex);
    m_settings.crop = *rect;
  }
  Update();
}

// A crop whose left edge is negative counts as no crop and is reported as an all-zero rect.
void GLThreadImageView::GetCropRect(tagRECT* out) {
  if (!out) return;
  const tagRECT crop = Snapshot().crop;
  *out = crop.left < 0 ? tagRECT{0, 0, 0, 0} : crop;
}

// A null rect clears the movable rect. Setting one while in crop mode 1 switches to mode 2, which
// also redraws; otherwise nothing is redrawn.
void GLThreadImageView::SetMovableRect(tagRECT* rect) {
  bool switchMode = false;
  {
    std::lock_guard<std::mutex> lock(m_FrameMutex);
    m_settings.hasMovable = rect != nullptr;
    m_settings.movable = rect ? *rect : tagRECT{-1, -1, -1, -1};
    switchMode = rect && m_settings.cropMode == 1;
  }
  m_rcMovableOut = rect ? *rect : tagRECT{-1, -1, -1, -1};
  // Called after the lock scope ends, because SetCropMode takes the same non-recursive mutex
  // through UpdateCropMode.
  if (switchMode) SetCropMode(2);
}

tagRECT* GLThreadImageView::GetMovableRect() {
  return Snapshot().hasMovable ? &m_rcMovableOut : nullptr;
}

void GLThreadImageView::SetCallbackWnd(WindowRef window) { m_hCallbackWnd = window; }

int GLThreadImageView::Create(WindowRef parent, const VRECT& rect, unsigned long a, unsigned long b) {
  m_hParentWnd = parent;
  // The callback window falls back to the parent only when none was set before.
  if (!m_hCallbackWnd) m_hCallbackWnd = parent;
  QWidget* view = L32SubView::Create(parent, rect, a, b, 0);
  {
    std::lock_guard<std::mutex> lock(m_FrameMutex);
    m_settings.viewWidth = rect.width;
    m_settings.viewHeight = rect.height;
    if (QWindow* w = SurfaceWindow()) m_settings.pixelRatio = w->devicePixelRatio();
  }
  if (view && !m_hContext) {
    // Made here, taken over by the render thread (an object without a thread
    // may be pulled to the current one).
    m_hContext = new QOpenGLContext;
    m_hContext->setFormat(SurfaceWindow()->format());
    // Failure is only printed; InitGL then finds the context invalid and leaves m_gl null, so
    // every drawing method returns early.
    if (!m_hContext->create()) printf("GL Error: no context\r\n");
    // Leaves the context without a thread so that InitGL can move it onto the render thread.
    m_hContext->moveToThread(nullptr);
  }
  if (view) {
    m_pRenderSurface = SurfaceWindow();
    {
      std::lock_guard<std::mutex> lock(m_RequestMutex);
      // Set before Start, so requests made while the thread starts up wait for it; it is cleared
      // again when Start fails, so later requests do not block.
      m_bRendering = true;
    }
    if (!Start()) {
      std::lock_guard<std::mutex> lock(m_RequestMutex);
      m_bRendering = false;
    }
  }
  return view ? 1 : 0;
}

// Each caller takes the next ticket and waits until done reaches it. svc sets done to the asked
// value it read, so one pass answers every ticket taken before it: with asked at 3 and done at 1,
// a single redraw releases tickets 2 and 3. Returns at once when nothing is rendering.
void GLThreadImageView::WaitForAnswer(uint64_t& asked, const uint64_t& done) {
  std::unique_lock<std::mutex> lock(m_RequestMutex);
  if (!m_bRendering) return;
  const uint64_t ticket = ++asked;
  m_RequestChanged.notify_all();
  m_RequestChanged.wait(lock, [&] { return done >= ticket || !m_bRendering; });
}

// Only one Update caller at a time takes a ticket and waits.
void GLThreadImageView::Update() {
  std::lock_guard<std::mutex> serial(m_UpdateMutex);
  WaitForAnswer(m_nUpdateAsked, m_nUpdateDone);
}

int GLThreadImageView::OnSize(unsigned, uintptr_t, uintptr_t lParam, int&) {
  {
    std::lock_guard<std::mutex> lock(m_FrameMutex);
    // Width is the low 16 bits and height the next 16: 0x01E00280 gives 640×480.
    m_settings.viewHeight = int32_t((lParam >> 16) & 0xFFFF);
    m_settings.viewWidth = int32_t(lParam & 0xFFFF);
    if (QWindow* w = SurfaceWindow()) m_settings.pixelRatio = w->devicePixelRatio();
  }
  WaitForAnswer(m_nResizeAsked, m_nResizeDone);
  return 0;
}

// Sets up GL, the viewport and a first picture before taking the request lock. While the stop
// event does not report as signalled, it serves resize tickets before redraw tickets and otherwise
// waits up to 1 ms, so it checks for stop even when nobody notifies it.
int GLThreadImageView::svc() {
  printf("VideoThreadDisplay::svc()...\r\n");
  InitGL();
  update_viewport();
  update();
  std::unique_lock<std::mutex> lock(m_RequestMutex);
  // Answers a pending request: its work outside the lock, then its ticket.
  const auto answer = [&](uint64_t asked, uint64_t& done, void (GLThreadImageView::*work)()) {
    // The work takes only m_FrameMutex, so unlocking here lets callers take new tickets meanwhile;
    // those tickets are answered by a later pass.
    lock.unlock();
    (this->*work)();
    lock.lock();
    done = asked;
    m_RequestChanged.notify_all();
  };
  while (m_hStopEvent->Wait(0) != 0) {
    if (m_nResizeAsked > m_nResizeDone)
      answer(m_nResizeAsked, m_nResizeDone, &GLThreadImageView::update_viewport);
    else if (m_nUpdateAsked > m_nUpdateDone)
      answer(m_nUpdateAsked, m_nUpdateDone, &GLThreadImageView::update);
    else
      m_RequestChanged.wait_for(lock, std::chrono::milliseconds(1));
  }
  // Cleared under the lock and broadcast, so every waiter returns and later WaitForAnswer calls
  // return at once.
  m_bRendering = false;
  m_RequestChanged.notify_all();
  lock.unlock();
  if (m_gl) clear_screen(Snapshot());
  // Deleted on the render thread and set to null, so the destructor does not delete it again.
  if (m_hContext) {
    m_hContext->doneCurrent();
    delete m_hContext;
    m_hContext = nullptr;
  }
  m_gl = nullptr;
  printf("VideoThreadDisplay::svc() End.\r\n");
  return 0;
}

// Any failure here leaves m_gl null, and every drawing method then does nothing.
void GLThreadImageView::InitGL() {
  QWindow* surface = m_pRenderSurface;
  if (!m_hContext || !surface) return;
  // This only works because Create left the context without a thread.
  m_hContext->moveToThread(QThread::currentThread());
  if (!m_hContext->isValid() || !m_hContext->makeCurrent(surface)) {
    printf("GL Error: cannot make the context current\r\n");
    return;
  }
  m_gl = QOpenGLVersionFunctionsFactory::get<QOpenGLFunctions_1_1>(m_hContext);
  if (!m_gl) {
    printf("GL Error: no fixed-function entry points\r\n");
    return;
  }
  m_gl->initializeOpenGLFunctions();
  GLint maxSize = 0;
  m_gl->glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
  LogEx(L"Open GL_MAX_TEXTURE_SIZE: %d", int(maxSize));
  m_gl->glEnable(GL_TEXTURE_2D);
  // GL reads each source row from a 4-byte boundary, so when 3 × width is not a multiple of 4 the
  // rows of m_Image.pBits are read as padded.
  m_gl->glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  // A 256×256 BGR texture so that the first comparison in update has a known size; update resizes
  // it when the frame needs a larger side.
  m_gl->glTexImage2D(GL_TEXTURE_2D, 0, 3, 256, 256, 0, GL_BGR, GL_UNSIGNED_BYTE, nullptr);
  m_gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  m_gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  m_gl->glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_DECAL);
  m_gl->glShadeModel(GL_SMOOTH);
}

void GLThreadImageView::update_viewport() {
  if (!m_gl) return;
  std::lock_guard<std::mutex> lock(m_FrameMutex);
  const Settings& s = m_settings;
  // The viewport is in device pixels: 640×480 at a pixel ratio of 2.0 gives 1280×960.
  m_gl->glViewport(0, 0, GLsizei(s.viewWidth * s.pixelRatio), GLsizei(s.viewHeight * s.pixelRatio));
}

// Stretch and crop-fill use the whole view. The other modes let ResizeRect shape the view to the
// source aspect when both parts are set, or else to the frame size.
tagRECT GLThreadImageView::DisplayRect(const Settings& s) {
  tagRECT d{0, 0, s.viewWidth, s.viewHeight};
  if (s.displayMode == IMAGE_RESIZE_STRETCH || s.displayMode == IMAGE_RESIZE_CROP_FILL) return d;
  const bool aspect = s.aspectX != 0 && s.aspectY != 0;
  ResizeRect(&d, aspect ? s.aspectX : s.frameWidth, aspect ? s.aspectY : s.frameHeight, s.displayMode);
  return d;
}

// Scales image coordinates into the display rect, using 64-bit products to avoid overflow. A frame
// 720 wide shown 640 wide maps x = 360 to 320. Without a frame size, out is left unchanged.
void GLThreadImageView::ImageToClient(const Settings& s, const tagRECT& image, tagRECT& out) {
  if (s.frameWidth <= 0 || s.frameHeight <= 0) return;
  const tagRECT d = DisplayRect(s);
  const int64_t dw = d.right - d.left, dh = d.bottom - d.top;
  out.left = int32_t(d.left + dw * image.left / s.frameWidth);
  out.right = int32_t(d.left + dw * image.right / s.frameWidth);
  out.top = int32_t(d.top + dh * image.top / s.frameHeight);
  out.bottom = int32_t(d.top + dh * image.bottom / s.frameHeight);
}

// The inverse of ImageToClient. Out is left unchanged when no frame size is known or the display
// rect is empty.
void GLThreadImageView::ClientToImage(const Settings& s, const tagPOINT& in, tagPOINT& out) {
  if (s.frameWidth <= 0 || s.frameHeight <= 0) return;
  const tagRECT d = DisplayRect(s);
  const int64_t dw = d.right - d.left, dh = d.bottom - d.top;
  // An empty display maps nowhere.
  if (dw == 0 || dh == 0) return;
  out.x = int32_t((int64_t(in.x) - d.left) * s.frameWidth / dw);
  out.y = int32_t((int64_t(in.y) - d.top) * s.frameHeight / dh);
}

void GLThreadImageView::ImageToClient(const tagRECT& image, tagRECT& out) { ImageToClient(Snapshot(), image, out); }

void GLThreadImageView::ClientToImage(const tagPOINT& in, tagPOINT& out) { ClientToImage(Snapshot(), in, out); }

void GLThreadImageView::ClientToImage(const tagRECT& in, tagRECT& out) {
  const Settings s = Snapshot();
  // The caller's values in out remain for any corner that cannot be mapped.
  tagPOINT a{out.left, out.top}, b{out.right, out.bottom};
  ClientToImage(s, tagPOINT{in.left, in.top}, a);
  ClientToImage(s, tagPOINT{in.right, in.bottom}, b);
  out = tagRECT{a.x, a.y, b.x, b.y};
}

void GLThreadImageView::vglFill(const Settings& s, int x, int y, int w, int h, int r, int g, int b) {
  RECTF f;
  ClientToGL(s.viewWidth, s.viewHeight, tagRECT{x, y, x + w, y + h}, f);
  m_gl->glColor3f(float(r) / 255, float(g) / 255, float(b) / 255);
  m_gl->glBegin(GL_QUADS);
  m_gl->glVertex2f(f.left, f.top);
  m_gl->glVertex2f(f.right, f.top);
  m_gl->glVertex2f(f.right, f.bottom);
  m_gl->glVertex2f(f.left, f.bottom);
  m_gl->glEnd();
}

// The cells line up on multiples of cw and ch from the view origin and are clipped to rect. A cell
// takes colour a when its row and column parity match, and b otherwise. Colours are packed as
// 0xRRGGBB.
int GLThreadImageView::vglCrossBox(const Settings& s, const tagRECT* rect, int cw, int ch, uint32_t a, uint32_t b) {
  if (!rect || cw <= 0 || ch <= 0) return 0;
  for (int row = rect->top / ch, y = row * ch; y < rect->bottom; ++row, y += ch) {
    const int top = std::max(y, int(rect->top));
    const int height = std::min(ch, int(rect->bottom) - top);
    for (int col = rect->left / cw, x = col * cw; x < rect->right; ++col, x += cw) {
      const int left = std::max(x, int(rect->left));
      const int width = std::min(cw, int(rect->right) - left);
      const uint32_t c = (row % 2) == (col % 2) ? a : b;
      vglFill(s, left, top, width, height, int(c >> 16) & 0xFF, int(c >> 8) & 0xFF, int(c) & 0xFF);
    }
  }
  return 1;
}

// Texturing is switched off for the checkerboard, and update switches it on again afterwards. In
// the other mode only the clear colour is set, and that takes effect at the next glClear.
void GLThreadImageView::drawBackground(const Settings& s) {
  if (s.bkMode) {
    m_gl->glDisable(GL_TEXTURE_2D);
    const tagRECT all{0, 0, s.viewWidth, s.viewHeight};
    vglCrossBox(s, &all, 8, 8, 0xFFFFFF, 0xC0C0C0);
  } else {
    m_gl->glClearColor(0, 0, 0, 1);
  }
}

// Draws the background alone; used when there is no image and when the render thread ends.
void GLThreadImageView::clear_screen(const Settings& s) {
  if (!m_gl) return;
  m_gl->glLoadIdentity();
  m_gl->glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  drawBackground(s);
  m_gl->glFlush();
  m_hContext->swapBuffers(m_pRenderSurface);
}

// Does nothing until GL is ready and the surface is exposed. The upload happens under m_FrameMutex
// because m_Image belongs to the frame side; the texture is reallocated only when a side changes.
void GLThreadImageView::update() {
  if (!m_gl || !IsSurfaceExposed()) return;
  std::unique_lock<std::mutex> lock(m_FrameMutex);
  const Settings s = m_settings;
  if (!m_Image.pHeader) {
    lock.unlock();
    clear_screen(s);
    return;
  }
  const int fw = s.frameWidth, fh = s.frameHeight;
  m_gl->glLoadIdentity();
  m_gl->glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  drawBackground(s);
  m_gl->glEnable(GL_TEXTURE_2D);
  m_gl->glDisable(GL_BLEND);
  const int tw = TextureSide(fw), th = TextureSide(fh);
  if (tw != m_nTexWidth || th != m_nTexHeight) {
    m_nTexWidth = tw;
    m_nTexHeight = th;
    m_gl->glTexImage2D(GL_TEXTURE_2D, 0, 3, tw, th, 0, GL_BGR, GL_UNSIGNED_BYTE, nullptr);
    LogEx(L"TextureSize:(%dx%d) video size:%dx%d", tw, th, fw, fh);
  }
  // A frame beyond the largest side stays outside the texture.
  if (fw <= tw && fh <= th)
    m_gl->glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, fw, fh, GL_BGR, GL_UNSIGNED_BYTE, m_Image.pBits);
  lock.unlock();

  // Quad half-sizes as a fraction of the view: a view of 800×600 showing 800×450 gives sx = 1 and
  // sy = 0.75.
  float sx = 1, sy = 1;
  if (s.displayMode != IMAGE_RESIZE_STRETCH && s.displayMode != IMAGE_RESIZE_CROP_FILL && s.viewWidth > 0 &&
      s.viewHeight > 0) {
    const tagRECT d = DisplayRect(s);
    sx = float(d.right - d.left) / float(s.viewWidth);
    sy = float(d.bottom - d.top) / float(s.viewHeight);
  }
  // Texture row 0 lands on the bottom edge of the quad; u and v cover only the fw×th region that
  // holds the frame.
  float uL = 0, uR = float(fw) / float(tw), vB = 0, vT = float(fh) / float(th);
  if (s.displayMode == IMAGE_RESIZE_CROP_FILL) {
    const bool aspect = s.aspectX != 0 && s.aspectY != 0;
    const int cw = s.viewWidth;
    // The crop window for crop-fill, for example a 640×360 view at 4:3 with a 720×576 frame gives
    // ch = 360 × 4/3 × 576/720 = 384. v is flipped because texture row 0 is drawn at the bottom.
    const int ch = aspect ? int(double(s.viewHeight) * s.aspectX / s.aspectY * fh / fw) : s.viewHeight;
    tagRECT c{0, 0, fw, fh};
    ResizeRect(&c, cw, ch, IMAGE_RESIZE_FIT);
    uL = float(c.left) / float(tw);
    uR = float(c.right) / float(tw);
    vB = float(fh - c.bottom) / float(th);
    vT = float(fh - c.top) / float(th);
  }
  m_gl->glBegin(GL_QUADS);
  m_gl->glTexCoord2f(uL, vB);
  m_gl->glVertex2f(-sx, -sy);
  m_gl->glTexCoord2f(uL, vT);
  m_gl->glVertex2f(-sx, sy);
  m_gl->glTexCoord2f(uR, vT);
  m_gl->glVertex2f(sx, sy);
  m_gl->glTexCoord2f(uR, vB);
  m_gl->glVertex2f(sx, -sy);
  m_gl->glEnd();

  // The mask is drawn only for positive crop modes. The frame rect is drawn for a movable rect or
  // crop mode 1, and the movable rect takes priority over the crop.
  if (s.cropMode != 0 || s.hasMovable) {
    m_gl->glDisable(GL_TEXTURE_2D);
    if (s.cropMode > 0) {
      tagRECT crop{0, 0, 0, 0};
      ImageToClient(s, s.crop, crop);
      drawImageMask(s, crop, RECTF{-sx, sy, sx, -sy});
    }
    if (s.hasMovable || s.cropMode == 1) {
      tagRECT frame{0, 0, 0, 0};
      ImageToClient(s, s.hasMovable ? s.movable : s.crop, frame);
      drawFrameRect(s, frame, s.hasMovable);
    }
  }
  m_gl->glFlush();
  m_hContext->swapBuffers(m_pRenderSurface);
}

// Normalises the crop so that reversed corners still work, then darkens the bands above, below,
// left and right of it with black at alpha 0.7.
void GLThreadImageView::drawImageMask(const Settings& s, const tagRECT& crop, const RECTF& quad) {
  if (s.cropMode <= 0) return;
  const tagRECT n{std::min(crop.left, crop.right), std::min(crop.top, crop.bottom),
                  std::max(crop.left, crop.right), std::max(crop.top, crop.bottom)};
  RECTF g;
  ClientToGL(s.viewWidth, s.viewHeight, n, g);
  m_gl->glEnable(GL_BLEND);
  m_gl->glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  m_gl->glColor4f(0, 0, 0, 0.7f);
  m_gl->glRectf(quad.left, quad.top, quad.right, g.top);
  m_gl->glRectf(quad.left, quad.bottom, quad.right, g.bottom);
  m_gl->glRectf(quad.left, g.top, g.left, g.bottom);
  m_gl->glRectf(quad.right, g.top, g.right, g.bottom);
  m_gl->glDisable(GL_BLEND);
}

// A copy is stored under the lock so that the GUI thread's ResizeFrame can hit-test the frame that
// was last drawn; movable and crop frames use different colour pairs.
void GLThreadImageView::drawFrameRect(const Settings& s, const tagRECT& rect, bool movable) {
  GLResizeFrame frame;
  frame.m_rcFrame = tagRECT{std::min(rect.left, rect.right), std::min(rect.top, rect.bottom),
                            std::max(rect.left, rect.right), std::max(rect.top, rect.bottom)};
  frame.m_nClientWidth = s.viewWidth;
  frame.m_nClientHeight = s.viewHeight;
  {
    std::lock_guard<std::mutex> lock(m_FrameMutex);
    m_ResizeFrame = frame;
  }
  if (movable)
    frame.DrawFrame(m_gl, Rgb3{0, 20, 200}, Rgb3{255, 255, 255});
  else
    frame.DrawFrame(m_gl, Rgb3{255, 255, 255}, Rgb3{0, 0, 0});
}
