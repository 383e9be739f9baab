// What a decoder's seek costs the stream reader: switch the read-ahead off,
// seek, switch it on again and read the first 64 KiB, against pread of the
// same bytes. Prints both and the ratio.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "FileEx.h"

namespace {

// 64 MiB of data; each timed read takes 64 KiB from one of 200 random offsets.
constexpr long long kFileSize = 64LL * 1024 * 1024;
constexpr int kReadBytes = 64 * 1024;
constexpr int kSeeks = 200;

std::string MakeFile() {
  const char* base = getenv("TMPDIR");
  std::string path = std::string(base && base[0] ? base : "/tmp") + "/mvbench.XXXXXX";
  std::vector<char> name(path.begin(), path.end());
  name.push_back(0);
  // mkstemp rewrites the XXXXXX in place, which is why the name is copied into a writable,
  // zero-ended vector.
  const int fd = mkstemp(name.data());
  if (fd < 0) abort();
  // One 1 MiB block from a fixed seed is written 64 times, so the content is the same on every
  // run.
  std::vector<unsigned char> block(1 << 20);
  std::mt19937 gen(7);
  for (auto& b : block) b = static_cast<unsigned char>(gen());
  for (long long done = 0; done < kFileSize; done += static_cast<long long>(block.size()))
    if (write(fd, block.data(), block.size()) != ssize_t(block.size())) abort();
  close(fd);
  return name.data();
}

// Widens byte by byte, which is right only for ASCII paths such as the temporary one made here.
std::wstring Wide(const std::string& s) { return std::wstring(s.begin(), s.end()); }

double Seconds(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

// Sorts a copy. With 200 samples it takes index 100, the upper of the two middle values.
double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main() {
  setenv("MORVANTA_APP_DIR", MV_BENCH_APP_DIR, 0);
  const std::string path = MakeFile();
  std::vector<long long> targets(kSeeks);
  std::mt19937_64 gen(11);
  // Targets stay below kFileSize - kReadBytes, so every 64 KiB read lies wholly inside the file
  // and must return its full size.
  for (auto& t : targets) t = (long long)(gen() % (unsigned long long)(kFileSize - kReadBytes));
  std::vector<unsigned char> buf(kReadBytes);
  std::vector<double> ours, reference;

  // The thread class reports every start and stop on standard output.
  fflush(stdout);
  // Standard output is sent to /dev/null and later restored from the saved descriptor, so the
  // timings print normally.
  const int savedOut = dup(1);
  const int devNull = open("/dev/null", O_WRONLY);
  dup2(devNull, 1);
  auto file = std::make_unique<FileExThread>();
  if (!file->Open(Wide(path).c_str(), "rb")) return 1;
  file->EnableMultiThread(1);
  for (long long t : targets) {
    // Each sample covers stopping the thread, the plain seek, starting the thread and waiting
    // until the ring holds the 64 KiB.
    const auto t0 = std::chrono::steady_clock::now();
    file->EnableMultiThread(0);
    file->Seek(t, SEEK_SET);
    file->EnableMultiThread(1);
    if (file->Read(buf.data(), kReadBytes) != kReadBytes) return 1;
    benchmark::DoNotOptimize(buf.data());
    ours.push_back(Seconds(std::chrono::steady_clock::now() - t0));
  }
  // The object is destroyed while output is still redirected, so the stop message it logs on
  // closing is silenced too.
  file.reset();
  fflush(stdout);
  dup2(savedOut, 1);
  close(savedOut);
  close(devNull);

  const int fd = open(path.c_str(), O_RDONLY);
  for (long long t : targets) {
    const auto t0 = std::chrono::steady_clock::now();
    // The reference uses the same targets in the same order, one system call each, with no thread.
    if (pread(fd, buf.data(), kReadBytes, off_t(t)) != kReadBytes) return 1;
    benchmark::DoNotOptimize(buf.data());
    reference.push_back(Seconds(std::chrono::steady_clock::now() - t0));
  }
  close(fd);
  unlink(path.c_str());

  // The median, so that a busy machine's odd late wake-up does not decide.
  const double a = Median(ours), b = Median(reference);
  printf("seek + read-ahead restart + 64 KiB read: %.1f us (median of %d)\n", a * 1e6, kSeeks);
  printf("pread of the same 64 KiB:               %.1f us\n", b * 1e6);
  printf("ratio: %.1f\n", a / b);
  return 0;
}
