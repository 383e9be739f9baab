/*
 * Codes interleaved 16-bit PCM into IMA ADPCM blocks of the WAVE layout through AvAudioEncoder.
 * CreateEncoder sizes a block from the channel count and rate, opens the coder and checks that its
 * frame is exactly one block. Encode then holds PCM in an MTBufferStream and cuts it into
 * block-sized pieces for the coder. TakeBlocks gathers the finished blocks, and Publish hands them
 * out as one packet plus a block list. The packet, the output bytes and the block list are members
 * reused by every call, so what one Encode returns lasts only until the next Encode or Release.
 */
#include "AdpcmEncode.h"

#include <new>

#include "LogClient.h"
#include "PortTypes.h"
#include "TimeBase.h"

namespace {
constexpr int kPacketBytes = 10240;
constexpr int kAccumulatorBytes = 10240;
}  // namespace

CADPCMEncode::CADPCMEncode() = default;

// Drops the coder and buffers and zeroes the block sizes. While m_coder is null, Encode returns 0
// at once; clearing m_flushed lets a new setup drain again.
void CADPCMEncode::Release() {
  m_coder.reset();
  m_accumulator.reset();
  m_blockList.clear();
  m_output.clear();
  m_block.clear();
  m_blockPcmBytes = 0;
  m_blockSize = 0;
  m_samplesPerBlock = 0;
  m_flushed = false;
}

int CADPCMEncode::CreateEncoder(uint32_t /*fourcc*/, const AudioParam* a) {
  Release();
  if (!a) return 0;
  m_channels = a->nChannels;
  m_sampleRate = a->nSampleRate;
  // Slot 0 of the block list holds the block count, which Publish fills in; the sizes follow it.
  m_blockList.assign(1, 0);
  m_output.reserve(kPacketBytes);
  m_accumulator.reset(new (std::nothrow) MTBufferStream(kAccumulatorBytes));
  if (m_channels < 1 || m_channels > 2 || m_sampleRate <= 0 || !m_accumulator) {
    Release();
    return 0;
  }
  m_blockSize = FetchBlockAlign(m_channels, m_sampleRate);
  // Each channel's 4-byte header carries one sample and every further byte carries two 4-bit
  // samples. Mono with a 256-byte block gives (256-4)*8/4+1 = 505; stereo with 1024 gives
  // (1024-8)*8/8+1 = 1017.
  m_samplesPerBlock = (m_blockSize - 4 * m_channels) * 8 / (4 * m_channels) + 1;
  m_coder.reset(new (std::nothrow) AvAudioEncoder());
  // The coder must cut the stream at our block boundaries, or the block list
  // would not describe what it hands back.
  if (!m_coder || !m_coder->Open("adpcm_ima_wav", m_sampleRate, m_channels, 0, m_blockSize) ||
      m_coder->FrameSamples() != m_samplesPerBlock) {
    LogEx(L"ADPCM: coder refused %d channels at %d Hz (block %d)", m_channels, m_sampleRate, m_blockSize);
    Release();
    return 0;
  }
  // The 16-bit PCM of one block, samples per block times channels times 2. Mono 256 gives
  // (512-7)*2 = 1010 bytes, stereo 1024 gives (2048-14)*2 = 4068.
  m_blockPcmBytes = (2 * m_blockSize - 7 * m_channels) * 2;
  m_block.resize(size_t(m_blockPcmBytes));

  MEDIA_FRAME& p = m_packet;
  p = MEDIA_FRAME{};
  p.nType = MEDIA_FRAME_AUDIO;
  p.audio.nSampleRate = m_sampleRate;
  p.audio.nChannels = m_channels;
  p.audio.nBitsPerSample = a->nBitsPerSample;
  p.llTimeStamp = p.llPTS = kNoTime;
  return 1;
}

// Keeps the output bytes and the sizes in the block list in the same order, one size per coded
// packet.
bool CADPCMEncode::TakeBlocks() {
  AvAudioEncoder::Packet block;
  while (m_coder->Take(block)) {
    m_output.insert(m_output.end(), block.bytes.begin(), block.bytes.end());
    m_blockList.push_back(int(block.bytes.size()));
  }
  return true;
}

int CADPCMEncode::Publish(const MEDIA_FRAME* frame) {
  const int blocks = int(m_blockList.size()) - 1;
  m_blockList[0] = blocks;
  MEDIA_FRAME& p = m_packet;
  p.audio.pData = m_output.data();
  p.audio.nDataSize = int32_t(m_output.size());
  p.audio.nBufferSize = int32_t(m_output.capacity());
  // A drain has no input stamps, so its duration comes from the blocks: one 505-sample block at
  // 8000 Hz lasts 505/8000 s, expressed in kUnitsPerSecond units.
  if (frame) {
    p.llTimeStamp = frame->llTimeStamp;
    p.llPTS = frame->llPTS;
    p.nDuration = frame->nDuration;
  } else {
    p.llTimeStamp = p.llPTS = kNoTime;
    p.nDuration = int32_t(RescaleTime(int64_t(blocks) * m_samplesPerBlock, kUnitsPerSecond, m_sampleRate));
  }
  return p.audio.nDataSize;
}

int CADPCMEncode::Encode(const MEDIA_FRAME* frame, MEDIA_FRAME** out, int** aux) {
  if (!m_coder) return 0;
  const bool flush = frame == nullptr;
  if (flush) {
    if (m_flushed) return 0;
    m_flushed = true;
  } else if (!frame->audio.pData || frame->audio.nDataSize <= 0) {
    return 0;
  }
  // If the accumulator takes fewer bytes than the frame holds, the call returns 0 before any
  // coding.
  if (!flush && m_accumulator->PutData(frame->audio.pData, frame->audio.nDataSize) != frame->audio.nDataSize)
    return 0;

  // The last call's list is set aside so that aux can still point at it when this call completes
  // no block.
  std::vector<int> previous;
  previous.swap(m_blockList);
  m_blockList.assign(1, 0);
  m_output.clear();
  // A block is coded only once more than a block is held; the flush takes
  // the rest, the last block padded with silence.
  while (m_accumulator->GetValidSize() > m_blockPcmBytes) {
    m_accumulator->GetData(m_block.data(), m_blockPcmBytes, 0);
    if (!m_coder->Put(m_block.data(), size_t(m_blockPcmBytes))) break;
    TakeBlocks();
  }
  if (flush) {
    // After the loop at most one block's PCM remains; it goes to the coder as it is, and Finish
    // completes the last block.
    const int held = m_accumulator->GetData(m_block.data(), m_blockPcmBytes, 0);
    if (held > 0) m_coder->Put(m_block.data(), size_t(held));
    m_coder->Finish();
    TakeBlocks();
  }
  if (m_blockList.size() == 1) {
    // Nothing completed: the list keeps what the last coding call left.
    m_blockList.swap(previous);
    if (flush) return 0;
    m_packet.audio.nDataSize = 0;
    m_packet.audio.pData = m_output.data();
    if (out) *out = &m_packet;
    if (aux) *aux = m_blockList.data();
    return 0;
  }
  const int bytes = Publish(frame);
  if (out) *out = &m_packet;
  if (aux) *aux = m_blockList.data();
  return bytes;
}
