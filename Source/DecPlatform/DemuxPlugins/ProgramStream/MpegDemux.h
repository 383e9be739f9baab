#pragma once
// CMPEGDemux: MPEG-1 system streams and MPEG-2 program streams (DVD video
// objects included). Open analyses the whole file and fills the media record;
// afterwards GetBlock hands out one stream's payload with repaired time
// stamps, and Seek positions by time or by 2048-byte block. `Analys` and
// `PASER_DATA` are the system's own names, misspelt as they are.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "BufferStream.h"
#include "DecoderHub/CodecParsers.h"
#include "DemuxInterface.h"
#include "PsPacketParser.h"
#include "PsPasses.h"
#include "ReaderView.h"

namespace ps {

// The parse context kept per AAC stream.
struct PASER_DATA {
  PARSE_CONTEXT context;  // nState: 0 new, 1 parsing
  uint32_t dwFourCC;
};

constexpr int64_t kJumpThreshold = 30000000;  // 3 s in 100 ns
constexpr int kMaxBlockSize = 2 * int(kBlockSize);

class CMPEGDemux {
 public:
  explicit CMPEGDemux(const CodecParsers& parsers);
  virtual ~CMPEGDemux();
  CMPEGDemux(const CMPEGDemux&) = delete;
  CMPEGDemux& operator=(const CMPEGDemux&) = delete;

  // 1 when the file is a program stream with at least one stream of a known
  // bit rate; fourcc and style are not used.
  int Open(const STREAM_READER* reader, uint32_t fourcc, DEMUX_STYLE style);
  void Close();
  MEDIA_FILE_INFO* GetFileInfo() { return m_info; }
  // File length x 8 / total bit rate in whole seconds, -1 without a bit rate.
  double MediaLen();
  int EnableMultiThread(unsigned enable);

  int GetMaxBlockSize() const { return kMaxBlockSize; }
  int GetBlock(MEDIA_BLOCK* block, STREAM_GET_FLAG flag);
  int64_t Seek(int64_t target, int flag, uint32_t streamID);

 private:
  struct StreamRef {
    StreamInfo* info;
    bool video;
    int64_t firstBlock;
    bool startFound;
  };

  // One 2048-byte block from the current position; the bytes read.
  int ReadBlock(uint8_t* out) { return m_reader.Read(out, int(kBlockSize)); }

  bool Analys();
  void DiscoverStreams(ProgramInfo* program);
  std::vector<StreamRef> Streams();
  void MeasureTimes(std::vector<StreamRef>& streams);
  bool FindFirstTime(StreamRef& s, uint32_t* first);
  bool FindLastTime(const StreamRef& s, uint32_t* last);
  void ReadVideoDetails(StreamRef& s);
  void ReadAudioDetails(StreamRef& s);
  bool FinishFigures(std::vector<StreamRef>& streams);

  void ResetParsers();
  void ResetRepairState();
  void TrackReference(int64_t r);
  void CheckDeliveredJump(int64_t t);
  void LookAhead();
  int64_t FindBlockDts(int64_t* index, const StreamInfo& stream);
  int64_t TimeSeek(int64_t target, uint32_t streamID);
  const StreamInfo* FindStream(uint32_t streamID) const;

  CodecParsers m_parsers;
  ReaderView m_reader;  // not Usable while closed
  MEDIA_FILE_INFO* m_info = nullptr;
  int64_t m_baseOffset = 0;
  int64_t m_fileLength = 0;
  int64_t m_totalBitrate = 0;
  double m_duration = 0;
  std::vector<uint8_t> m_block;
  std::unique_ptr<MTBufferStream> m_videoBuffer;
  std::unique_ptr<MTBufferStream> m_audioBuffer;
  std::vector<int64_t> m_videoFirstBlock;
  std::vector<int64_t> m_audioFirstBlock;
  PsPacketParser m_dataParser;
  PsPacketParser m_referenceParser;
  LpcmHeaderCut m_lpcmCut;  // follows the data parser

  // Time-stamp repair (100 ns).
  int32_t m_referenceId = -1;
  int64_t m_prevReference = -1;
  int32_t m_lastStep = 0;
  int64_t m_correction = 0;
  bool m_correcting = false;
  int32_t m_referenceJumps = 0;
  int32_t m_deliveredJumps = 0;
  bool m_skipNext = false;
  int64_t m_prevDelivered = -1;
};

}  // namespace ps
