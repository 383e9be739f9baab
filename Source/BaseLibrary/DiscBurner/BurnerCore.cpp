/*
 * Holds the state shared by the disc-burner calls and the helpers that keep a drive for one job.
 * TheCore is a single instance built on first use. DriveJob marks one entry of the drive list busy
 * and clears the flag when it goes, unless release hands the drive on. GrabbedDrive acquires the
 * drive through libburn and frees libburn's record when it goes. DiscStatus waits through
 * SleepUnlocked, so the core's lock is not held while it sleeps.
 */
#include "BurnerCore.h"

#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cwchar>
#include <algorithm>

#include "LogClient.h"
#include "PortUtils.h"

namespace discburner {

Core& TheCore() {
  static Core core;
  return core;
}

DriveJob::DriveJob(Core& core, int device) {
  if (!core.running || device < 0 || device >= static_cast<int>(core.drives.size())) return;
  Drive& drive = core.drives[static_cast<size_t>(device)];
  if (drive.busy) return;
  drive.busy = true;
  m_drive = &drive;
}

DriveJob::~DriveJob() {
  if (m_drive) m_drive->busy = false;
}

Drive* DriveJob::release() {
  Drive* drive = m_drive;
  m_drive = nullptr;
  return drive;
}

GrabbedDrive::GrabbedDrive(const std::string& address) {
  std::vector<char> adr(address.begin(), address.end());
  adr.push_back('\0');
  if (burn::burn_drive_scan_and_grab(&m_info, adr.data(), 1) <= 0) {
    if (m_info) burn::burn_drive_info_free(m_info);
    m_info = nullptr;
    LogLine("discburner: cannot acquire drive %s", address.c_str());
  }
}

GrabbedDrive::~GrabbedDrive() {
  if (!m_info) return;
  burn::burn_drive_release(m_info[0].drive, 0);
  burn::burn_drive_info_free(m_info);
}

burn::burn_disc_status GrabbedDrive::DiscStatus(std::unique_lock<std::mutex>& held) const {
  burn::burn_disc_status status = burn::BURN_DISC_UNGRABBED;
  if (!get()) return status;
  // Up to 50 tries, 100 ms apart, so about five seconds while the disc reports unready.
  for (int tries = 0; tries < 50; ++tries) {
    status = burn::burn_disc_get_status(get());
    if (status != burn::BURN_DISC_UNREADY) break;
    SleepUnlocked(held, 100);
  }
  return status;
}

void SleepUnlocked(std::unique_lock<std::mutex>& held, int milliseconds) {
  held.unlock();
  usleep(static_cast<useconds_t>(milliseconds) * 1000);
  held.lock();
}

void PutText(void* record, int offset, int capacity, const std::string& text) {
  char* out = static_cast<char*>(record) + offset;
  // One byte is kept for the terminator, so a capacity of 8 stores at most 7 characters.
  const size_t n = std::min(text.size(), static_cast<size_t>(capacity - 1));
  memcpy(out, text.data(), n);
  out[n] = '\0';
}

void LogLine(const char* format, ...) {
  char text[1024];
  va_list args;
  va_start(args, format);
  vsnprintf(text, sizeof text, format, args);
  va_end(args);
  wchar_t wide[1024];
  UTF8toW(text, -1, wide, 1024, lenientConversion);
  Log(wide);
}

}  // namespace discburner
