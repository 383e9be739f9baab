// The VP functions over the movie build of the player.
#include "MovieScreen.h"

#include "PlayerControl.h"
#include "SnapshotCommand.h"

namespace {
// The view is looked up again on every call, and a null player gives a null view, so every wrapper
// below checks only this result.
IYv12View* ViewOf(VPHANDLE player) { return player ? player->GetView() : nullptr; }
}  // namespace

// A player whose Create fails is deleted here, so the caller gets null rather than a half-built
// handle.
VPHANDLE VPCreate(WindowRef window, const tagRECT* rect) {
  auto* player = new PlayerControl;
  if (!player->Create(window, rect)) {
    delete player;
    return nullptr;
  }
  return player;
}

// Deleting null does nothing, which keeps the rule that a null handle is ignored.
void VPDestroy(VPHANDLE player) { delete player; }

void VPSetDecoder(VPHANDLE player, VideoDecoder* video, AudioDecoder* audio) {
  if (player) player->SetDecoder(video, audio);
}

void VPSetPlayTime(VPHANDLE player, double start, double length) {
  if (player) player->SetPlayTime(start, length);
}

double VPGetMovieLength(VPHANDLE player) { return player ? player->GetMovieLength() : 0.0; }

int VPPlay(VPHANDLE player) { return player ? player->Play() : 0; }

void VPStop(VPHANDLE player) {
  if (player) player->Stop();
}

void VPPause(VPHANDLE player) {
  if (player) player->Pause();
}

void VPResume(VPHANDLE player) {
  if (player) player->Resume();
}

void VPSeek(VPHANDLE player, double t, unsigned flag) {
  if (player) player->Seek(t, flag);
}

double VPGetPlayedTime(VPHANDLE player) { return player ? player->GetPlayedTime() : 0.0; }

int VPIsActivate(VPHANDLE player) { return player ? player->IsActivate() : 0; }

void VPUpdate(VPHANDLE player) {
  if (player) player->Update();
}

void VPSetCallBack(VPHANDLE player, WindowRef window) {
  if (player) player->SetCallbackWnd(window);
}

int VPSetDisplayResizeMode(VPHANDLE player, IMAGE_RESIZE_METHOD mode) {
  return player ? player->SetDisplayResizeMode(mode) : 0;
}

// A null player reports the fit mode as its default.
IMAGE_RESIZE_METHOD VPGetDisplayResizeMode(VPHANDLE player) {
  return player ? player->GetDisplayResizeMode() : IMAGE_RESIZE_FIT;
}

void VPSetFullScreen(VPHANDLE player, unsigned int flag) {
  if (IYv12View* view = ViewOf(player)) view->SetFullScreen(flag);
}

unsigned int VPIsFullScreen(VPHANDLE player) {
  IYv12View* view = ViewOf(player);
  return view ? view->IsFullScreen() : 0;
}

void VPSetBkMode(VPHANDLE player, int mode) {
  if (IYv12View* view = ViewOf(player)) view->SetBkMode(mode);
}

// Changing the crop style also redraws the player so the new mask shows at once; with no view,
// neither happens.
void VPSetCropEditStyle(VPHANDLE player, int style) {
  IYv12View* view = ViewOf(player);
  if (!view) return;
  view->SetCropMode(style);
  player->Update();
}

void VPSetCropRect(VPHANDLE player, tagRECT* rect) {
  IYv12View* view = ViewOf(player);
  // A null rectangle is dropped here. SetMovableRect, by contrast, passes null on to the view.
  if (view && rect) view->SetCropRect(rect);
}

void VPGetCropRect(VPHANDLE player, tagRECT* rect) {
  IYv12View* view = ViewOf(player);
  if (view && rect) view->GetCropRect(rect);
}

void VPSetMovableRect(VPHANDLE player, tagRECT* rect) {
  if (IYv12View* view = ViewOf(player)) view->SetMovableRect(rect);
}

tagRECT* VPGetMovableRect(VPHANDLE player) {
  IYv12View* view = ViewOf(player);
  return view ? view->GetMovableRect() : nullptr;
}

QWidget* VPGetPlayerHwnd(VPHANDLE player) {
  IYv12View* view = ViewOf(player);
  return view ? view->GetHwnd() : nullptr;
}

int VPSendCommand(VPHANDLE player, int code, void* p1, void* p2) {
  // Snapshot codes are tried first, even with a null player. A command they handle returns 0 and
  // never reaches the player.
  if (SnapshotCommand(code, p1, p2)) return 0;
  return player ? player->SendCommand(code, p1, p2) : 0;
}

// The volume is accepted and discarded.
void VPSetVolume(VPHANDLE, int) {}

int VPGetVolume(VPHANDLE) { return 100; }
