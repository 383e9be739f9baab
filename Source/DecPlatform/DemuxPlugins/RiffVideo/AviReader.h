#pragma once
// Sample access over the structure and indexes of an AVI file: the video
// sample of a frame, audio bytes from a byte position (never across a chunk
// end), audio chunks by number and key-frame lookups. Always in reader mode.
// The decompression hooks (InitVCM, SeekDecompress) are empty on this
// system: no codec manager is there to set up.
#include <cstdint>
#include <vector>

#include "AviInfo.h"
#include "Export.h"

class MV_EXPORT CAVIReader : public CAVInfo {
 public:
  enum : uint32_t {
    kDecompressBegun = 0x10000,
    kStopImmediately = 0x20000,
    kVCMInitialised = 0x40000,
  };

  CAVIReader() : CAVInfo(1) {}
  ~CAVIReader() override { Close(); }

  // Structure and indexes of the first video and audio stream; true when
  // some stream has a decoder name.
  bool Open(const STREAM_READER& reader);
  void Close();
  // Forgets the decoding state: the stop and initialised flags, the
  // scratch buffer and both formats.
  void ResetData();
  // CAVInfo's selection, then ResetData when it succeeded.
  bool vid_SelectStream(uint32_t id);

  // Bytes read; 0 for a frame outside the index, an empty frame, or a
  // sample larger than capacity.
  int ReadVideoSample(uint32_t frame, void* buffer, uint32_t capacity);
  int ReadAudioData(int64_t bytePos, void* buffer, uint32_t max);
  // -2 when the chunk is larger than max.
  int ReadAudioDataByIndex(int64_t index, void* buffer, uint32_t max);
  int GetAudioBlockNum() const;
  int GetAudioBlockSize(int index) const;

  // The key frame before (direction < 0), nearest to (0) or after (> 0)
  // frame pos; -1 when there is none or no key entry at all.
  int GetKeyFrame(uint32_t pos, int direction) const;
  // The key frame whose pictures pos belongs to: pos itself when it is one,
  // else the last key frame before it, or the first when none precedes.
  int GetOwnerKey(uint32_t pos) const;
  // The frame decoded into bits (sized for the output format): 1, or 0
  // unless the decompressor was set up.
  int DecodeImage(uint32_t frame, void* bits);
  int InitVCM(BITMAPINFO* output);
  int SeekDecompress(uint32_t frame, void* bits);

  void SetDecompressBeginFlag(unsigned on) { SetFlag(kDecompressBegun, on); }
  void SetStopImmediatelyFlag(unsigned on) { SetFlag(kStopImmediately, on); }
  void SetVCMInitFlag(unsigned on) { SetFlag(kVCMInitialised, on); }
  unsigned GetDecompressBeginFlag() const { return (m_flags & kDecompressBegun) ? 1 : 0; }
  unsigned GetStopImmediatelyFlag() const { return (m_flags & kStopImmediately) ? 1 : 0; }
  unsigned GetVCMInitFlag() const { return (m_flags & kVCMInitialised) ? 1 : 0; }

 private:
  void SetFlag(uint32_t flag, unsigned on) { m_flags = on ? (m_flags | flag) : (m_flags & ~flag); }
  bool KeyFramesOf(std::vector<uint32_t>& keys, uint32_t& frames) const;

  std::vector<uint8_t> m_scratch;       // a compressed frame
  std::vector<uint8_t> m_inputFormat;   // BITMAPINFO of the samples, empty: none
  std::vector<uint8_t> m_outputFormat;  // BITMAPINFO the decoder writes, empty: none
};
