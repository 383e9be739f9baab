#pragma once
// liba52, for the AC-3 decoder and the AC-3 file demuxer: its header with C
// linkage, an owning state pointer and what both need to know of its reads.
#include <cstdint>
#include <memory>

extern "C" {
#include <a52dec/a52.h>
}

struct A52StateFree {
  void operator()(a52_state_t* state) const {
    if (state) a52_free(state);
  }
};
using A52StatePtr = std::unique_ptr<a52_state_t, A52StateFree>;

// Bytes of sync information a52_syncinfo reads.
constexpr int kA52HeaderSize = 7;
// The longest AC-3 frame (640 kbit/s at 32 kHz).
constexpr int kA52MaxFrameSize = 3840;
// liba52's bit reader does not know where a frame ends: a damaged frame can
// make a52_frame/a52_block read on for up to six blocks of 16-bit mantissas.
// Every buffer handed to liba52 keeps this many readable bytes behind the
// data it holds.
constexpr int kA52ReadMargin = 65536;

// Channels coded in a frame, from the flags a52_syncinfo reports.
inline int A52ChannelCount(int flags) {
  static const int kFront[11] = {2, 1, 2, 3, 3, 4, 4, 5, 1, 1, 2};
  const int mode = flags & A52_CHANNEL_MASK;
  return (mode <= A52_DOLBY ? kFront[mode] : 2) + ((flags & A52_LFE) ? 1 : 0);
}
