#pragma once
// The structure of an AVI file (RIFF "AVI " with the OpenDML extensions):
// the chunk walk, the stream headers and formats, and the sample indexes of
// one selected video and one selected audio stream. In information mode the
// indexes are dropped once their statistics are stored; in reader mode they
// stay for the sample reader.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "AviIndexList.h"
#include "Export.h"
#include "PortTypes.h"
#include "ReaderView.h"

struct AVICHUNK {
  uint32_t id;    // the four characters in file order
  uint32_t size;  // as stored: no header, no padding
  uint32_t form;  // the list type of RIFF and LIST, else 0
};

struct ChunkOffset {
  int32_t nStream;  // -1 for file-level entries
  uint32_t dwFcc;
  uint32_t dwSize;
  uint64_t llPos;  // the chunk's data (after the form of a list)
};

struct strExtraData {
  uint32_t dwPos;
  uint32_t dwSize;
  uint32_t dwStream;
};

struct VID_INFO {
  uint32_t dwStream = 0;
  BITMAPINFOHEADER bih{};
  uint32_t dwHandler = 0;
  uint32_t dwLength = 0;
  float fFrameRate = 0;
  float fKbps = 0;
  uint32_t dwMaxSample = 0;
  uint32_t dwMaxKeyDistance = 0;
  uint32_t dwReread = 0;
};

struct AUD_INFO {
  uint32_t dwStream = 0;
  uint16_t wFormatTag = 0;
  uint16_t nChannels = 0;
  uint32_t nSamplesPerSec = 0;
  uint32_t nAvgBytesPerSec = 0;
  uint16_t nBlockAlign = 0;
  uint16_t wBitsPerSample = 0;
  uint16_t cbSize = 0;
  uint16_t wExtra = 0;
  float fKbps = 0;
  double dDuration = 0;
  uint32_t dwVBR = 0;
};

struct AVI_INFO {
  uint64_t llFileLength = 0;
  uint32_t nVid = 0;
  uint32_t nAud = 0;
  std::vector<VID_INFO> vids;
  std::vector<AUD_INFO> auds;
};

// The wave format as a query hands it out.
struct AviWaveFormat {
  uint16_t wFormatTag;
  uint16_t nChannels;
  uint32_t nSamplesPerSec;
  uint32_t nAvgBytesPerSec;
  uint16_t nBlockAlign;
  uint16_t wBitsPerSample;
  uint16_t cbSize;
};

// The OpenDML index chunks as stored (little-endian).
#pragma pack(push, 1)
struct AVISUPERINDEX_ENTRY {
  uint64_t qwOffset;
  uint32_t dwSize;
  uint32_t dwDuration;
};
struct AVISUPERINDEX {
  uint32_t fcc;
  uint32_t cb;
  uint16_t wLongsPerEntry;
  uint8_t bIndexSubType;
  uint8_t bIndexType;
  uint32_t nEntriesInUse;
  uint32_t dwChunkId;
  uint32_t dwReserved[3];
  AVISUPERINDEX_ENTRY aIndex[1];
};
struct AVISTDINDEX_ENTRY {
  uint32_t dwOffset;
  uint32_t dwSize;
};
struct AVISTDINDEX {
  uint32_t fcc;
  uint32_t cb;
  uint16_t wLongsPerEntry;
  uint8_t bIndexSubType;
  uint8_t bIndexType;
  uint32_t nEntriesInUse;
  uint32_t dwChunkId;
  uint64_t qwBaseOffset;
  uint32_t dwReserved3;
  AVISTDINDEX_ENTRY aIndex[1];
};
#pragma pack(pop)

// Byte order of the index chunks to the host's; this host is little-endian
// like the file, so both leave the records as they are.
MV_EXPORT void ReverseAVISUPERINDEX(AVISUPERINDEX* index);
MV_EXPORT void ReverseAVISTDINDEX(AVISTDINDEX* index);

// Seconds of sound in that many bytes of the stream (aud_GetCodedByteRate).
double AviAudioSeconds(const AUD_INFO& a, uint64_t bytes);

class MV_EXPORT CAVInfo {
 public:
  enum : uint32_t {
    kOpened = 1,
    kReaderMode = 2,
    kDV1 = 4,
    kHasIndx = 8,
    kVidDecoder = 0x10,
    kAudDecoder = 0x20,
    kStreamInfo = 0x40,
    kIndexRead = 0x80,
  };
  // Hostile-size limits.
  static constexpr uint32_t kMaxExtraData = 1u << 20;
  static constexpr uint32_t kMaxMp3Probe = 1u << 20;  // bytes of a chunk searched for a frame header
  static constexpr int kMaxIndexDepth = 4;

  explicit CAVInfo(unsigned keepIndex);
  virtual ~CAVInfo();
  CAVInfo(const CAVInfo&) = delete;
  CAVInfo& operator=(const CAVInfo& other);

  bool Open(const STREAM_READER& reader, unsigned readIndex);
  void Clear();

  // The walk.
  uint32_t ReadAviChunk(AVICHUNK* chunk, unsigned skip, unsigned inMovi);
  void SEEK_FILE(int64_t offset, unsigned long origin);
  void SEEK_BACK(int n);
  bool ReadStreamInfo();
  bool ReadIndexInfo();
  const ChunkOffset* GetChunkOffset(uint32_t fcc, int stream) const;
  uint32_t StreamIDtoPos(uint32_t id) const;

  // Video queries, for the selected stream.
  uint32_t vid_GetCount() const;
  int vid_GetID() const;
  float vid_GetFrameRate() const;
  uint32_t vid_GetLength() const;
  const BITMAPINFOHEADER* vid_GetBitmapInfo() const;
  uint32_t vid_GetFccHandle() const;
  uint32_t vid_GetMaxSampleSize() const;
  uint32_t vid_GetMaxKeyDistance() const;
  uint32_t vid_GetRereadFormatFlag() const;
  float vid_GetBitRate() const;
  uint32_t vid_GetVBRFlag() const;
  int vid_get_id_list(int* ids, int max) const;

  // Audio queries, for the selected stream.
  uint32_t aud_GetCount() const;
  int aud_GetID() const;
  const AviWaveFormat* aud_GetWaveFormat();
  uint32_t aud_GetBytePerSecond() const;
  uint32_t aud_GetMaxBlockSize() const;
  double aud_GetLength() const;
  uint32_t aud_GetVBRFlag() const;
  float aud_GetBitRate() const;
  bool aud_bMP3VBR() const;
  double aud_GetMP3VBRBlockDuration() const;
  // MPEG layer III sound: 1 for MPEG-1, 0 for MPEG-2, from the first frame
  // header in the first ten chunks; -1 when none is found or not layer III.
  int aud_GetMP3Version();
  // The bytes a second of sound takes: for a format of fixed blocks whose
  // samples per block are known (ADPCM), block size x rate / samples per
  // block, whatever the stored byte rate says; else the stored byte rate.
  double aud_GetCodedByteRate() const;
  int aud_get_id_list(int* ids, int max) const;

  uint64_t GetFileSize() const;
  bool IsDV1() const { return m_flags & kDV1; }
  uint32_t GetInitFrameNum() const { return m_initFrames; }
  const char* GetInfoText() const;
  bool IsKeyFrame(uint32_t frame) const;
  const std::vector<strExtraData>& FetchExtraDataInfo() const { return m_extra; }

  bool vid_SelectStream(uint32_t id);
  bool aud_SelectStream(uint32_t id);

  const char* vid_GetDecoder();
  const char* aud_GetDecoder();
  static bool IsUncompressedRGB(uint32_t fcc);
  // No Video for Windows drivers on this system.
  static uint32_t LocateVFWDriver(uint32_t fcc) {
    (void)fcc;
    return 0;
  }

  // Read-only access for the reader and the file information.
  const AVI_INFO* Info() const { return m_pAviInfo.get(); }
  const CIndexList* VideoIndex() const { return m_pIdxListVid.get(); }
  const CIndexList* AudioIndex() const { return m_pIdxListAud.get(); }
  uint32_t Flags() const { return m_flags; }

  // The stream number of a chunk id ("01wb" is 1, "1A" is 20).
  static int StreamNumber(uint32_t fcc);
  // The four characters upper- or lower-cased byte by byte.
  static uint32_t CaseFcc(uint32_t fcc, bool upper);

 protected:
  ReaderView m_reader;
  uint32_t m_flags = 0;

  bool ReadBytes(void* out, uint32_t count);  // all, tracked
  const VID_INFO* SelVid() const;
  const AUD_INFO* SelAud() const;
  VID_INFO* SelVid();
  AUD_INFO* SelAud();

 private:
  template <class Record>
  bool SelectStream(std::vector<Record>& list, uint32_t& selected, uint32_t id,
                    uint32_t decoderFlag, std::string& decoder);
  uint32_t ReadChunkHeader(AVICHUNK* chunk, unsigned skip, unsigned inMovi);
  void ReadVidFormat(int stream, const uint8_t* strh);
  void ReadAudFormat(int stream, const uint8_t* strh);
  void ReadDV1Format(int stream, const uint8_t* strh);
  void AddOffset(int stream, uint32_t fcc, uint32_t size, uint64_t pos);
  bool Ready() const { return (m_flags & kOpened) && m_pAviInfo; }
  bool Indexed() const { return Ready() && (m_flags & kIndexRead); }

  // The builders (AviIndex.cpp).
  bool ReadAviIdx1();
  bool ReadSuperIndex();
  bool ParseSuperIndex(uint64_t position, uint32_t size, CIndexList* list, int depth);
  bool ReBuildAviIndex();
  void ProbeMp3Rates();
  void Statistics();
  void ResetList(std::unique_ptr<CIndexList>& list, bool create);
  void AddEntry(CIndexList& list, int64_t position, uint32_t size, unsigned key);

  std::unique_ptr<AVI_INFO> m_pAviInfo;
  std::vector<ChunkOffset> m_offsets;
  std::unique_ptr<CIndexList> m_pIdxListVid;
  std::unique_ptr<CIndexList> m_pIdxListAud;
  std::string m_infoText;
  bool m_hasInfoText = false;
  std::string m_vidDecoder;
  std::string m_audDecoder;
  std::vector<strExtraData> m_extra;
  uint64_t m_pos = 0;
  uint32_t m_initFrames = 0;
  uint32_t m_streamCount = 0;
  AVICHUNK m_last{};  // the header the walk holds
  AviWaveFormat m_wave{};
};
