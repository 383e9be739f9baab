// The discburner calls over libburn's file-backed pseudo-drives.
#include <gtest/gtest.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "DiscBurner.h"
#include "DvdFolder.h"
#include "TestFiles.h"

namespace {

struct Status {
  int32_t noMedium, blank, erasable, writable;
  uint32_t used, capacity, freeBlocks;
  std::string medium;
};

// Uses memcpy because the records are byte buffers with fields at fixed, possibly unaligned
// offsets.
int32_t Int32At(const uint8_t* record, int offset) {
  int32_t v;
  memcpy(&v, record + offset, sizeof v);
  return v;
}

bool ReadStatus(int device, Status* out) {
  uint8_t record[BD_DEVICE_STATUS_SIZE] = {0};
  if (!BDGetDeviceStatus(device, record)) return false;
  out->noMedium = Int32At(record, BD_STATUS_NO_MEDIUM);
  out->blank = Int32At(record, BD_STATUS_BLANK);
  out->erasable = Int32At(record, BD_STATUS_ERASABLE);
  out->writable = Int32At(record, BD_STATUS_WRITABLE);
  // The unsigned fields are read as int32 and cast back, which keeps their bits.
  out->used = static_cast<uint32_t>(Int32At(record, BD_STATUS_USED_BLOCKS));
  out->capacity = static_cast<uint32_t>(Int32At(record, BD_STATUS_CAPACITY_BLOCKS));
  out->freeBlocks = static_cast<uint32_t>(Int32At(record, BD_STATUS_FREE_BLOCKS));
  // Relies on the zeroed record, so the name ends with a NUL.
  out->medium = reinterpret_cast<const char*>(record + BD_STATUS_MEDIUM_NAME);
  return true;
}

struct BurnPoll {
  std::vector<int> states;  // each state once, in order
  std::vector<double> fractions;
};

// Polls up to 600 times at 50 ms, about 30 s, and stops at FINISHED or FAILED. Because the library
// holds each state until a call sees it, collapsing repeats yields the full sequence.
BurnPoll PollBurn() {
  BurnPoll poll;
  for (int i = 0; i < 600; ++i) {
    uint8_t record[BD_BURN_STATUS_SIZE];
    // EXPECT, not ASSERT, since gtest's ASSERT macros need a void function.
    EXPECT_NE(BDGetBurnStatus(0, record), 0);
    const int state = Int32At(record, BD_BURN_STATE);
    double fraction;
    memcpy(&fraction, record + BD_BURN_FRACTION, sizeof fraction);
    poll.fractions.push_back(fraction);
    if (poll.states.empty() || poll.states.back() != state) poll.states.push_back(state);
    if (state == BD_BURN_FINISHED || state == BD_BURN_FAILED) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return poll;
}

class DiscBurner : public testing::Test {
 protected:
  // libburn starts once for the suite; each test rescans its own drives.
  static void SetUpTestSuite() {
    BDInitAutoReleasePool();
    BDInit_listener();
    ASSERT_EQ(BDInit_burner(), 1);
  }

  // Names the drives and scans them.
  int Scan(const std::string& drives) {
    // Overwriting the variable makes each Scan replace the previous drive list.
    setenv("MORVANTA_BURN_DRIVES", drives.c_str(), 1);
    return BDGetDRDeviceCount();
  }

  std::string EmptyFile() {
    // An empty file in a new folder, which libburn's stdio pseudo-drive reports as a blank medium.
    const std::string path = mvtest::MakeTempDir("drive") + "/disc.iso";
    mvtest::WriteFile(path, std::string());
    return path;
  }
};

TEST_F(DiscBurner, ScansExactlyTheNamedDrives) {
  const std::string a = EmptyFile(), b = EmptyFile();
  ASSERT_EQ(Scan("stdio:" + a + ";stdio:" + b), 2);
  for (int i = 0; i < 2; ++i) {
    uint8_t info[BD_DEVICE_INFO_SIZE];
    ASSERT_NE(BDGetDeviceInfo(i, info), 0);
    EXPECT_GT(strlen(reinterpret_cast<char*>(info + BD_INFO_NAME)), 0u);
    EXPECT_GT(strlen(reinterpret_cast<char*>(info + BD_INFO_SECOND_NAME)), 0u);
  }
  uint8_t info[BD_DEVICE_INFO_SIZE];
  EXPECT_EQ(BDGetDeviceInfo(2, info), 0);
  EXPECT_EQ(BDGetDeviceInfo(-1, info), 0);
  // Empty entries are skipped; an address libburn cannot reach is left out.
  EXPECT_EQ(Scan(";stdio:" + a + ";;stdio:/no/such/folder/disc.iso;"), 1);
  // The setting is present but empty, so no scan runs and no drives are named.
  EXPECT_EQ(Scan(""), 0);
}

TEST_F(DiscBurner, EmptyFileIsABlankWritableMediumThatCannotBeErased) {
  const std::string file = EmptyFile();
  ASSERT_EQ(Scan("stdio:" + file), 1);
  Status status;
  ASSERT_TRUE(ReadStatus(0, &status));
  EXPECT_EQ(status.noMedium, 0);
  EXPECT_EQ(status.blank, 1);
  EXPECT_EQ(status.writable, 1);
  EXPECT_EQ(status.erasable, 0);
  EXPECT_EQ(status.used, 0u);
  EXPECT_EQ(status.capacity, status.freeBlocks);
  EXPECT_FALSE(status.medium.empty());
  struct statvfs fs;
  ASSERT_EQ(statvfs(file.c_str(), &fs), 0);
  // Free blocks should follow the file system's free space; 1% plus 1024 blocks allows for the
  // space changing between calls.
  const double expected = double(fs.f_bavail) * fs.f_frsize / 2048;
  EXPECT_NEAR(status.freeBlocks, expected, expected * 0.01 + 1024);
  // Blank yet not erasable: erasing reports failure before the blank check could return 0.
  EXPECT_NE(BDEraseDisc(0, 0, 0), 0);
  // A null buffer and device 1, past the one-drive list, both give 0.
  EXPECT_EQ(BDGetDeviceStatus(1, nullptr), 0);
  uint8_t record[BD_DEVICE_STATUS_SIZE];
  EXPECT_EQ(BDGetDeviceStatus(1, record), 0);
}

TEST_F(DiscBurner, BurnsTheFolderAsADvdVideoImage) {
  const std::string& folder = mvtest::DvdFolder();
  ASSERT_FALSE(folder.empty());
  const std::string file = EmptyFile();
  ASSERT_EQ(Scan("stdio:" + file), 1);
  // The longest label genisoimage takes.
  const std::string label(32, 'L');
  // 32 bytes is the label limit, so this label is accepted.
  ASSERT_EQ(BDBurnFolderEx(0, 0, label.c_str(), folder.c_str(), 0), 0);
  // One burn at a time; the drive list stays while it runs.
  EXPECT_NE(BDBurnFolderEx(0, 0, "X", folder.c_str(), 0), 0);
  // Scan("") alone would give 0, but the busy drive keeps the list at one entry.
  EXPECT_EQ(Scan(""), 1);
  const BurnPoll poll = PollBurn();
  // Exactly these three, since each published state waits for a poll to see it.
  EXPECT_EQ(poll.states, (std::vector<int>{BD_BURN_WRITING, BD_BURN_CLOSING, BD_BURN_FINISHED}));
  for (size_t i = 1; i < poll.fractions.size(); ++i) EXPECT_GE(poll.fractions[i], poll.fractions[i - 1]);
  // FINISHED sets the fraction to 1.0.
  EXPECT_EQ(poll.fractions.back(), 1.0);
  std::string why;
  EXPECT_TRUE(mvtest::ImageHoldsFolder(file, folder, &why)) << why;
  EXPECT_EQ(mvtest::ImageVolumeId(file), label);
  EXPECT_EQ(mvtest::ImageTitleCount(file), 2);
  // The written file is still a medium libburn can write over.
  Status status;
  // The drive is released after the burn, so its status can be read again.
  ASSERT_TRUE(ReadStatus(0, &status));
  EXPECT_EQ(status.noMedium, 0);
}

TEST_F(DiscBurner, RefusesWhatCannotBecomeAnImage) {
  const std::string& folder = mvtest::DvdFolder();
  ASSERT_FALSE(folder.empty());
  ASSERT_EQ(Scan("stdio:" + EmptyFile()), 1);
  const std::string tooLong(33, 'L');
  const std::string noVideo = mvtest::MakeTempDir("novideo");
  struct Case {
    int device;
    const char* label;
    const char* folder;
  } cases[] = {
      {0, tooLong.c_str(), folder.c_str()},
      {0, "MVTEST", noVideo.c_str()},
      {0, "MVTEST", "/no/such/folder"},
      {0, "MVTEST", nullptr},
      {1, "MVTEST", folder.c_str()},
  };
  // Refused for the 33-byte label, a folder with no video, a missing or null folder, and device 1,
  // which does not exist.
  for (const Case& c : cases) {
    EXPECT_NE(BDBurnFolderEx(c.device, 0, c.label, c.folder, 0), 0) << (c.folder ? c.folder : "null");
  }
}

TEST_F(DiscBurner, AFullDeviceFailsTheBurn) {
  const std::string& folder = mvtest::DvdFolder();
  ASSERT_FALSE(folder.empty());
  // /dev/full takes no writes yet is reported writable, so the burn starts and then fails.
  ASSERT_EQ(Scan("stdio:/dev/full"), 1);
  Status status;
  ASSERT_TRUE(ReadStatus(0, &status));
  EXPECT_EQ(status.writable, 1);
  ASSERT_EQ(BDBurnFolderEx(0, 0, "MVTEST", folder.c_str(), 0), 0);
  const BurnPoll poll = PollBurn();
  ASSERT_FALSE(poll.states.empty());
  EXPECT_EQ(poll.states.front(), BD_BURN_WRITING);
  EXPECT_EQ(poll.states.back(), BD_BURN_FAILED);
}

// The image program's exit status counts even when every byte arrived.
TEST_F(DiscBurner, AFailingImageProgramFailsTheBurn) {
  const std::string& folder = mvtest::DvdFolder();
  ASSERT_FALSE(folder.empty());
  const std::string file = EmptyFile();
  ASSERT_EQ(Scan("stdio:" + file), 1);
  struct Case {
    const char* body;
    int state;
  } cases[] = {
      {"[ \"$1\" = -print-size ] && { echo 16; exit 0; }\nhead -c 32768 /dev/zero\nexit 3", BD_BURN_FAILED},
      {"[ \"$1\" = -print-size ] && { echo 16; exit 0; }\nsleep 0.3\nhead -c 32768 /dev/zero", BD_BURN_FINISHED},
  };
  // Each script answers -print-size with 16 extents, 32768 bytes, then writes exactly 32768 zero
  // bytes. The first exits 3 and fails the burn though every byte arrived; the second pauses 0.3 s
  // and exits 0.
  for (const Case& c : cases) {
    mvtest::PathFirst path(mvtest::StandInImageProgram(c.body));
    // A fresh empty file each time, since the previous case wrote into the last one.
    ASSERT_EQ(Scan("stdio:" + EmptyFile()), 1);
    // An empty label adds no -V.
    ASSERT_EQ(BDBurnFolderEx(0, 0, "", folder.c_str(), 0), 0);
    const BurnPoll poll = PollBurn();
    ASSERT_FALSE(poll.states.empty());
    EXPECT_EQ(poll.states.back(), c.state) << c.body;
  }
}

}  // namespace
