#include "Ac3Parse.h"

#include <cstring>

#include "A52State.h"

void parse_ac3(const unsigned char* data, int count, xAudioInfo* info, int* bitrate) {
  if (!data || count <= 0 || !info) return;
  int i = 0;
  while (i + 1 < count && !(data[i] == 0x0B && data[i + 1] == 0x77)) ++i;
  if (i + 1 >= count || count - i < kA52HeaderSize) return;
  unsigned char header[kA52HeaderSize];
  memcpy(header, data + i, sizeof(header));
  int flags = 0, rate = 0, rateBits = 0;
  if (a52_syncinfo(header, &flags, &rate, &rateBits) <= 0) rate = rateBits = 0;
  if (rate != 0) {
    // The stream as coded; the decoder object reports the stereo it delivers.
    info->nSampleRate = rate;
    info->nChannels = A52ChannelCount(flags);
    info->nBitsPerSample = 16;
    info->nBytesPerSecond = rate * info->nChannels * 2;
  }
  if (bitrate && rateBits != 0) *bitrate = rateBits;
}
