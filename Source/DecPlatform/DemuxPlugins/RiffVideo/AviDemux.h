#pragma once
// Delivers the chunks of one AVI stream at a time as blocks: video by frame
// number, audio by byte position (or by chunk for MP3 of variable rate),
// stamped in 100 ns units.
#include <cstdint>
#include <memory>

#include "AviReader.h"
#include "DemuxInterface.h"
#include "ReaderView.h"

class CAVIDemux {
 public:
  CAVIDemux() = default;
  virtual ~CAVIDemux() { Close(); }

  bool Open(const STREAM_READER& reader);
  void Close();
  int GetMaxBlockSize() const { return int(m_maxBlock); }
  int GetBlock(MEDIA_BLOCK* block, STREAM_GET_FLAG flag);
  // Always a time in 100 ns; returns the time reached.
  int64_t Seek(int64_t time, int flags, uint32_t streamID);
  EXTRA_DATA* GetExtraData(uint32_t streamID);
  int EnableMultiThread(unsigned on) const { return m_reader.EnableReadAhead(on); }

 private:
  int VideoBlock(MEDIA_BLOCK* block);
  int AudioBlock(MEDIA_BLOCK* block);
  int64_t SeekVideo(int64_t time);
  int64_t SeekAudio(int64_t time);
  EXTRA_DATA* ReadExtraData(uint32_t streamID);

  ReaderView m_reader;
  uint64_t m_pos = 0;  // the next frame, or the next audio byte
  uint32_t m_curStream = 0xFFFFFFFFu;
  int32_t m_firstType = 0;
  std::unique_ptr<CAVIReader> m_avi;
  uint32_t m_maxBlock = 0;
  double m_frameDuration = 0;  // -1 without a frame rate
  uint32_t m_audioBitRate = 0;
  bool m_mp3Vbr = false;
  uint64_t m_vbrChunk = 0;
  double m_vbrChunkDuration = 0;
};
