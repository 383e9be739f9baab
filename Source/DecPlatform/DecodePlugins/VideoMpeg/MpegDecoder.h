#pragma once
// One MPEG-1/2 video decoder: the byte and time-stamp bookkeeping around
// libmpeg2, the output picture record, and the repeated picture of 3:2
// pulled-down film.
#include <cstdint>
#include <deque>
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
  // The next picture in display order, valid until the next call; null when
  // more input is needed.
  virtual MEDIA_FRAME* GetNextFrame();
  void Reset();
  void Close();

  int64_t FrameDuration() const { return m_frameDuration; }

 private:
  // A picture whose header libmpeg2 parsed in the current sequence and that
  // it has not displayed yet.
  struct Pending {
    const mpeg2_picture_t* picture;
    int64_t time;   // its own time stamp, -1 none
    bool decoded;   // its slices were decoded into a buffer libmpeg2 owns now
  };

  bool FeedParser();
  void StartPicture(const mpeg2_info_t* info);
  void SkipUnsafeField(const mpeg2_info_t* info);
  void FinishSizeChange();
  void NoteFieldFlags(const mpeg2_info_t* info);
  void FinishPicture(const mpeg2_info_t* info);
  MEDIA_FRAME* Display(const mpeg2_info_t* info);
  void ForgetPictures();

  mpeg2dec_t* m_decoder = nullptr;
  TimeCodeBufferStream m_input{1024};
  std::deque<bool> m_disposable;  // per put still in the ring: MEDIA_BLOCK_DISPOSABLE
  std::vector<uint8_t> m_parseBuffer;
  bool m_parsingDisposable = false;  // the put libmpeg2 is parsing carried the flag
  std::vector<Pending> m_pending;
  // Since Init, Reset or a new sequence: an I picture was parsed, and the B
  // pictures after it still lean on a picture before it.
  bool m_intraSeen = false;
  bool m_leadingB = false;
  MEDIA_FRAME m_frame{};
  int64_t m_lastTime = -1;
  int64_t m_frameDuration = 0;
  bool m_repeat = false;
  // The latest picture coding extension's bits.
  bool m_repeatFirstField = false;
  bool m_topFieldFirst = false;
  bool m_endQueued = false;  // a sequence end code waits behind the data
  // libmpeg2 met a sequence of another size and has not yet let go of the
  // old size's buffers (it does so on the next parse).
  bool m_sizeChangePending = false;
  bool m_fieldLogged = false;
};
