// The DVP functions over the preview build of the player.
#include "ClipScreen.h"

#include "ConfigApi.h"
#include "PlayerControl.h"
#include "SnapshotCommand.h"

namespace {

// Null for a null player, an unknown id or an item without a view, so every per-view wrapper below
// can stop quietly.
IYv12View* ViewOf(DVPHANDLE player, unsigned id) {
  VPlayerItem* item = player ? player->FindView(id) : nullptr;
  return item ? item->m_pView : nullptr;
}

// Read before every new view and written when missing; every view is a GL
// view whatever it says.
void TouchDisplayStyle() {
  int style = 0;
  // The value read is thrown away; only a failed read writes 0.
  if (!gGetConfigInt(L"/System/DisplayStyle", &style)) gSetConfigInt(L"/System/DisplayStyle", 0);
}

}  // namespace

// The handle must go back through DVPDestroy, which deletes it.
DVPHANDLE DVPCreate() { return new PlayerControl; }

void DVPDestroy(DVPHANDLE player) { delete player; }

// A null player returns 0 before the configuration is touched.
unsigned DVPCreateView(DVPHANDLE player, WindowRef window, const tagRECT* rect, int aspectFlag) {
  if (!player) return 0;
  TouchDisplayStyle();
  return player->CreateView(window, rect, aspectFlag);
}

void DVPDestroyView(DVPHANDLE player, unsigned id) {
  if (player) player->DestroyView(id);
}

void DVPSetDecoder(DVPHANDLE player, VideoDecoder* video, AudioDecoder* audio) {
  if (player) player->SetDecoder(video, audio);
}

void DVPSetPlayTime(DVPHANDLE player, double start, double length) {
  if (player) player->SetPlayTime(start, length);
}

double DVPGetMovieLength(DVPHANDLE player) { return player ? player->GetMovieLength() : 0.0; }

int DVPPlay(DVPHANDLE player) { return player ? player->Play() : 0; }

void DVPStop(DVPHANDLE player) {
  if (player) player->Stop();
}

void DVPPause(DVPHANDLE player) {
  if (player) player->Pause();
}

void DVPResume(DVPHANDLE player) {
  if (player) player->Resume();
}

void DVPSeek(DVPHANDLE player, double t, unsigned flag) {
  if (player) player->Seek(t, flag);
}

void DVPForward(DVPHANDLE player) {
  if (player) player->Forward();
}

double DVPGetPlayedTime(DVPHANDLE player) { return player ? player->GetPlayedTime() : 0.0; }

int DVPIsActivate(DVPHANDLE player) { return player ? player->IsActivate() : 0; }

void DVPUpdate(DVPHANDLE player) {
  if (player) player->Update();
}

void DVPSetCallBack(DVPHANDLE player, WindowRef window) {
  if (player) player->SetCallbackWnd(window);
}

int DVPSetVolume(DVPHANDLE player, int volume) { return player ? player->SetVolume(volume) : 0; }

// The snapshot commands are tried before the player is checked, so they work with a null handle
// and return 0 when handled.
int DVPSendCommand(DVPHANDLE player, int code, void* p1, void* p2) {
  if (SnapshotCommand(code, p1, p2)) return 0;
  return player ? player->SendCommand(code, p1, p2) : 0;
}

// The mode is stored on the item even when it has no view. When stream info is present, the source
// aspect is applied again after the mode. Update runs even for an unknown id, and any non-null
// player gets 1.
int DVPSetDisplayResizeMode(DVPHANDLE player, unsigned id, IMAGE_RESIZE_METHOD mode) {
  if (!player) return 0;
  if (VPlayerItem* item = player->FindView(id)) {
    item->m_nDisplayMode = mode;
    if (item->m_pView) {
      item->m_pView->SetDisplayResizeMode(mode);
      const StreamInfo* info = item->m_hVideoProcess ? item->m_hVideoProcess->GetStreamInfo() : nullptr;
      if (info) item->m_pView->SetSrcAspectRatio(info->videoInfo.nAspectX, info->videoInfo.nAspectY);
    }
  }
  player->Update();
  return 1;
}

int DVPGetDisplayResizeMode(DVPHANDLE player, unsigned id) {
  if (!player) return 1;
  VPlayerItem* item = player->FindView(id);
  return item ? int(item->m_nDisplayMode) : -1;
}

void DVPSetBkMode(DVPHANDLE player, unsigned id, int mode) {
  if (IYv12View* view = ViewOf(player, id)) view->SetBkMode(mode);
}

// The view is redrawn so that the new style shows at once.
void DVPSetCropEditStyle(DVPHANDLE player, unsigned id, int style) {
  if (IYv12View* view = ViewOf(player, id)) {
    view->SetCropMode(style);
    view->Update();
  }
}

// A null rect is ignored here, but DVPSetMovableRect passes null on, and in the GL view a null
// rect clears the movable rect.
void DVPSetCropRect(DVPHANDLE player, unsigned id, tagRECT* rect) {
  IYv12View* view = ViewOf(player, id);
  if (view && rect) view->SetCropRect(rect);
}

void DVPGetCropRect(DVPHANDLE player, unsigned id, tagRECT* rect) {
  IYv12View* view = ViewOf(player, id);
  if (view && rect) view->GetCropRect(rect);
}

void DVPSetMovableRect(DVPHANDLE player, unsigned id, tagRECT* rect) {
  if (IYv12View* view = ViewOf(player, id)) view->SetMovableRect(rect);
}

// The rect belongs to the view; it is null when no movable rect is set.
tagRECT* DVPGetMovableRect(DVPHANDLE player, unsigned id) {
  IYv12View* view = ViewOf(player, id);
  return view ? view->GetMovableRect() : nullptr;
}

VideoDecoder* DVPGetVideoDataProcessHandle(DVPHANDLE player, unsigned id) {
  VPlayerItem* item = player ? player->FindView(id) : nullptr;
  return item ? item->m_hVideoProcess : nullptr;
}

QWidget* DVPGetPlayerHwnd(DVPHANDLE player, unsigned id) {
  IYv12View* view = ViewOf(player, id);
  return view ? view->GetHwnd() : nullptr;
}
