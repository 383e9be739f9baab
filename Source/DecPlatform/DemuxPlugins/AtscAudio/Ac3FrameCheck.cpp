/*
 * Recognises raw AC-3 by reading up to kAc3ProbeBytes from byte 0 into a buffer padded with zeros
 * for liba52. Four frames must then follow back to back, each syncing, giving a rate and bit rate,
 * fitting in the bytes read and decoding. Only the first frame fills the format, and the reader is
 * left at 0.
 */
#include "Ac3FrameCheck.h"

#include <vector>

bool CheckAc3Frames(const ReaderView& reader, a52_state_t* state, Ac3StreamFormat* format) {
  if (!reader.Usable() || !state) return false;
  if (!reader.Seek(0)) return false;
  // liba52 may read on past a damaged frame: the buffer keeps its margin.
  std::vector<uint8_t> bytes(kAc3ProbeBytes + kA52ReadMargin, 0);
  const int got = reader.Read(bytes.data(), kAc3ProbeBytes);
  if (got < kA52HeaderSize) return false;

  Ac3StreamFormat first;
  int offset = 0;
  for (int frame = 0; frame < 4; ++frame) {
    // Frames must be contiguous, because there is no search for the next sync.
    if (offset + kA52HeaderSize > got) return false;
    int flags = 0, rate = 0, bitRate = 0;
    const int length = a52_syncinfo(bytes.data() + offset, &flags, &rate, &bitRate);
    if (length <= 0 || rate == 0 || bitRate == 0) return false;
    if (length > got - offset) return false;
    int mix = A52_STEREO;
    sample_t level = 1.0;
    if (a52_frame(state, bytes.data() + offset, &mix, &level, 384.0) != 0) return false;
    if (frame == 0) {
      first.blockSize = length;
      first.sampleRate = rate;
      first.bitRate = bitRate;
      // acmod is the top three bits of the frame's byte 6.
      first.acmod = bytes[offset + 6] >> 5;
      first.channels = A52ChannelCount(flags);
    }
    offset += length;
  }
  if (!reader.Seek(0)) return false;
  *format = first;
  return true;
}
