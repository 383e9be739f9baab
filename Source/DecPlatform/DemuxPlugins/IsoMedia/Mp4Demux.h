#pragma once
// The MP4/QuickTime demuxer object: the box walk on open, then blocks (one
// sample, or for sound read by stream several samples of one chunk), seeks
// and decoder configuration.
#include <cstdint>

#include "DemuxInterface.h"
#include "Mp4Context.h"
#include "Mp4Movie.h"
#include "ReaderView.h"

class Mp4Demux {
 public:
  // Logs and refuses FourCCs that are none of this plug-in's, then opens
  // and makes ready.
  bool Open(STREAM_READER reader, uint32_t fourcc, DEMUX_STYLE style);
  // The walk only (media information).
  bool Init(STREAM_READER reader, DEMUX_STYLE style);
  bool ReadyToDemux();
  void Uninit();

  int32_t GetMaxBlockSize() const;
  int GetBlock(MEDIA_BLOCK* block, STREAM_GET_FLAG flag);
  int64_t Seek(int64_t time, int32_t flag, uint32_t streamID);
  EXTRA_DATA* GetExtraData(uint32_t streamID) const;
  const Mp4Context* GetContext() const { return m_ready || m_opened ? &m_context : nullptr; }

  static bool IsSupportedFormat(uint32_t fourcc);

 private:
  int Deliver(MEDIA_BLOCK* block, int64_t offset, int32_t length);

  ReaderView m_reader;
  Mp4Context m_context;
  BoxMOOV m_moov;
  BoxMOOV::SAMPLE m_sample{};
  int64_t m_length = 0;
  bool m_opened = false;
  bool m_ready = false;
};
