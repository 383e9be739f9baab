#pragma once
// The preview player of clipscreen: one player showing the same decoded
// video in several views, each through its own video effect handle (owned
// by the player; ask again after DVPSetDecoder). View ids start at 11 and
// are never reused while the player lives. It posts nothing itself: the
// views post 6326 and 6327 to the DVPSetCallBack window. Every call ignores
// a null handle, and a per-view call an unknown id. GUI-thread calls.
#include "FileDecoder/DecoderInterfaces.h"
#include "ImageView.h"

class PlayerControl;
typedef PlayerControl* DVPHANDLE;

MV_CAPI DVPHANDLE DVPCreate();
MV_CAPI void DVPDestroy(DVPHANDLE player);
// The view id, 0 when no view can be made in the window.
MV_CAPI unsigned DVPCreateView(DVPHANDLE player, WindowRef window, const tagRECT* rect, int aspectFlag);
MV_CAPI void DVPDestroyView(DVPHANDLE player, unsigned id);
// Ignored while playing or paused; rebuilds every view's effect handle.
MV_CAPI void DVPSetDecoder(DVPHANDLE player, VideoDecoder* video, AudioDecoder* audio);
MV_CAPI void DVPSetPlayTime(DVPHANDLE player, double start, double length);
MV_CAPI double DVPGetMovieLength(DVPHANDLE player);
MV_CAPI int DVPPlay(DVPHANDLE player);
MV_CAPI void DVPStop(DVPHANDLE player);
MV_CAPI void DVPPause(DVPHANDLE player);
MV_CAPI void DVPResume(DVPHANDLE player);
MV_CAPI void DVPSeek(DVPHANDLE player, double t, unsigned flag);
// One picture on while paused.
MV_CAPI void DVPForward(DVPHANDLE player);
MV_CAPI double DVPGetPlayedTime(DVPHANDLE player);
// 1 running, 2 paused, 0 otherwise.
MV_CAPI int DVPIsActivate(DVPHANDLE player);
MV_CAPI void DVPUpdate(DVPHANDLE player);
MV_CAPI void DVPSetCallBack(DVPHANDLE player, WindowRef window);
// The volume set, 0 without audio.
MV_CAPI int DVPSetVolume(DVPHANDLE player, int volume);
// 256, 257 and 512 as VPSendCommand (also without a player); others go to
// the player (2050: the measured frame rate).
MV_CAPI int DVPSendCommand(DVPHANDLE player, int code, void* p1, void* p2);
MV_CAPI int DVPSetDisplayResizeMode(DVPHANDLE player, unsigned id, IMAGE_RESIZE_METHOD mode);
// -1 for an unknown id, 1 for a null handle.
MV_CAPI int DVPGetDisplayResizeMode(DVPHANDLE player, unsigned id);
MV_CAPI void DVPSetBkMode(DVPHANDLE player, unsigned id, int mode);
MV_CAPI void DVPSetCropEditStyle(DVPHANDLE player, unsigned id, int style);
MV_CAPI void DVPSetCropRect(DVPHANDLE player, unsigned id, tagRECT* rect);
MV_CAPI void DVPGetCropRect(DVPHANDLE player, unsigned id, tagRECT* rect);
MV_CAPI void DVPSetMovableRect(DVPHANDLE player, unsigned id, tagRECT* rect);
MV_CAPI tagRECT* DVPGetMovableRect(DVPHANDLE player, unsigned id);
MV_CAPI VideoDecoder* DVPGetVideoDataProcessHandle(DVPHANDLE player, unsigned id);
MV_CAPI QWidget* DVPGetPlayerHwnd(DVPHANDLE player, unsigned id);
