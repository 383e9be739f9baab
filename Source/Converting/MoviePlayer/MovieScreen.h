#pragma once
// The movie player of moviescreen: one player bound to the one GL view it
// makes in the caller's window, playing the caller's decoders as they are.
// It posts WM_PLAYER_EVENT (4001) to the callback window: wParam 1 after
// each pass that showed a picture (or idled 30 ms), wParam 2 once when play
// ends by itself; nothing after VPStop or VPDestroy. Every call ignores a
// null handle. GUI-thread calls.
#include "FileDecoder/DecoderInterfaces.h"
#include "ImageView.h"

class PlayerControl;
typedef PlayerControl* VPHANDLE;

MV_CAPI VPHANDLE VPCreate(WindowRef window, const tagRECT* rect);
// The decoders stay the caller's.
MV_CAPI void VPDestroy(VPHANDLE player);
MV_CAPI void VPSetDecoder(VPHANDLE player, VideoDecoder* video, AudioDecoder* audio);
MV_CAPI void VPSetPlayTime(VPHANDLE player, double start, double length);
MV_CAPI double VPGetMovieLength(VPHANDLE player);
MV_CAPI int VPPlay(VPHANDLE player);
MV_CAPI void VPStop(VPHANDLE player);
MV_CAPI void VPPause(VPHANDLE player);
MV_CAPI void VPResume(VPHANDLE player);
MV_CAPI void VPSeek(VPHANDLE player, double t, unsigned flag);
MV_CAPI double VPGetPlayedTime(VPHANDLE player);
// 1 running, 2 paused, 0 otherwise.
MV_CAPI int VPIsActivate(VPHANDLE player);
MV_CAPI void VPUpdate(VPHANDLE player);
MV_CAPI void VPSetCallBack(VPHANDLE player, WindowRef window);
MV_CAPI int VPSetDisplayResizeMode(VPHANDLE player, IMAGE_RESIZE_METHOD mode);
MV_CAPI IMAGE_RESIZE_METHOD VPGetDisplayResizeMode(VPHANDLE player);
MV_CAPI void VPSetFullScreen(VPHANDLE player, unsigned int flag);
MV_CAPI unsigned int VPIsFullScreen(VPHANDLE player);
MV_CAPI void VPSetBkMode(VPHANDLE player, int mode);
MV_CAPI void VPSetCropEditStyle(VPHANDLE player, int style);
MV_CAPI void VPSetCropRect(VPHANDLE player, tagRECT* rect);
MV_CAPI void VPGetCropRect(VPHANDLE player, tagRECT* rect);
MV_CAPI void VPSetMovableRect(VPHANDLE player, tagRECT* rect);
MV_CAPI tagRECT* VPGetMovableRect(VPHANDLE player);
MV_CAPI QWidget* VPGetPlayerHwnd(VPHANDLE player);
// 256: p1 a header with YV12 data, 257: p1 a YUVImage, written to the BMP
// file named by p2 (also without a player); 512 nothing; 2050 the measured
// frame rate.
MV_CAPI int VPSendCommand(VPHANDLE player, int code, void* p1, void* p2);
// The movie player has no volume stage: 100 whatever was set.
MV_CAPI void VPSetVolume(VPHANDLE player, int volume);
MV_CAPI int VPGetVolume(VPHANDLE player);
