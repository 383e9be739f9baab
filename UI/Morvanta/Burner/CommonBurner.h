#pragma once
// The burner controller: finds the disc drives, reads a medium's status,
// erases, makes a DVD-Video ISO image and burns a DVD-Video folder, each
// operation on a worker thread of its own, one at a time, reporting to an
// owner window with message 2300 (WM_BURNER_EVENT) and status texts.
#include <cstdint>

#include "MsgEvent.h"

// Operation codes (GetStatus); the code stays set after the operation ends.
enum {
  BURN_OP_FIND_DISC = 1,
  BURN_OP_BLANK = 5,
  BURN_OP_ISO = 6,
  BURN_OP_BURN_DVD = 7,
  BURN_OP_DISC_STATUS = 9,
};

// wParam of message 2300.
enum {
  BURN_EV_PROGRESS = 0,     // burn: 0..10000; ISO: a counter per output line
  BURN_EV_DONE = 1,
  BURN_EV_FAILED = 2,
  BURN_EV_TEXT = 3,         // lParam: the controller's text; also in g_statusText
  BURN_EV_STARTED = 4,
  BURN_EV_SCAN_BEGIN = 5,
  BURN_EV_DRIVE_FOUND = 6,  // lParam: the stored DISC_INFO
  BURN_EV_SCAN_END = 7,
};

struct DISC_INFO {
  char szName[32];
  char szSecondName[48];
  int32_t nIndex;
};

struct BURN_DISC_STATUS {
  int32_t bPresent;
  char szMediumName[260];
  int32_t bWritable;
  int32_t bErasable;
  int32_t bBlank;
  uint32_t nFreeBlocks;  // 2048-byte blocks
  int32_t nReserved;     // always 0
};

struct DISC_INFORMATION {
  int32_t bPresent;
  char szMediumName[260];
  int32_t bWritable;
  int32_t bErasable;
  int32_t bBlank;
  int64_t nFreeBytes;
  int64_t nFreeBytes2;
  int64_t nCapacityBytes;
  int64_t nUsedBytes;
};

// Kept by SetCallback; never called.
typedef unsigned (*BURN_CALLBACK)(void* user, unsigned code, unsigned value, unsigned info);

class CCommonBurner {
 public:
  virtual ~CCommonBurner() = default;

  virtual int Init() = 0;
  virtual int Uninit() = 0;
  virtual int SetDescription(const char* label, const char* second, const char* third) = 0;
  virtual int SetCallback(HWND window, BURN_CALLBACK callback, unsigned user) = 0;
  virtual int AddFile(const char* path) = 0;
  virtual int AddDirectory(const char* path) = 0;
  virtual int Clear() = 0;
  virtual int BeginFindDisc(HWND window) = 0;
  virtual int GetDiscCount() = 0;
  virtual int GetDiscInfo(int index, DISC_INFO* out) = 0;
  virtual int BurnToUDFIso(const char* path);
  virtual int BurnTo9006Iso(const char* path);
  virtual int BurnToDvd(int device, unsigned flags);
  virtual int BurnIsoData(int device, const char* path, unsigned flags);
  virtual int BeginGetStatus(int device) = 0;
  virtual const BURN_DISC_STATUS* GetDiscStatus() = 0;
  virtual int GetDiscStatusByIndex(int device, DISC_INFORMATION* out) = 0;
  virtual int BurnVideoToIso(const char* isoPath, unsigned flags) = 0;
  virtual int BurnVedioToDvd(int device, unsigned flags) = 0;
  virtual int BurnIsoDvd(int device, const char* isoPath, unsigned flags) = 0;
  virtual int BlankDisc(int device, bool full) = 0;
  virtual int StartNewSession() = 0;
  virtual int Abort() = 0;
  virtual int WaitForEnd(unsigned long milliseconds) = 0;
  virtual int GetStatus() = 0;
};

// The argument is not used.
CCommonBurner* AllocBurnCtl(int kind);
CCommonBurner* AllocMacBurn();
// Waits for a running operation, then destroys the controller.
void FreeBurnCtl(CCommonBurner* burner);
