// A drive's medium: its status and erasing it.
#include <algorithm>
#include <cstdint>

#include "BurnerCore.h"
#include "DiscBurner.h"

using namespace discburner;

namespace {

// Whole 2048-byte blocks, truncated and held in 0..UINT32_MAX: 5000 bytes give 2, and a negative
// size gives 0.
uint32_t Blocks(int64_t bytes) {
  const int64_t blocks = bytes / 2048;
  return static_cast<uint32_t>(std::clamp<int64_t>(blocks, 0, UINT32_MAX));
}

// Sectors already written on a medium that holds data.
uint32_t UsedBlocks(burn::burn_drive* drive, burn::burn_disc_status status) {
  // Only full or appendable media count sectors; any other status gives 0.
  if (status != burn::BURN_DISC_FULL && status != burn::BURN_DISC_APPENDABLE) return 0;
  burn::burn_disc* disc = burn::burn_drive_get_disc(drive);
  if (!disc) return 0;
  const int sectors = burn::burn_disc_get_sectors(disc);
  burn::burn_disc_free(disc);
  return sectors > 0 ? static_cast<uint32_t>(sectors) : 0;
}

}  // namespace

int BDGetDeviceStatus(int device, void* status) {
  if (!status) return 0;
  Core& core = TheCore();
  // A unique_lock rather than a guard, since the lock itself is handed to DiscStatus.
  std::unique_lock<std::mutex> hold(core.lock);
  DriveJob job(core, device);
  if (!job.ok()) return 0;
  GrabbedDrive grabbed(job.address());
  burn::burn_drive* drive = grabbed.get();
  if (!drive) return 0;
  const burn::burn_disc_status disc = grabbed.DiscStatus(hold);
  // No usable answer from the drive: 0 is returned and the caller's buffer is left as it was.
  if (disc == burn::BURN_DISC_UNGRABBED || disc == burn::BURN_DISC_UNREADY) return 0;

  memset(status, 0, BD_DEVICE_STATUS_SIZE);
  // An unsuitable medium counts as present, so it gets a profile name and NO_MEDIUM 0, yet it is
  // never writable.
  const bool present = disc == burn::BURN_DISC_BLANK || disc == burn::BURN_DISC_FULL ||
                       disc == burn::BURN_DISC_APPENDABLE || disc == burn::BURN_DISC_UNSUITABLE;
  int profile = 0;
  char name[80] = {0};
  if (present && burn::burn_disc_get_profile(drive, &profile, name) > 0) {
    PutText(status, BD_STATUS_MEDIUM_NAME, BD_STATUS_MEDIUM_NAME_CAPACITY, name);
  }
  // Role 4 is a read-only pseudo-drive.
  const bool writable = (disc == burn::BURN_DISC_BLANK || disc == burn::BURN_DISC_APPENDABLE) &&
                        burn::burn_drive_get_drive_role(drive) != 4;
  // Free space is counted only for writable media, so a full disc reports a capacity equal to its
  // used blocks.
  const uint32_t freeBlocks = writable ? Blocks(burn::burn_disc_available_space(drive, nullptr)) : 0;
  const uint32_t used = UsedBlocks(drive, disc);
  PutInt32(status, BD_STATUS_NO_MEDIUM, present ? 0 : 1);
  PutInt32(status, BD_STATUS_BLANK, disc == burn::BURN_DISC_BLANK ? 1 : 0);
  PutInt32(status, BD_STATUS_ERASABLE, present && burn::burn_disc_erasable(drive) ? 1 : 0);
  PutInt32(status, BD_STATUS_WRITABLE, writable ? 1 : 0);
  PutUInt32(status, BD_STATUS_USED_BLOCKS, used);
  // The sum is taken in 64 bits and capped, so 4294967295 used plus 10 free stays 4294967295
  // instead of wrapping to 9.
  PutUInt32(status, BD_STATUS_CAPACITY_BLOCKS,
            static_cast<uint32_t>(std::min<uint64_t>(uint64_t(used) + freeBlocks, UINT32_MAX)));
  PutUInt32(status, BD_STATUS_FREE_BLOCKS, freeBlocks);
  return 1;
}

int BDEraseDisc(int device, int flags, int /*reserved*/) {
  Core& core = TheCore();
  std::unique_lock<std::mutex> hold(core.lock);
  DriveJob job(core, device);
  // Results: 1 when there is no drive, 2 when the medium is not erasable, 3 when the erase failed,
  // 0 when done or already blank.
  if (!job.ok()) return 1;
  GrabbedDrive grabbed(job.address());
  burn::burn_drive* drive = grabbed.get();
  if (!drive) return 1;
  const burn::burn_disc_status disc = grabbed.DiscStatus(hold);
  // Erasability is checked before blankness, so a blank medium that cannot be erased still returns
  // 2, not 0.
  if (!burn::burn_disc_erasable(drive)) {
    LogLine("discburner: the medium in %s cannot be erased", job.address().c_str());
    return 2;
  }
  if (disc == burn::BURN_DISC_BLANK) return 0;
  // Bit 0 set asks for a full erase (fast 0); otherwise fast is 1.
  burn::burn_disc_erase(drive, (flags & 1) ? 0 : 1);
  while (burn::burn_drive_get_status(drive, nullptr) != burn::BURN_DRIVE_IDLE) SleepUnlocked(hold, 100);
  // Read only once the drive is idle again, after the polling wait.
  if (!burn::burn_drive_wrote_well(drive)) {
    LogLine("discburner: erasing %s failed", job.address().c_str());
    return 3;
  }
  return 0;
}
