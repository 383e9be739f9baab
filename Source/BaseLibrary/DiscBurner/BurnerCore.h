#pragma once
// State shared by the discburner calls: whether libburn runs, the drive list
// of the last scan, and one lock around every libburn call.
#include <libburn/libburn.h>

#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace discburner {

struct Drive {
  std::string address;  // libburn address, e.g. "/dev/sr0" or "stdio:/tmp/x"
  std::string vendor;
  std::string product;
  bool busy = false;    // held by a burn
};

struct Core {
  std::mutex lock;  // libburn calls, the drive list and the flags
  bool running = false;
  std::vector<Drive> drives;
};

Core& TheCore();

// Marks a free drive busy for one job, so that no scan replaces the list
// meanwhile. Construct and destroy it under the core's lock.
class DriveJob {
 public:
  DriveJob(Core& core, int device);
  ~DriveJob();
  DriveJob(const DriveJob&) = delete;
  DriveJob& operator=(const DriveJob&) = delete;

  bool ok() const { return m_drive != nullptr; }
  const std::string& address() const { return m_drive->address; }
  // Keeps the drive busy after this goes (a burn hands it to its thread).
  Drive* release();

 private:
  Drive* m_drive = nullptr;
};

// A drive acquired for one job; released (and libburn's record freed) when
// it goes. Construct and destroy it under the core's lock.
class GrabbedDrive {
 public:
  explicit GrabbedDrive(const std::string& address);
  ~GrabbedDrive();
  GrabbedDrive(const GrabbedDrive&) = delete;
  GrabbedDrive& operator=(const GrabbedDrive&) = delete;

  burn::burn_drive* get() const { return m_info ? m_info[0].drive : nullptr; }
  // Status after libburn's settling (it may answer "unready" at first).
  burn::burn_disc_status DiscStatus(std::unique_lock<std::mutex>& held) const;

 private:
  burn::burn_drive_info* m_info = nullptr;
};

// Sleeps with the core's lock released.
void SleepUnlocked(std::unique_lock<std::mutex>& held, int milliseconds);

inline void PutInt32(void* record, int offset, int32_t value) {
  memcpy(static_cast<uint8_t*>(record) + offset, &value, sizeof value);
}
inline void PutUInt32(void* record, int offset, uint32_t value) {
  memcpy(static_cast<uint8_t*>(record) + offset, &value, sizeof value);
}
// Copies text into capacity bytes with its terminator, cut if need be.
void PutText(void* record, int offset, int capacity, const std::string& text);

void LogLine(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace discburner
