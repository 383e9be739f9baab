/*
 * Checks the stream reader against the file's own bytes. A random fixture of about 7 MiB is
 * written once and kept open, and every read through the callbacks is compared with pread at an
 * offset the test tracks itself. A fixed script of reads, seeks and read-ahead switches runs three
 * ways: thread off, thread on throughout, or switched as the script says. A randomized run mixes
 * restarts with seeks made while the thread runs. Further cases cover class choice by name, empty,
 * missing and over-long names, null handles, unopened objects, a read error inside the thread, and
 * writing.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <random>
#include <string>
#include <typeinfo>
#include <vector>

#include "FileEx.h"
#include "PortUtils.h"
#include "StreamReader.h"
#include "TestFiles.h"

namespace {

// The buffer holds size + 1 wide characters, which is enough because UTF-8 never uses fewer bytes
// than the wide characters it decodes to.
std::wstring Wide(const std::string& text) {
  std::vector<wchar_t> out(text.size() + 1);
  UTF8toW(text.c_str(), -1, out.data(), int(out.size()), 0);
  return out.data();
}

// Not a multiple of the 4096-byte read-ahead block, and larger than its ring.
constexpr long long kFileSize = 7 * 1024 * 1024 + 1234;

struct Fixture {
  std::string path;
  int fd = -1;
};

// Built on first use and shared by every test. The descriptor stays open for the whole process so
// that Pread needs no path.
const Fixture& BigFile() {
  static const Fixture fixture = [] {
    Fixture f;
    f.path = mvtest::MakeTempDir("big") + "/stream.bin";
    std::vector<uint8_t> bytes(static_cast<size_t>(kFileSize));
    std::mt19937 gen(1234);
    for (auto& b : bytes) b = uint8_t(gen());
    if (!mvtest::WriteFile(f.path, bytes)) abort();
    f.fd = open(f.path.c_str(), O_RDONLY);
    return f;
  }();
  return fixture;
}

// Shrinks the result to what pread really returned: empty past the end or on error, shorter across
// the end. A read by the reader that went too far is then caught as a size mismatch.
std::vector<uint8_t> Pread(long long pos, size_t count) {
  std::vector<uint8_t> out(count);
  const ssize_t n = pread(BigFile().fd, out.data(), count, off_t(pos));
  out.resize(n > 0 ? size_t(n) : 0);
  return out;
}

enum class Op { kRead, kReadToEnd, kSeek, kReadAhead, kPause };
struct Step {
  Op op;
  long long value;
  int origin;
};

Step Read(long long n) { return {Op::kRead, n, 0}; }
Step Seek(long long offset, int origin) { return {Op::kSeek, offset, origin}; }
Step Switch(bool on) { return {Op::kReadAhead, on ? 1 : 0, 0}; }

// pos starts at 0. Seek(-500000, SEEK_CUR) after reading 1 MiB from 3 MiB goes back to 3.5 MiB.
// Seek(-(1LL<<40)) and Seek(-1) give negative targets that must fail. Seek(kFileSize + 10) is
// allowed, and the Read(10) after it must return 0.
const std::vector<Step>& Script() {
  static const std::vector<Step> script = {
      Switch(true),
      Read(10),
      {Op::kPause, 50, 0},  // let the ring fill
      Switch(false),        // plain reading goes on at byte 10
      Read(100000),
      Seek(100, SEEK_CUR),  // forward within buffered bytes
      Switch(true),
      Read(4096),
      Seek(0, SEEK_CUR),
      Seek(3 * 1024 * 1024, SEEK_SET),
      Read(1024 * 1024),
      Seek(-500000, SEEK_CUR),  // backward
      Read(3 * 1024 * 1024),    // more than one 2 MiB chunk
      Seek(-1, SEEK_SET),       // fails, nothing moves
      Read(777),
      Seek(-(1LL << 40), SEEK_CUR),
      Read(1),
      Switch(false),
      Seek(-5000, SEEK_END),
      Read(10000),  // across the end
      Read(10),
      Switch(true),
      Seek(0, SEEK_SET),
      {Op::kReadToEnd, 1024 * 1024, 0},
      Seek(kFileSize + 10, SEEK_SET),
      Read(10),
      Seek(1234, SEEK_SET),
      Read(64),
      Seek(6 * 1024 * 1024, SEEK_SET),  // far ahead of the ring
      {Op::kReadToEnd, 5 * 1024 * 1024, 0},
  };
  return script;
}

// kOff never starts the thread, even though the object is still a FileExThread. kOn starts it once
// and ignores the switch steps. kSwitched follows them.
enum class Mode { kOff, kOn, kSwitched };

// Runs the script and compares every read with pread at the same offset.
void RunScript(Mode mode) {
  // readAhead 1, so every mode uses FileExThread; only the EnableMultiThread calls differ.
  STREAM_READER* r = AVIoStreamCreate(STREAM_IO_FILE, Wide(BigFile().path).c_str(), 1);
  ASSERT_NE(r, nullptr);
  ASSERT_EQ(r->GetLength(r->hStream), kFileSize);
  bool on = false;
  if (mode == Mode::kOn) {
    EXPECT_EQ(r->EnableMultiThread(r->hStream, 1), 0);
    on = true;
  }
  long long pos = 0;
  std::vector<uint8_t> buf;
  auto readOnce = [&](long long count, size_t stepIndex) {
    buf.assign(size_t(count), 0);
    const int n = r->Read(r->hStream, buf.data(), (unsigned long)count);
    // Past the end, left is 0, so the expected count is 0 and not negative.
    const long long left = std::max(0LL, kFileSize - pos);
    const long long full = std::min(count, left);
    // Reads no larger than one chunk, and all reads with the thread off, must return exactly the
    // count. With the thread on, a larger read may stop after a chunk once the end flag is up, so
    // only the range from one chunk (or the rest of the file) up to the full count is checked.
    if (!on || count <= FileExThread::kReadChunk) {
      EXPECT_EQ(n, full) << "step " << stepIndex << " at " << pos;
    } else {
      // At the end of the file the read-ahead hands out one chunk per read.
      EXPECT_GE(n, std::min<long long>(FileExThread::kReadChunk, left)) << "step " << stepIndex;
      EXPECT_LE(n, full);
    }
    buf.resize(size_t(std::max(n, 0)));
    // The bytes are compared with pread at the position before the read, so a duplicate or skipped
    // block shows as a mismatch.
    EXPECT_TRUE(buf == Pread(pos, buf.size())) << "step " << stepIndex << " at " << pos;
    pos += std::max(n, 0);
    return n;
  };
  const auto& script = Script();
  for (size_t i = 0; i < script.size(); ++i) {
    const Step& s = script[i];
    switch (s.op) {
      case Op::kReadAhead:
        if (mode == Mode::kSwitched) {
          // EnableMultiThread returns the previous state, so the test's own on flag is checked
          // against the object's state at every switch.
          EXPECT_EQ(r->EnableMultiThread(r->hStream, unsigned(s.value)), on ? 1 : 0);
          on = s.value != 0;
        }
        break;
      case Op::kPause:
        usleep(useconds_t(s.value * 1000));
        break;
      case Op::kRead:
        readOnce(s.value, i);
        break;
      case Op::kReadToEnd:
        // Reads in 1 MiB or 5 MiB steps until a read returns 0. The guard of 64 reads ends the
        // loop if the reader never reaches 0, and the next check then fails.
        for (int guard = 0; guard < 64 && readOnce(s.value, i) > 0; ++guard) {
        }
        EXPECT_EQ(pos, kFileSize) << "step " << i;
        break;
      case Op::kSeek: {
        const long long base = s.origin == SEEK_SET ? 0 : s.origin == SEEK_CUR ? pos : kFileSize;
        const long long target = base + s.value;
        const int rc = r->Seek(r->hStream, s.value, s.origin);
        if (target < 0) {
          EXPECT_EQ(rc, -1) << "step " << i;
        } else {
          EXPECT_EQ(rc, 0) << "step " << i;
          pos = target;
        }
        break;
      }
    }
    // An ASSERT, so the first position mismatch stops the script instead of cascading through
    // later steps.
    ASSERT_EQ(r->GetPos(r->hStream), pos) << "after step " << i;
  }
  AVIoStreamRelease(r);
}

// The same script must give the same bytes whether the read-ahead is off, on, or switched midway.
TEST(StreamReader, ScriptMatchesPreadWithReadAheadOff) { RunScript(Mode::kOff); }
TEST(StreamReader, ScriptMatchesPreadWithReadAheadOn) { RunScript(Mode::kOn); }
TEST(StreamReader, ScriptMatchesPreadWithReadAheadSwitched) { RunScript(Mode::kSwitched); }

// A decoder's seek switches the read-ahead off, seeks, and switches it on
// again; other seeks move it while it runs, some to the very end, where it
// waits. Every read matches the file and none waits for a read-ahead that
// missed its wake-up.
TEST(StreamReader, ManySeeksAroundRestartsKeepTheBytes) {
  // The read-ahead starts off; it runs only after the first restart kind has been drawn.
  STREAM_READER* r = AVIoStreamCreate(STREAM_IO_FILE, Wide(BigFile().path).c_str(), 1);
  ASSERT_NE(r, nullptr);
  std::mt19937_64 gen(99);
  std::vector<uint8_t> buf;
  long long pos = 0;
  int mismatches = 0;
  enum Kind { kRestartAnywhere, kAnywhereWhileOn, kJustAheadWhileOn, kRestartNearTheEnd };
  for (int i = 0; i < 400; ++i) {
    // kRestartAnywhere and kRestartNearTheEnd stop the thread around the seek. The other two seek
    // while the thread runs: anywhere, or up to 8 KiB ahead, which can land inside the bytes
    // already in the ring.
    const Kind kind = Kind(gen() % 4);
    const bool restart = kind == kRestartAnywhere || kind == kRestartNearTheEnd;
    long long target = (long long)(gen() % (unsigned long long)kFileSize);
    // kFileSize - 0..4999; at 0 the seek goes to the very end and the read must return 0.
    if (kind == kRestartNearTheEnd) target = kFileSize - (long long)(gen() % 5000);
    if (kind == kJustAheadWhileOn) target = std::min(kFileSize, pos + (long long)(gen() % 8192));
    if (restart) r->EnableMultiThread(r->hStream, 0);
    ASSERT_EQ(r->Seek(r->hStream, target, SEEK_SET), 0) << "seek " << i;
    if (restart) r->EnableMultiThread(r->hStream, 1);
    pos = target;
    // A count of 1 to 300 KiB. Unlike the script, the exact count (or the rest of the file) is
    // required here.
    const size_t count = 1 + size_t(gen() % (300 * 1024));
    buf.assign(count, 0);
    const int n = r->Read(r->hStream, buf.data(), (unsigned long)count);
    ASSERT_EQ(n, std::min<long long>((long long)count, kFileSize - pos)) << "read " << i;
    buf.resize(size_t(n));
    // Mismatches are counted instead of asserted, so one run reports how many of the 400 reads
    // differed.
    if (buf != Pread(pos, buf.size())) ++mismatches;
    pos += n;
    ASSERT_EQ(r->GetPos(r->hStream), pos) << "read " << i;
  }
  EXPECT_EQ(mismatches, 0);
  AVIoStreamRelease(r);
}

// GetLength takes the same file lock the read-ahead holds while reading a block, so asking for it
// between reads must neither block for good nor disturb the bytes.
TEST(StreamReader, GetLengthWhileTheReadAheadRuns) {
  STREAM_READER* r = AVIoStreamCreate(STREAM_IO_FILE, Wide(BigFile().path).c_str(), 1);
  ASSERT_NE(r, nullptr);
  r->EnableMultiThread(r->hStream, 1);
  std::vector<uint8_t> buf(8192);
  long long pos = 0;
  while (pos < kFileSize) {
    ASSERT_EQ(r->GetLength(r->hStream), kFileSize);
    const int n = r->Read(r->hStream, buf.data(), buf.size());
    ASSERT_GT(n, 0) << "at " << pos;
    ASSERT_TRUE(std::vector<uint8_t>(buf.begin(), buf.begin() + n) == Pread(pos, size_t(n)))
        << "at " << pos;
    pos += n;
  }
  EXPECT_EQ(pos, kFileSize);
  // At the end, a read with the thread on must return 0 instead of waiting for more data.
  EXPECT_EQ(r->Read(r->hStream, buf.data(), buf.size()), 0);
  AVIoStreamRelease(r);
}

TEST(StreamReader, EmptyOrMissingFileGivesNoReader) {
  const std::string dir = mvtest::MakeTempDir("empty");
  // Both an empty file and a missing one, with and without read-ahead, must give null. A null path
  // and releasing null are checked too.
  ASSERT_TRUE(mvtest::WriteFile(dir + "/empty.mpg", std::string()));
  for (unsigned readAhead : {0u, 1u}) {
    EXPECT_EQ(AVIoStreamCreate(STREAM_IO_FILE, Wide(dir + "/empty.mpg").c_str(), readAhead),
              nullptr);
    EXPECT_EQ(AVIoStreamCreate(STREAM_IO_FILE, Wide(dir + "/none.mpg").c_str(), readAhead),
              nullptr);
  }
  EXPECT_EQ(AVIoStreamCreate(STREAM_IO_FILE, nullptr, 0), nullptr);
  AVIoStreamRelease(nullptr);
}

TEST(StreamReader, NameDecidesTheFileClass) {
  const std::string dir = mvtest::MakeTempDir("iso");
  ASSERT_TRUE(mvtest::WriteFile(dir + "/movie.iso", std::string("0123456789")));
  ASSERT_TRUE(mvtest::WriteFile(dir + "/movie.ISO", std::string("01234")));
  ASSERT_TRUE(mvtest::WriteFile(dir + "/movie.mpg", std::string("012")));
  struct Case {
    std::string name;
    unsigned readAhead;
    const std::type_info& type;
    long long length;
  };
  // The ISO names open the file named before the colon, so their lengths are 10 and 5. ".ISO"
  // shows the match ignores case. For the ISO names, GetFileName still returns the full name with
  // its ":title" part.
  const Case cases[] = {
      {"/movie.iso:title1", 0, typeid(ISOFile), 10},
      {"/movie.iso:title1", 1, typeid(ISOFile), 10},
      {"/movie.ISO:1", 0, typeid(ISOFile), 5},
      {"/movie.mpg", 0, typeid(FileEx), 3},
      {"/movie.mpg", 1, typeid(FileExThread), 3},
  };
  for (const Case& c : cases) {
    const std::wstring path = Wide(dir + c.name);
    STREAM_READER* r = AVIoStreamCreate(STREAM_IO_FILE, path.c_str(), c.readAhead);
    ASSERT_NE(r, nullptr) << c.name;
    EXPECT_EQ(r->dwReserved, 0u);
    EXPECT_TRUE(typeid(*static_cast<FileEx*>(r->hStream)) == c.type) << c.name;
    EXPECT_EQ(r->GetLength(r->hStream), c.length) << c.name;
    EXPECT_STREQ(r->GetFileName(r->hStream), path.c_str());
    unsigned char b[4] = {};
    // Every file begins with "01", so the second byte read is '1' whichever class was chosen.
    EXPECT_EQ(r->Read(r->hStream, b, 2), 2);
    EXPECT_EQ(b[1], '1');
    AVIoStreamRelease(r);
  }
  // The image named before the colon does not exist, so no reader is made.
  EXPECT_EQ(AVIoStreamCreate(STREAM_IO_FILE, Wide(dir + "/other.iso:2").c_str(), 0), nullptr);
}

TEST(StreamReader, NullHandleCallbacksReturnZero) {
  const std::string dir = mvtest::MakeTempDir("null");
  ASSERT_TRUE(mvtest::WriteFile(dir + "/a.mpg", std::string("abc")));
  STREAM_READER* r = AVIoStreamCreate(STREAM_IO_FILE, Wide(dir + "/a.mpg").c_str(), 0);
  ASSERT_NE(r, nullptr);
  unsigned char b[4];
  // Each callback is given a null handle while a valid record exists. Seek answers 0 here as well.
  EXPECT_EQ(r->Read(nullptr, b, 4), 0);
  EXPECT_EQ(r->Seek(nullptr, 0, 0), 0);
  EXPECT_EQ(r->GetPos(nullptr), 0);
  EXPECT_EQ(r->GetLength(nullptr), 0);
  EXPECT_EQ(r->GetFileName(nullptr), nullptr);
  EXPECT_EQ(r->EnableMultiThread(nullptr, 1), 0);
  AVIoStreamRelease(r);
}

// A path whose UTF-8 form is exactly maxBytes long, made of nested folders.
std::string PathOfLength(size_t maxBytes) {
  std::string path = mvtest::MakeTempDir("long");
  while (maxBytes - path.size() - 1 > 250) {
    path += "/" + std::string(200, 'd');
    mkdir(path.c_str(), 0700);
  }
  return path + "/" + std::string(maxBytes - path.size() - 1, 'f');
}

TEST(StreamReader, OverLongNameIsRefusedNotCut) {
  const std::string fits = PathOfLength(1023);  // with its terminator, 1024 bytes
  ASSERT_TRUE(mvtest::WriteFile(fits, std::string("keep")));
  // tooLong is 1025 bytes. Cutting it to the 1023 that fit would give exactly the path of fits, so
  // any cutting would open or overwrite the wrong file.
  const std::string tooLong = fits + "zz";  // cut to 1023 bytes it would name `fits`
  FileEx file;
  EXPECT_EQ(file.Open(Wide(fits).c_str(), "rb"), 1);
  EXPECT_EQ(file.GetLength(), 4);
  EXPECT_EQ(file.Open(Wide(tooLong).c_str(), "rb"), 0);
  EXPECT_FALSE(file.IsOpen());
  EXPECT_EQ(file.Open(Wide(tooLong).c_str(), "wb"), 0);
  // The "wb" attempt must not have truncated fits, and tooLong must not have been created.
  EXPECT_EQ(mvtest::ReadFile(fits), std::vector<uint8_t>({'k', 'e', 'e', 'p'}));
  EXPECT_NE(access(tooLong.c_str(), F_OK), 0);
  for (unsigned readAhead : {0u, 1u})
    EXPECT_EQ(AVIoStreamCreate(STREAM_IO_FILE, Wide(tooLong).c_str(), readAhead), nullptr);
  ISOFile iso;
  // The image part before ":1" is still too long, so ISOFile fails and keeps no name.
  EXPECT_EQ(iso.Open(Wide(tooLong + ".iso:1").c_str(), "rb"), 0);
  EXPECT_EQ(iso.GetFileName(), nullptr);
}

TEST(StreamReader, UnopenedFileAnswersFailure) {
  FileEx plain;
  FileExThread threaded;
  // Neither object was opened, so every call must answer failure: 0, or -1 for Seek and GetPos, or
  // null for the name.
  for (FileEx* f : {&plain, static_cast<FileEx*>(&threaded)}) {
    unsigned char b[4];
    EXPECT_EQ(f->Read(b, 4), 0);
    EXPECT_EQ(f->Write(b, 4), 0);
    EXPECT_EQ(f->Flush(), 0);
    EXPECT_EQ(f->GetLength(), 0);
    EXPECT_EQ(f->Seek(0, SEEK_SET), -1);
    EXPECT_EQ(f->GetPos(), -1);
    EXPECT_EQ(f->GetFileName(), nullptr);
  }
  EXPECT_EQ(plain.EnableMultiThread(1), 0);
}

// A read error (a folder opened as a file) ends the read-ahead; the reader
// gets no bytes instead of waiting for ever.
TEST(StreamReader, ReadErrorEndsTheReadAhead) {
  const std::string dir = mvtest::MakeTempDir("errdir");
  // A shared_ptr, so the async lambda keeps the object alive even if the wait below times out
  // while the read is still blocked.
  auto file = std::make_shared<FileExThread>();
  // Opening a folder for reading succeeds here, and the first fread in the thread then fails with
  // an error.
  ASSERT_EQ(file->Open(Wide(dir).c_str(), "rb"), 1);
  EXPECT_EQ(file->EnableMultiThread(1), 0);
  auto result = std::async(std::launch::async, [file] {
    unsigned char b[4096];
    return file->Read(b, sizeof b);
  });
  ASSERT_EQ(result.wait_for(std::chrono::seconds(5)), std::future_status::ready)
      << "the read waits for ever";
  // The thread set the end flag and woke the reader, so the read returns 0 bytes and the position
  // stays at 0.
  EXPECT_EQ(result.get(), 0);
  EXPECT_EQ(file->GetPos(), 0);
  // The thread has ended on its own, but the read-ahead flag is still set, so switching off
  // reports 1.
  EXPECT_EQ(file->EnableMultiThread(0), 1);
  file->Close();
}

TEST(StreamReader, WrittenFileReadsBack) {
  const std::string path = mvtest::MakeTempDir("write") + "/out.bin";
  FileEx out;
  ASSERT_EQ(out.Open(Wide(path).c_str(), "wb"), 1);
  EXPECT_EQ(out.Write("abcdef", 6), 6);
  EXPECT_EQ(out.GetLength(), 6);
  // Overwrites bytes 2 and 3 in place, giving "abXYef" with the position at 4.
  EXPECT_EQ(out.Seek(2, SEEK_SET), 0);
  EXPECT_EQ(out.Write("XY", 2), 2);
  EXPECT_EQ(out.GetPos(), 4);
  EXPECT_EQ(out.Flush(), 1);
  out.Close();
  EXPECT_EQ(mvtest::ReadFile(path), std::vector<uint8_t>({'a', 'b', 'X', 'Y', 'e', 'f'}));
}

}  // namespace
