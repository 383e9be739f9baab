// The views of the player: the preview build's map of views with their
// effect handles, the movie build's one view; showing the current picture,
// repainting and clearing them.
#include "AVEffect.h"
#include "PlayerControl.h"

namespace {
// No target size, method 0: the picture corrected to its display aspect
// ratio.
const RESIZE_PARAM kAspectResize{0, 0, IMAGE_INTERPOLATION_NEAREST, IMAGE_RESIZE_STRETCH};

// Edges become origin plus size; a null rect gives an empty one.
VRECT ToVrect(const tagRECT* rect) {
  if (!rect) return VRECT{0, 0, 0, 0};
  return VRECT{rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top};
}

// Only picture frames are shown; any other frame is passed over.
void ShowPicture(IYv12View* view, const MEDIA_FRAME* frame) {
  if (view && frame && frame->nType == MEDIA_FRAME_VIDEO && frame->video.nKind == MEDIA_FRAME_KIND_PICTURE)
    view->ShowYUVImage(&frame->video.image);
}
}  // namespace

#ifdef MV_PREVIEW_PLAYER

VPlayerItem::~VPlayerItem() {
  delete m_pView;
  PCVideoRelease(m_hVideoProcess);
}

// Returns 0 for a null view. Ids begin at 11, since the counter starts at 10, and only grow.
unsigned PlayerControl::AddView(IYv12View* view, int aspectFlag) {
  if (!view) return 0;
  auto* item = new VPlayerItem;
  item->m_pView = view;
  item->m_nAspectFlag = aspectFlag;
  item->m_hVideoProcess = PCVideoInit(m_pVideoDecoder, &kAspectResize, -1.0, false);
  // The lock covers only the map change; the item is built before it.
  std::lock_guard<std::mutex> hold(m_viewsLock);
  const unsigned id = ++m_nLastViewId;
  m_views[id] = item;
  return id;
}

unsigned PlayerControl::CreateView(WindowRef window, const tagRECT* rect, int aspectFlag) {
  IYv12View* view = MakeYv12View();
  if (!view) return 0;
  // A view whose window creation fails is deleted here, not handed on.
  if (!view->Create(window, ToVrect(rect), 0, 0)) {
    delete view;
    return 0;
  }
  return AddView(view, aspectFlag);
}

void PlayerControl::DestroyView(unsigned id) {
  std::lock_guard<std::mutex> hold(m_viewsLock);
  auto it = m_views.find(id);
  if (it == m_views.end()) return;
  delete it->second;
  m_views.erase(it);
}

VPlayerItem* PlayerControl::FindView(unsigned id) const {
  auto it = m_views.find(id);
  return it == m_views.end() ? nullptr : it->second;
}

// Each view shows the current frame of its own effect handle.
void PlayerControl::ShowFrame() {
  std::lock_guard<std::mutex> hold(m_viewsLock);
  for (auto& entry : m_views)
    if (entry.second->m_hVideoProcess) ShowPicture(entry.second->m_pView, entry.second->m_hVideoProcess->GetFrame());
}

void PlayerControl::UpdateViews() {
  std::lock_guard<std::mutex> hold(m_viewsLock);
  for (auto& entry : m_views)
    if (entry.second->m_pView) entry.second->m_pView->Update();
}

void PlayerControl::ClearViews() {
  for (auto& entry : m_views)
    if (entry.second->m_pView) entry.second->m_pView->ShowYV12Image(nullptr, nullptr);
}

void PlayerControl::SetCallbackWnd(WindowRef window) {
  m_hCallbackWnd = window;
  for (auto& entry : m_views)
    if (entry.second->m_pView) entry.second->m_pView->SetCallbackWnd(window);
}

#else

bool PlayerControl::Create(WindowRef window, const tagRECT* rect) {
  // Any earlier view is replaced. On failure m_pView is left null.
  delete m_pView;
  m_pView = MakeYv12View();
  if (!m_pView) return false;
  m_pView->EnableLDBClick(1);
  if (!m_pView->Create(window, ToVrect(rect), 0, 0)) {
    delete m_pView;
    m_pView = nullptr;
    return false;
  }
  return true;
}

void PlayerControl::AttachView(IYv12View* view) {
  // Takes ownership: the earlier view is deleted.
  delete m_pView;
  m_pView = view;
}

// Always returns 1.
int PlayerControl::SetDisplayResizeMode(IMAGE_RESIZE_METHOD mode) {
  m_nDisplayMode = mode;
  if (m_pView) m_pView->SetDisplayResizeMode(mode);
  Update();
  return 1;
}

void PlayerControl::ShowFrame() {
  if (m_pVideoDecoder) ShowPicture(m_pView, m_pVideoDecoder->GetFrame());
}

void PlayerControl::UpdateViews() {
  if (m_pView) m_pView->Update();
}

void PlayerControl::ClearViews() {
  if (m_pView) m_pView->ShowYV12Image(nullptr, nullptr);
}

void PlayerControl::SetCallbackWnd(WindowRef window) {
  m_hCallbackWnd = window;
  if (m_pView) m_pView->SetCallbackWnd(window);
}

#endif

void PlayerControl::Update() {
#ifndef MV_PREVIEW_PLAYER
  // Without a decoder, the view is blanked and repainted.
  if (!m_pVideoDecoder) {
    if (m_pView) {
      m_pView->ShowYV12Image(nullptr, nullptr);
      m_pView->Update();
    }
    return;
  }
  if (!m_pView) return;
#endif
  const int state = State();
  // While running the thread paints, so only a repaint is needed. While paused, the paused thread
  // does the drawing, so it is only asked to. When idle, the current frame is shown right here.
  if (state == kRunning) {
    UpdateViews();
  } else if (state == kPaused) {
    set_update_msg();  // the paused thread repaints
  } else {
    ShowFrame();
    UpdateViews();
  }
}
