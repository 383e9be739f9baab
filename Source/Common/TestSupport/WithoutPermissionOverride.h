#pragma once
// Root passes over permission bits only through a few capabilities. Taken
// out of this thread's effective set (and given back afterwards), a
// read-only folder refuses root as it refuses any other user; for a user
// without them nothing changes.
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace mvtest {

class WithoutPermissionOverride {
 public:
  WithoutPermissionOverride() {
    if (syscall(SYS_capget, &header_, saved_) != 0) {
      error_ = errno;
      return;
    }
    __user_cap_data_struct reduced[2];
    memcpy(reduced, saved_, sizeof(reduced));
    for (int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER})
      reduced[cap / 32].effective &= ~(1u << (cap % 32));
    ok_ = syscall(SYS_capset, &header_, reduced) == 0;
    if (!ok_) error_ = errno;
  }
  ~WithoutPermissionOverride() {
    if (ok_) syscall(SYS_capset, &header_, saved_);
  }
  WithoutPermissionOverride(const WithoutPermissionOverride&) = delete;
  WithoutPermissionOverride& operator=(const WithoutPermissionOverride&) = delete;
  bool Ok() const { return ok_; }
  int Error() const { return error_; }

 private:
  __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};  // pid 0: this thread
  __user_cap_data_struct saved_[2] = {};
  bool ok_ = false;
  int error_ = 0;
};

}  // namespace mvtest
