#include "PcmFormats.h"

#include "LpcmFormat.h"
#include "PortTypes.h"

bool LookupPcmFormat(uint32_t fourcc, int bitsPerSample, PcmFormat* format) {
  struct Row {
    uint32_t fourcc;
    AVCodecID codec;
    int bytesPerSample;
  };
  static const Row kRows[] = {
      {FourCC("LPCM"), AV_CODEC_ID_PCM_DVD, 2},
      {FourCC("PCM8"), AV_CODEC_ID_PCM_U8, 1},
      {FourCC("RAW "), AV_CODEC_ID_PCM_U8, 1},
      {FourCC("raw "), AV_CODEC_ID_PCM_U8, 1},
      {FourCC("PCMA"), AV_CODEC_ID_PCM_ALAW, 1},
      {FourCC("PCMM"), AV_CODEC_ID_PCM_MULAW, 1},
      {FourCC("ULAW"), AV_CODEC_ID_PCM_MULAW, 1},
      {FourCC("TWOS"), AV_CODEC_ID_PCM_S16BE, 2},
      {FourCC("PMMS"), AV_CODEC_ID_ADPCM_MS, 0},
      {FourCC("PMIW"), AV_CODEC_ID_ADPCM_IMA_WAV, 0},
      {FourCC("PMYA"), AV_CODEC_ID_ADPCM_YAMAHA, 0},
      {FourCC("PMG7"), AV_CODEC_ID_ADPCM_G726, 0},
      {FourCC("IMA4"), AV_CODEC_ID_ADPCM_IMA_QT, 0},
      {FourCC("PMI4"), AV_CODEC_ID_ADPCM_IMA_DK4, 0},
      {FourCC("PMI3"), AV_CODEC_ID_ADPCM_IMA_DK3, 0},
      {FourCC("PMCT"), AV_CODEC_ID_ADPCM_CT, 0},
      {FourCC("PMSW"), AV_CODEC_ID_ADPCM_SWF, 0},
  };
  if (fourcc == FourCC("PCM ")) {
    switch (bitsPerSample) {
      case 8:
        *format = {AV_CODEC_ID_PCM_U8, 1};
        break;
      case 24:
        *format = {AV_CODEC_ID_PCM_S24LE, 3};
        break;
      case 32:
        *format = {AV_CODEC_ID_PCM_S32LE, 4};
        break;
      default:
        *format = {AV_CODEC_ID_PCM_S16LE, 2};
    }
    return true;
  }
  for (const Row& row : kRows) {
    if (row.fourcc == fourcc) {
      *format = {row.codec, row.bytesPerSample};
      return true;
    }
  }
  return false;
}

bool DvdLpcmLayout(int bitsPerSample, int channels, int sampleRate, LpcmLayout* layout) {
  const int format = MakeLpcmFormat({bitsPerSample, sampleRate, channels});
  if (format < 0) return false;
  layout->header[0] = 0;  // no emphasis, not muted
  layout->header[1] = uint8_t(format);
  layout->header[2] = 0x80;  // no dynamic range change
  // A group holds four samples; a unit is as many groups as make whole
  // frames (pcm_dvd's blocks).
  if (bitsPerSample == 16)
    layout->unitSamples = channels;
  else if (channels == 1 || channels == 2 || channels == 4)
    layout->unitSamples = 4;
  else if (channels == 8)
    layout->unitSamples = 8;
  else
    layout->unitSamples = 4 * channels;
  layout->unitBytes = layout->unitSamples * bitsPerSample / 8;
  return true;
}
