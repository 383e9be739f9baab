// Writing a DVD-Video folder: the image program's output goes through a
// libburn track straight to the medium; a thread of ours follows the burn.
#include "FolderBurn.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <thread>

#include "BurnerCore.h"
#include "DiscBurner.h"
#include "ImageProgram.h"

using namespace discburner;

namespace {

constexpr size_t kMaxLabelBytes = 32;
// How long a state waits for a caller to see it before the next replaces it.
constexpr auto kSeenPatience = std::chrono::seconds(5);
constexpr auto kFailedWriteLinger = std::chrono::milliseconds(1000);

struct BurnState {
  std::mutex lock;  // guards the members below but the thread
  std::condition_variable seenChanged;
  int state = BD_BURN_IDLE;
  double fraction = 0;
  bool seen = true;
  bool active = false;
  bool ending = false;
  burn::burn_drive* drive = nullptr;  // of the running burn, for a cancel
  std::thread thread;  // joined under the core's lock
};

BurnState& TheBurn() {
  static BurnState burn;
  return burn;
}

struct BurnJob {
  Drive* drive = nullptr;  // marked busy
  std::unique_ptr<GrabbedDrive> grabbed;
  burn::burn_disc* disc = nullptr;
  pid_t image = 0;
};

// The next state, once the current one was read (or nobody came).
void Publish(int state, bool last) {
  BurnState& b = TheBurn();
  std::unique_lock<std::mutex> hold(b.lock);
  b.seenChanged.wait_for(hold, kSeenPatience, [&b] { return b.seen || b.ending; });
  b.state = state;
  if (state == BD_BURN_FINISHED) b.fraction = 1.0;
  b.seen = false;
  if (last) b.active = false;
}

void Advance(double fraction) {
  BurnState& b = TheBurn();
  std::lock_guard<std::mutex> hold(b.lock);
  b.fraction = std::clamp(std::max(b.fraction, fraction), 0.0, 1.0);
}

bool Closing(burn::burn_drive_status status) {
  return status == burn::BURN_DRIVE_CLOSING_TRACK || status == burn::BURN_DRIVE_CLOSING_SESSION ||
         status == burn::BURN_DRIVE_WRITING_LEADOUT;
}

void Follow(BurnJob job) {
  Core& core = TheCore();
  burn::burn_drive* drive = job.grabbed->get();
  bool closing = false;
  for (;;) {
    burn::burn_progress progress;
    memset(&progress, 0, sizeof progress);
    burn::burn_drive_status status;
    {
      std::lock_guard<std::mutex> hold(core.lock);
      status = burn::burn_drive_get_status(drive, &progress);
    }
    if (status == burn::BURN_DRIVE_IDLE) break;
    if (status == burn::BURN_DRIVE_WRITING && progress.sectors > 0) {
      Advance(static_cast<double>(progress.sector) / progress.sectors);
    }
    if (Closing(status) && !closing) {
      closing = true;
      Publish(BD_BURN_CLOSING, false);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  if (!closing) Publish(BD_BURN_CLOSING, false);

  bool wroteWell;
  {
    std::lock_guard<std::mutex> hold(core.lock);
    wroteWell = burn::burn_drive_wrote_well(drive) != 0;
  }
  // A program still writing into a burn that stopped is stopped too; the
  // disc's track holds the pipe, which closes with it.
  if (!wroteWell) {
    kill(job.image, SIGTERM);
    // After a failed write libburn's write thread lingers for half a second
    // before it leaves; a drive released meanwhile would be taken for busy
    // by the next burn that gets the same record.
    std::this_thread::sleep_for(kFailedWriteLinger);
  }
  {
    std::lock_guard<std::mutex> hold(core.lock);
    burn::burn_disc_free(job.disc);
  }
  const bool imageWell = EndImage(job.image, false);
  {
    std::lock_guard<std::mutex> hold(core.lock);
    {
      std::lock_guard<std::mutex> burnHold(TheBurn().lock);
      TheBurn().drive = nullptr;
    }
    job.grabbed.reset();
    job.drive->busy = false;
  }
  if (!wroteWell) LogLine("discburner: writing the medium failed");
  if (!imageWell) LogLine("discburner: the image program failed");
  Publish(wroteWell && imageWell ? BD_BURN_FINISHED : BD_BURN_FAILED, true);
}

bool IsFolder(const char* path) {
  struct stat st;
  return path && path[0] && stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

// One track of the image's bytes; null when libburn refuses.
burn::burn_disc* MakeDisc(int imageFd, int64_t size) {
  burn::burn_source* data = burn::burn_fd_source_new(imageFd, -1, size);
  if (!data) {
    close(imageFd);
    return nullptr;
  }
  burn::burn_source* fifo = burn::burn_fifo_source_new(data, 2048, 2048, 0);
  burn::burn_source_free(data);
  if (!fifo) return nullptr;
  burn::burn_disc* disc = burn::burn_disc_create();
  burn::burn_session* session = burn::burn_session_create();
  burn::burn_track* track = burn::burn_track_create();
  burn::burn_track_define_data(track, 0, 0, 1, BURN_MODE1);
  const bool sourced = burn::burn_track_set_source(track, fifo) == burn::BURN_SOURCE_OK;
  burn::burn_source_free(fifo);
  burn::burn_session_add_track(session, track, BURN_POS_END);
  burn::burn_track_free(track);
  burn::burn_disc_add_session(disc, session, BURN_POS_END);
  burn::burn_session_free(session);
  if (!sourced) {
    burn::burn_disc_free(disc);
    return nullptr;
  }
  return disc;
}

// Under the core's lock: starts libburn writing the disc.
bool StartWriting(burn::burn_drive* drive, burn::burn_disc* disc) {
  burn::burn_write_opts* opts = burn::burn_write_opts_new(drive);
  if (!opts) return false;
  burn::burn_write_opts_set_perform_opc(opts, 0);
  burn::burn_write_opts_set_multi(opts, 0);
  burn::burn_write_opts_set_simulate(opts, 0);
  burn::burn_write_opts_set_underrun_proof(opts, 1);
  burn::burn_drive_set_speed(drive, 0, 0);
  std::vector<char> reasons(BURN_REASONS_LEN, '\0');
  const bool possible = burn::burn_write_opts_auto_write_type(opts, disc, reasons.data(), 0) !=
                        burn::BURN_WRITE_NONE;
  if (possible) {
    burn::burn_disc_write(opts, disc);
  } else {
    LogLine("discburner: cannot write this medium: %s", reasons.data());
  }
  burn::burn_write_opts_free(opts);
  return possible;
}

}  // namespace

namespace discburner {

void PrepareBurns() { TheBurn(); }

void EndBurns() {
  BurnState& b = TheBurn();
  {
    std::lock_guard<std::mutex> hold(b.lock);
    b.ending = true;
  }
  b.seenChanged.notify_all();
  std::thread thread;
  {
    Core& core = TheCore();
    std::lock_guard<std::mutex> hold(core.lock);
    std::lock_guard<std::mutex> burnHold(b.lock);
    if (b.active && b.drive) {
      LogLine("discburner: a running burn is cancelled");
      burn::burn_drive_cancel(b.drive);
    }
    thread = std::move(b.thread);
  }
  // The thread needs the core's lock until it ends.
  if (thread.joinable()) thread.join();
}

}  // namespace discburner

int BDBurnFolderEx(int device, int /*flags*/, const char* volumeLabel, const char* folder,
                   int /*reserved*/) {
  const std::string label = volumeLabel ? volumeLabel : "";
  if (label.size() > kMaxLabelBytes) {
    LogLine("discburner: the volume label is longer than %zu bytes", kMaxLabelBytes);
    return 1;
  }
  if (!IsFolder(folder)) return 1;

  Core& core = TheCore();
  BurnState& b = TheBurn();
  std::unique_lock<std::mutex> hold(core.lock);
  {
    std::lock_guard<std::mutex> burnHold(b.lock);
    if (b.active || b.ending) return 2;
  }
  if (b.thread.joinable()) b.thread.join();
  DriveJob job(core, device);
  if (!job.ok()) return 3;

  // The image program needs no lock; the drive is busy meanwhile.
  const std::vector<std::string> args = ImageArguments(label, folder);
  hold.unlock();
  const int64_t size = ImageSize(args);
  hold.lock();
  if (size <= 0) {
    LogLine("discburner: no DVD-Video image of %s", folder);
    return 4;
  }
  BurnJob burn;
  burn.grabbed = std::make_unique<GrabbedDrive>(job.address());
  burn::burn_drive* drive = burn.grabbed->get();
  if (!drive) return 5;
  const burn::burn_disc_status disc = burn.grabbed->DiscStatus(hold);
  if (disc != burn::BURN_DISC_BLANK && disc != burn::BURN_DISC_APPENDABLE) {
    LogLine("discburner: no writable medium in %s", job.address().c_str());
    return 6;
  }
  int imageFd = -1;
  if (!StartImage(args, &burn.image, &imageFd)) return 7;
  burn.disc = MakeDisc(imageFd, size);
  if (!burn.disc || !StartWriting(drive, burn.disc)) {
    if (burn.disc) burn::burn_disc_free(burn.disc);
    EndImage(burn.image, true);
    return 8;
  }
  {
    std::lock_guard<std::mutex> burnHold(b.lock);
    b.state = BD_BURN_WRITING;
    b.fraction = 0;
    b.seen = false;
    b.active = true;
    b.drive = drive;
  }
  burn.drive = job.release();
  b.thread = std::thread(Follow, std::move(burn));
  return 0;
}

int BDGetBurnStatus(int /*burn*/, void* status) {
  if (!status) return 0;
  BurnState& b = TheBurn();
  {
    std::lock_guard<std::mutex> hold(b.lock);
    memset(status, 0, BD_BURN_STATUS_SIZE);
    PutInt32(status, BD_BURN_STATE, b.state);
    memcpy(static_cast<uint8_t*>(status) + BD_BURN_FRACTION, &b.fraction, sizeof b.fraction);
    b.seen = true;
  }
  TheBurn().seenChanged.notify_all();
  return 1;
}
