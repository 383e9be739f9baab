#pragma once
// IMA ADPCM in the WAVE block layout: 16-bit PCM collected into whole
// blocks, each coded by libavcodec, with a block size that follows the
// channel count and the sample rate.
#include <cstdint>
#include <memory>
#include <vector>

#include "AdpcmBlockAlign.h"
#include "AvAudioEncoder.h"
#include "BufferStream.h"
#include "EncodeParam.h"
#include "DecoderHub/MediaFrame.h"


class CADPCMEncode {
 public:
  CADPCMEncode();
  // 1 when set up for the audio settings, 0 (everything released) when not.
  int CreateEncoder(uint32_t fourcc, const AudioParam* a);
  // Appends the frame's PCM and codes every block held beyond one (a null
  // frame codes all that is held, the last block padded with silence, once).
  // Returns the bytes coded in this call; out is the packet, aux the block
  // list (count, then each block's size).
  int Encode(const MEDIA_FRAME* frame, MEDIA_FRAME** out, int** aux);

  int BlockSize() const { return m_blockSize; }
  int BlockPcmBytes() const { return m_blockPcmBytes; }
  int SamplesPerBlock() const { return m_samplesPerBlock; }

 private:
  void Release();
  // Codes the blocks the coder has finished into the packet.
  bool TakeBlocks();
  int Publish(const MEDIA_FRAME* frame);

  int m_channels = 0;
  int m_sampleRate = 0;
  int m_samplesPerBlock = 0;
  int m_blockSize = 0;
  std::unique_ptr<AvAudioEncoder> m_coder;
  std::vector<int> m_blockList;  // count, then one size per block of the call
  MEDIA_FRAME m_packet{};
  std::vector<uint8_t> m_output;
  int m_blockPcmBytes = 0;
  std::vector<uint8_t> m_block;
  std::unique_ptr<MTBufferStream> m_accumulator;
  bool m_flushed = false;
};
