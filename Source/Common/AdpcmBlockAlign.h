#pragma once
// The IMA ADPCM block size in bytes for a channel count and sample rate:
// what the encoder writes, and what the decoder takes when the container
// names none.
inline int FetchBlockAlign(int channels, int sampleRate) {
  if (channels != 1 && channels != 2) return 1024;
  switch (sampleRate) {
    case 8000:
    case 11025:
      return channels == 1 ? 256 : 512;
    case 22050:
      return channels == 1 ? 512 : 1024;
    case 44100:
      return channels == 1 ? 1024 : 2048;
    default:
      return 1024;
  }
}
