#pragma once
// The `discburner` library: disc drives over libburn. Drives are numbered
// in the order of the last scan (BDGetDRDeviceCount). The setting
// MORVANTA_BURN_DRIVES, when present, names the drives instead of a scan:
// libburn addresses separated by ";" ("stdio:<file>" makes a file-backed
// pseudo-drive). The records below are byte buffers filled at fixed
// offsets; read them with memcpy.
#include <stdint.h>

#include "Export.h"

// BDGetDeviceInfo: two NUL-terminated names (vendor, product).
enum {
  BD_DEVICE_INFO_SIZE = 256,
  BD_INFO_NAME = 0,
  BD_INFO_SECOND_NAME = 128,
  BD_INFO_NAME_CAPACITY = 128,
};

// BDGetDeviceStatus: int32 fields unless said otherwise.
enum {
  BD_DEVICE_STATUS_SIZE = 160,
  BD_STATUS_MEDIUM_NAME = 64,       // NUL-terminated profile name
  BD_STATUS_MEDIUM_NAME_CAPACITY = 68,
  BD_STATUS_NO_MEDIUM = 132,        // 0 when a medium is present
  BD_STATUS_BLANK = 136,
  BD_STATUS_ERASABLE = 140,
  BD_STATUS_WRITABLE = 144,
  BD_STATUS_USED_BLOCKS = 148,      // uint32, 2048-byte blocks
  BD_STATUS_CAPACITY_BLOCKS = 152,  // uint32: used plus free
  BD_STATUS_FREE_BLOCKS = 156,      // uint32
};

// BDGetBurnStatus: int32 state, then a double 0..1 (unaligned).
enum {
  BD_BURN_STATUS_SIZE = 20,
  BD_BURN_STATE = 0,
  BD_BURN_FRACTION = 4,
};

enum {
  BD_BURN_IDLE = 0,       // no burn since the library started
  BD_BURN_WRITING = 2,
  BD_BURN_CLOSING = 4,    // written; closing and waiting for the result
  BD_BURN_FINISHED = 5,
  BD_BURN_FAILED = 6,
};

// Nothing to do here; kept for the callers. 1.
MV_CAPI int BDInitAutoReleasePool(void);
MV_CAPI int BDInit_listener(void);
MV_CAPI int BDUninit_listener(void);
// Starts libburn: 1 when it runs.
MV_CAPI int BDInit_burner(void);

// Scans (or reads the setting) and returns the number of drives. While a
// burn runs the previous list stays.
MV_CAPI int BDGetDRDeviceCount(void);
// Fills BD_DEVICE_INFO_SIZE bytes; non-zero when the drive exists.
MV_CAPI int BDGetDeviceInfo(int device, void* info);
// Fills BD_DEVICE_STATUS_SIZE bytes; non-zero when the status was read.
MV_CAPI int BDGetDeviceStatus(int device, void* status);
// Erases the medium (flags bit 0: a full erase, else a fast one); waits.
// 0 on success or when it is blank already; non-zero when the medium cannot
// be erased or the erase failed.
MV_CAPI int BDEraseDisc(int device, int flags, int reserved);
// Starts writing a DVD-Video image of folder (its VIDEO_TS) to the blank
// medium, made on the fly by the application folder's `mkisofs`. The label
// (null or empty: none) is at most 32 bytes. 0 when the burn has started;
// it then runs on a thread of the library, followed with BDGetBurnStatus.
// Non-zero when it cannot start (another burn runs, bad arguments, no
// image, no writable medium).
MV_CAPI int BDBurnFolderEx(int device, int flags, const char* volumeLabel, const char* folder,
                           int reserved);
// The state and completed fraction of the latest burn; non-zero when
// filled. Each state a burn passes through is held until a call has seen
// it (or about 5 s have gone by), so a caller that polls sees them all.
MV_CAPI int BDGetBurnStatus(int burn, void* status);
