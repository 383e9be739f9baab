#pragma once
// The older reader interface of the AVI library: one CAVIReader per file
// stream shared by at most one video user and one audio user, kept in a
// process-wide list (guarded: two threads may open readers), and the reader
// objects over it. Its video side rests on the empty decompression hooks of
// CAVIReader, so only the audio side and the bookkeeping do real work.
#include <cstdint>
#include <list>
#include <memory>

#include "AviDib.h"
#include "AviReader.h"
#include "Export.h"

enum OPEN_TYPE : int { OT_VIDEO = 1, OT_AUDIO = 2 };

struct MV_EXPORT AVI_READER_ITEM {
  std::unique_ptr<CAVIReader> pReader;
  uint32_t dwVideoID = 0xFFFFFFFFu;  // -1: no video user
  uint32_t dwAudioID = 0xFFFFFFFFu;  // -1: no audio user
  uint32_t dwFourCC = 0;
  STREAM_READER reader{};
  int32_t nReferenceVideoCount = 0;
  int32_t nReferenceAudioCount = 0;
};

// Whether an item holds that reader.
struct MV_EXPORT CFindReader {
  const CAVIReader* reader;
  bool operator()(const AVI_READER_ITEM& item) const { return item.pReader.get() == reader; }
};

// In order of creation. Touch it only through the functions below, which
// take its lock.
MV_EXPORT extern std::list<AVI_READER_ITEM> g_AviReaderList;

// A reader for the stream shared with another user of the other kind, or a
// new one; null when the file cannot be opened.
MV_EXPORT CAVIReader* OpenAviReader(const STREAM_READER& reader, OPEN_TYPE type);
// One user of that kind less; the reader is deleted with its last user.
MV_EXPORT void CloseAviReader(CAVIReader* reader, OPEN_TYPE type);
// The item of the reader, null when it is not in the list. Valid until the
// reader's last user closes it.
MV_EXPORT AVI_READER_ITEM* FindAVIReaderItem(CAVIReader* reader);
// The reader to use from now on for that stream id: the same one, or a
// reader of its own when another user shares the old one.
MV_EXPORT CAVIReader* AviSelectVideoStream(CAVIReader* reader, unsigned id, OPEN_TYPE type);
MV_EXPORT CAVIReader* AviSelectAudioStream(CAVIReader* reader, unsigned id, OPEN_TYPE type);
// The reader to use for decoding to fcc; ok tells whether a decoder was set
// up (never, on this system).
MV_EXPORT CAVIReader* AviSetFourCCHandle(CAVIReader* reader, unsigned long fcc, OPEN_TYPE type, unsigned& ok);

class MV_EXPORT CAviReaderEx {
 public:
  CAviReaderEx() = default;
  virtual ~CAviReaderEx();
  CAviReaderEx(const CAviReaderEx&) = delete;
  CAviReaderEx& operator=(const CAviReaderEx&) = delete;

  int Open(const STREAM_READER& reader, OPEN_TYPE type);
  void Close();

  // Audio: bytes from the current position, which then moves on.
  int aud_SelectStream(unsigned id);
  int aud_ReadData(void* buffer, unsigned long max);
  double aud_Seek(double seconds);
  int aud_IsEnd() const;
  double aud_GetDuration() const;
  int aud_GetID() const;
  const AviWaveFormat* aud_GetWaveFormat();

  // Video: the frame bookkeeping; nothing is decoded on this system.
  int vid_SelectStream(int id, int decode);
  int vid_Seek(unsigned frame, int exact);
  int vid_Forward(unsigned n, int exact);
  int vid_Reverse(unsigned n, int exact);
  int DecodeImage();
  CQDibEx* vid_GetDib() { return &m_qDibEx; }
  BITMAPINFOHEADER* vid_GetBitmapInfoHeader() const { return m_qDibEx.bitmap_info(); }
  unsigned char* vid_GetBits() const { return m_qDibEx.image_data(); }
  int vid_SetFourCCHandle(unsigned long fcc);
  unsigned long vid_GetFourCCHandle() const;
  unsigned vid_GetCurrOffset() const { return m_frame; }
  int vid_GetID() const;

  double vid_GetFrameRate() const;
  unsigned vid_GetTotalFrames() const;
  double vid_GetDuration() const;
  uint64_t GetFileSize() const;

 protected:
  bool VideoReady();

  CAVIReader* m_pAviReader = nullptr;
  int m_nOpenType = OT_VIDEO | OT_AUDIO;
  CQDibEx m_qDibEx;
  unsigned m_frame = 0;
  uint64_t m_audioPos = 0;
};

class MV_EXPORT CAviAudioReader : public CAviReaderEx {
 public:
  int Open(const STREAM_READER& reader, int id);
};

class MV_EXPORT CAviVideoReader : public CAviReaderEx {
 public:
  int Open(const STREAM_READER& reader, int id);
};
