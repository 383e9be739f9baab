#pragma once
// One MPEG-1/2 video decoder: the byte and time-stamp bookkeeping around
// libmpeg2, the output picture record, and the repeated picture of 3:2
// pulled-down film.
#include <cstdint>
#include <vector>

#include "DecoderHub/MediaFrame.h"
#include "Mpeg2Api.h"
#include "TimeCodeBufferStream.h"

struct StreamInfo;
struct MEDIA_BLOCK;

class MpegDecoder {
 public:
  MpegDecoder();
  virtual ~MpegDecoder();
  MpegDecoder(const MpegDecoder&) = delete;
  MpegDecoder& operator=(const MpegDecoder&) = delete;

  bool Init(const StreamInfo* stream);
  // 1 for a block without payload; 0 otherwise. A null block marks the end
  // of the stream: the pictures libmpeg2 still holds are then delivered.
  int PutData(const MEDIA_BLOCK* block);
  // The next picture, valid until the next call; null when more input is
  // needed.
  virtual MEDIA_FRAME* GetNextFrame();
  void Reset();
  void Close();

  int64_t FrameDuration() const { return m_frameDuration; }

 private:
  MEDIA_FRAME* Deliver(const mpeg2_info_t* info);
  void NotePicture(const mpeg2_info_t* info);
  bool FeedParser();

  mpeg2dec_t* m_decoder = nullptr;
  TimeCodeBufferStream m_input{1024};
  std::vector<uint8_t> m_parseBuffer;
  int64_t m_pendingBytes = 0;  // handed to libmpeg2, not yet given to a picture
  MEDIA_FRAME m_frame{};
  int64_t m_lastTime = -1;
  int64_t m_frameDuration = 0;
  bool m_repeat = false;
  // The latest picture coding extension's bits.
  bool m_repeatFirstField = false;
  bool m_topFieldFirst = false;
  bool m_endQueued = false;  // a sequence end code waits behind the data
};
