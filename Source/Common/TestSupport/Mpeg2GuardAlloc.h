#pragma once
// Places every picture buffer libmpeg2 allocates against an unreadable page,
// so that a write or read past a buffer's end faults at once instead of
// corrupting the heap for a later crash. For the tests and the fuzz target:
// libmpeg2 is one library per process, and the hooks are process-wide.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>

extern "C" {
#include <mpeg2.h>
}

namespace mvtest {

class Mpeg2GuardAlloc {
 public:
  // Installs the hooks; picture buffers are guarded from now on.
  static void Install() { mpeg2_malloc_hooks(&Allocate, &Release); }

 private:
  struct Mapping {
    void* base;
    size_t length;
  };

  static std::mutex& Lock() {
    static std::mutex lock;
    return lock;
  }
  static std::map<void*, Mapping>& Mappings() {
    static std::map<void*, Mapping> mappings;
    return mappings;
  }

  static void* Allocate(unsigned size, mpeg2_alloc_t reason) {
    if (reason != MPEG2_ALLOC_YUV && reason != MPEG2_ALLOC_CONVERTED) return nullptr;  // libmpeg2's own
    const size_t page = size_t(sysconf(_SC_PAGESIZE));
    // Buffers are 16-byte aligned for libmpeg2's vector code; the end of the
    // rounded size meets the guard page.
    const size_t rounded = (size_t(size) + 15) & ~size_t(15);
    const size_t data = (rounded + page - 1) / page * page;
    void* base = mmap(nullptr, data + page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (base == MAP_FAILED) return nullptr;
    uint8_t* guard = static_cast<uint8_t*>(base) + data;
    mprotect(guard, page, PROT_NONE);
    void* buffer = guard - rounded;
    std::lock_guard<std::mutex> hold(Lock());
    Mappings()[buffer] = Mapping{base, data + page};
    return buffer;
  }

  static int Release(void* buffer) {
    std::lock_guard<std::mutex> hold(Lock());
    auto it = Mappings().find(buffer);
    if (it == Mappings().end()) return 0;  // not ours: libmpeg2 frees it
    munmap(it->second.base, it->second.length);
    Mappings().erase(it);
    return 1;
  }
};

}  // namespace mvtest
