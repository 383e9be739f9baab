#pragma once
// The demuxer object: one transport packet per block, time-stamp jumps
// repaired per stream, seeking by time or by packet index.
#include <cstdint>
#include <map>

#include "DecoderHub/CodecParsers.h"
#include "DemuxInterface.h"
#include "ReaderView.h"
#include "TsPackets.h"

class TSDemuxer {
 public:
  explicit TSDemuxer(const CodecParsers& parsers) : m_parsers(parsers) {}
  ~TSDemuxer();
  TSDemuxer(const TSDemuxer&) = delete;
  TSDemuxer& operator=(const TSDemuxer&) = delete;

  int Open(STREAM_READER reader, uint32_t fourcc, DEMUX_STYLE style);
  void Close();
  int GetMaxBlockSize() const { return m_packetSize; }
  // 1 a block was delivered, 0 end of data.
  int GetBlock(MEDIA_BLOCK* block, STREAM_GET_FLAG flag);
  int64_t Seek(int64_t position, int flags, unsigned streamID);
  EXTRA_DATA* GetExtraData(unsigned streamID);

  const MEDIA_FILE_INFO* Info() const { return m_info; }
  int StartOffset() const { return m_startOffset; }
  int64_t PacketCounter() const { return m_packetCounter; }

 private:
  struct PTS_ITEM {
    int64_t step;    // difference of the stream's last two uncorrected llDTS
    int64_t last;    // last uncorrected llDTS
    int64_t offset;  // correction added to the stream's times
  };

  int get_block(MEDIA_BLOCK* block, STREAM_GET_FLAG flag);
  int64_t ReviseTimeStamp(MEDIA_BLOCK* block, int64_t delta, int64_t previousStep);
  int64_t ReferenceCorrection(const ReaderView& reader, const MEDIA_BLOCK* block, int64_t delta,
                              unsigned reference, int referenceType);
  int StreamType(unsigned id) const;
  bool LandAt(const ReaderView& reader, int64_t packetIndex);

  int32_t m_packetSize = 0;
  int32_t m_startOffset = 0;
  int64_t m_packetCounter = 0;
  CodecParsers m_parsers;
  ReaderView m_reader;  // not Usable while closed
  MEDIA_FILE_INFO* m_info = nullptr;
  // One parser per PID, so that interleaved streams never cut each other's payload.
  std::map<unsigned, PESContext> m_pes;
  std::map<unsigned, PTS_ITEM> m_revision;
};
