#include "AC3AudioDecoder.h"

#include "BiasedSamples.h"
#include "LogClient.h"

namespace {
constexpr int kBlocksPerFrame = 6;
constexpr int kDownmixFlags = A52_STEREO;

// More than two channels are mixed down at a level that cannot clip: the
// centre and the surrounds added to the fronts would pass full scale. Mono
// and stereo keep their own level.
int DownmixFlags(unsigned char* frame) {
  int flags = 0, rate = 0, bitRate = 0;
  if (a52_syncinfo(frame, &flags, &rate, &bitRate) <= 0) return kDownmixFlags;
  const int mode = flags & A52_CHANNEL_MASK;
  const bool fewChannels = mode == A52_CHANNEL || mode == A52_MONO || mode == A52_STEREO || mode == A52_DOLBY;
  return fewChannels ? kDownmixFlags : kDownmixFlags | A52_ADJUST_LEVEL;
}
constexpr SyncFrameSizes kSizes = {kA52HeaderSize, AC3AudioDecoder::kStagingSize, kA52ReadMargin,
                                   AC3AudioDecoder::kStagingSize,
                                   AC3AudioDecoder::kSampleBufferSize};
}  // namespace

AC3AudioDecoder::AC3AudioDecoder() : SyncFrameStager(kSizes) {}

AC3AudioDecoder::~AC3AudioDecoder() { Close(); }

int AC3AudioDecoder::Open(const StreamInfo* stream) {
  Close();
  m_flags = kDownmixFlags;
  m_state.reset(a52_init(0));
  if (!m_state) return 1;
  m_rejectLogged = false;
  OpenStaging(stream);
  return 0;
}

void AC3AudioDecoder::Close() {
  CloseStaging();
  m_flags = 0;
  m_state.reset();
}

void AC3AudioDecoder::clear_buffer() {
  ClearStaging();
  if (!m_state) return;
  m_state.reset(a52_init(0));
  if (!m_state) CloseStaging();
}

int AC3AudioDecoder::SyncInfo(unsigned char* header, int* rate) {
  int flags = 0, bitRate = 0;
  return a52_syncinfo(header, &flags, rate, &bitRate);
}

int AC3AudioDecoder::StartFrame(unsigned char* frame, int, bool* mono) {
  sample_t level = 1.0;
  m_flags = DownmixFlags(frame);
  if (a52_frame(m_state.get(), frame, &m_flags, &level, kSampleBias) != 0) {
    if (!m_rejectLogged) LogEx(L"AC-3 decoder: a damaged frame header is skipped.");
    m_rejectLogged = true;
    return -1;
  }
  // A mono stream cannot be mixed up by liba52: it hands back one channel.
  *mono = (m_flags & A52_CHANNEL_MASK) == A52_MONO;
  return kBlocksPerFrame;
}

const float* AC3AudioDecoder::DecodeBlock() {
  return a52_block(m_state.get()) == 0 ? a52_samples(m_state.get()) : nullptr;
}
