#pragma once
// The staging shared by the codec plug-ins whose streams are runs of sync
// frames (AC-3, DTS): block payloads go into a byte ring with their time
// stamps, are moved into a flat staging buffer, and a frame is decoded once
// it lies there whole. Each frame comes out as 16-bit stereo PCM, stamped
// with the time of the block that holds its first byte, or timed on from
// the frame before.
#include <cstdint>
#include <memory>
#include <vector>

#include "DecoderHub/MediaFrame.h"
#include "Programs/MediaInfo.h"
#include "TimeCodeBufferStream.h"

struct SyncFrameSizes {
  int headerSize;   // bytes SyncInfo reads
  int stagingSize;  // no frame longer than this is ever completed
  int readMargin;   // readable bytes kept behind the staged ones for the library
  int ringSize;     // initial capacity of the byte ring
  int sampleSize;   // the output frame's sample buffer
};

// The decoder classes derive from it and give it what it needs of their
// codec library.
class SyncFrameStager {
 public:
  virtual ~SyncFrameStager();
  SyncFrameStager(const SyncFrameStager&) = delete;
  SyncFrameStager& operator=(const SyncFrameStager&) = delete;

  // 0, or -1 when not open; a zero length stores nothing.
  int PutData(const unsigned char* data, int length, int64_t pts);
  // The next decoded frame, or null when more input is needed.
  MEDIA_FRAME* GetNextSamples();

  // Bytes staged and not yet decoded (for tests).
  int StagedBytes() const { return m_write - m_read; }
  const TimeCodeBufferStream& Buffer() const { return *m_buffer; }

 protected:
  explicit SyncFrameStager(const SyncFrameSizes& sizes);

  // Makes the output frame (rate and channels from the stream until the
  // first frame decodes) and empties the staging; data is taken from now on.
  void OpenStaging(const StreamInfo* stream);
  // Frees the output frame; data is refused until the next OpenStaging.
  void CloseStaging();
  // Drops every byte and time stamp and forgets the last frame's time.
  void ClearStaging();

  // The length in bytes of the frame whose header starts at `header` (the
  // header size is readable there), or 0 or less when it is none; `rate`
  // gets the frame's sample rate.
  virtual int SyncInfo(unsigned char* header, int* rate) = 0;
  // Takes on the frame of `length` bytes at `frame`, which is staged whole:
  // the number of its blocks of 256 samples per channel, `mono` set when it
  // decodes to one channel only; -1 when its header is refused.
  virtual int StartFrame(unsigned char* frame, int length, bool* mono) = 0;
  // The next block's samples, channel after channel, 256 each, biased by
  // kSampleBias (BiasedSamples.h); null when the block is refused.
  virtual const float* DecodeBlock() = 0;

 private:
  // >= 0: bytes skipped before the decoded frame; -1 fewer bytes than a
  // header, -2 no frame, -3 frame not complete. m_consumed is then the bytes
  // up to the frame's end, or up to where the search stopped.
  int Decode(unsigned char* data, int length, int& outSize);
  int DecodeBlocks(int blocks, bool mono);
  void KeepTail(int from);

  const SyncFrameSizes m_sizes;
  std::vector<unsigned char> m_staging;  // stagingSize + readMargin
  int m_read = 0;
  int m_write = 0;
  std::unique_ptr<TimeCodeBufferStream> m_buffer;
  MEDIA_FRAME m_frame{};
  std::vector<unsigned char> m_samples;
  int64_t m_lastPts = -1;
  int32_t m_lastDuration = 0;
  int m_consumed = 0;
  int m_frameRate = 0;  // sample rate of the last decoded frame
  bool m_open = false;
};
