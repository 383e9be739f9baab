// Start of libburn, the drive list and the drives' names.
#include "DiscBurner.h"

#include <cstdlib>

#include "BurnerCore.h"
#include "FolderBurn.h"

using namespace discburner;

namespace {

// Ends libburn when the library goes: a running burn is cancelled and
// waited for first.
struct Shutdown {
  // Made first, so that they are still there when this goes.
  Shutdown() {
    TheCore();
    PrepareBurns();
  }
  ~Shutdown() {
    // EndBurns takes the core's lock itself and joins the burn thread, which also needs that lock,
    // so it must run before the lock is held here. The thread must also be gone before burn_finish
    // ends libburn under it.
    EndBurns();
    Core& core = TheCore();
    std::lock_guard<std::mutex> hold(core.lock);
    if (core.running) burn::burn_finish();
    core.running = false;
  }
} g_shutdown;

// Splits the setting at each ';' and drops empty pieces: ";a;;b;" gives {"a", "b"}. The <= lets
// the last piece in when no ';' ends the string, and start then passes size() to stop the loop.
std::vector<std::string> NamedAddresses(const char* setting) {
  std::vector<std::string> out;
  std::string rest(setting);
  size_t start = 0;
  while (start <= rest.size()) {
    size_t end = rest.find(';', start);
    if (end == std::string::npos) end = rest.size();
    if (end > start) out.push_back(rest.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

Drive Named(const burn::burn_drive_info& info, const std::string& address) {
  Drive drive;
  drive.address = address;
  drive.vendor = info.vendor;
  drive.product = info.product;
  return drive;
}

void ScanNamed(Core& core, const char* setting) {
  for (const std::string& address : NamedAddresses(setting)) {
    // A writable NUL-terminated copy, since libburn takes the address as a non-const char*.
    std::vector<char> adr(address.begin(), address.end());
    adr.push_back('\0');
    burn::burn_drive_info* info = nullptr;
    // Each named drive is released at once: the list keeps only its address and names, and later
    // jobs grab it again by address. info is freed on success and failure alike.
    if (burn::burn_drive_scan_and_grab(&info, adr.data(), 0) > 0) {
      core.drives.push_back(Named(info[0], address));
      burn::burn_drive_release(info[0].drive, 0);
    } else {
      LogLine("discburner: no drive at %s", address.c_str());
    }
    if (info) burn::burn_drive_info_free(info);
  }
}

void ScanSystem(Core& core) {
  burn::burn_drive_info* infos = nullptr;
  unsigned count = 0;
  // burn_drive_scan returns 0 while the scan is still going, so this repeats until it reports done
  // or failed.
  while (burn::burn_drive_scan(&infos, &count) == 0) {
  }
  for (unsigned i = 0; infos && i < count; ++i) {
    char adr[BURN_DRIVE_ADR_LEN] = {0};
    if (burn::burn_drive_d_get_adr(infos[i].drive, adr) > 0) core.drives.push_back(Named(infos[i], adr));
  }
  // Scanned drives stay locked until forgotten; each job grabs its own.
  if (infos) burn::burn_drive_info_free(infos);
}

}  // namespace

int BDInitAutoReleasePool(void) { return 1; }
int BDInit_listener(void) { return 1; }
int BDUninit_listener(void) { return 1; }

int BDInit_burner(void) {
  Core& core = TheCore();
  std::lock_guard<std::mutex> hold(core.lock);
  if (core.running) return 1;
  if (!burn::burn_initialize()) {
    LogLine("discburner: libburn does not start");
    return 0;
  }
  // Static because libburn takes non-const char*. Nothing is queued, and messages of SORRY
  // severity or worse are printed with the prefix.
  static char queue[] = "NEVER";
  static char print[] = "SORRY";
  static char prefix[] = "discburner: ";
  burn::burn_msgs_set_severities(queue, print, prefix);
  core.running = true;
  return 1;
}

int BDGetDRDeviceCount(void) {
  Core& core = TheCore();
  std::lock_guard<std::mutex> hold(core.lock);
  if (!core.running) return 0;
  for (const Drive& drive : core.drives) {
    // While a burn runs, its thread holds a pointer into this vector, so the list is kept; it is
    // cleared only when no drive is busy.
    if (drive.busy) return static_cast<int>(core.drives.size());
  }
  core.drives.clear();
  // A present but empty setting names no drives and yields 0. The system scan runs only when the
  // variable is unset.
  if (const char* setting = getenv("MORVANTA_BURN_DRIVES")) {
    ScanNamed(core, setting);
  } else {
    ScanSystem(core);
  }
  return static_cast<int>(core.drives.size());
}

int BDGetDeviceInfo(int device, void* info) {
  if (!info) return 0;
  Core& core = TheCore();
  std::lock_guard<std::mutex> hold(core.lock);
  if (device < 0 || device >= static_cast<int>(core.drives.size())) return 0;
  memset(info, 0, BD_DEVICE_INFO_SIZE);
  const Drive& drive = core.drives[static_cast<size_t>(device)];
  PutText(info, BD_INFO_NAME, BD_INFO_NAME_CAPACITY, drive.vendor);
  PutText(info, BD_INFO_SECOND_NAME, BD_INFO_NAME_CAPACITY, drive.product);
  return 1;
}
