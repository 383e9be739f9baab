#pragma once
// The video decoder object: one video stream of a file through the demuxer
// host and a codec plug-in, one current picture at a time counted by frame
// index, positioned frame-accurately, optionally deinterlaced and with DVD
// sub-pictures blended in.
#include <pthread.h>

#include <memory>

#include "DecoderInterfaces.h"
#include "HostHandles.h"
#include "SubPicture.h"

class AVVideoDecoder : public VideoDecoder {
 public:
  AVVideoDecoder();
  ~AVVideoDecoder() override;
  AVVideoDecoder(const AVVideoDecoder&) = delete;
  AVVideoDecoder& operator=(const AVVideoDecoder&) = delete;

  void Close() override;
  int Open(const wchar_t* path, const DecParam* param, int* unused) override;
  int SetExDecodeParam(uint32_t id, uint32_t value, uint32_t reserved) override;
  StreamInfo* GetStreamInfo() const override { return m_stream; }
  double Seek(double seconds, uint32_t flag) override;
  double GetOffset() const override;
  MEDIA_FRAME* GetFrame() const override { return m_current; }
  int Forward(int count) override;
  xVideoInfo* GetVideoInfo() const override { return m_videoInfo; }
  int Seek(int frame, uint32_t flag) override;
  int GetFrameOffset() const override { return m_position; }

 protected:
  bool IsOpen() const { return m_demux && m_codec && m_block; }

 private:
  // 100 ns time of frame index k.
  int64_t FrameTime(int k) const;
  // Frame index of a time stamp relative to `origin`.
  int FrameIndexOf(int64_t time, int64_t origin) const;
  // The next block (of the video stream, or of any stream when sub-pictures
  // are overlaid) into m_block; false at the end.
  bool ReadBlock();
  // Hands the block to the codec or the sub-picture decoder; returns the
  // video payload bytes it carried.
  int64_t DispatchBlock();
  enum class Feed { kBlock, kDrained, kEnded };
  // The next block, or at the stream's end, once, the codec told to give
  // the pictures it still holds (the last reference picture of MPEG video).
  Feed ReadOrDrain();
  // The codec's next frame; a sub-picture unit finished meanwhile is kept,
  // dated subPicStart.
  MEDIA_FRAME* NextFrame(int64_t subPicStart);
  // Whether picture f may be shown: after a reset, none before the first
  // key picture.
  bool PastKeyWait(const MEDIA_FRAME* f);
  // Whether the kept sub-picture shows at time t.
  bool SubPicVisible(int64_t t) const;
  // The current picture from decoded picture f at time t.
  void Present(MEDIA_FRAME* f, int64_t t);
  void ClearPictures();
  static bool IsPicture(const MEDIA_FRAME* f);

  enum SeekOutcome { kLanded, kOvershot, kEnded };
  static constexpr int kUnknownIndex = -2147483647 - 1;
  // One demuxer seek (by time, or to the first block) and the decoding from
  // there to the wanted frame index; kOvershot when the first key picture
  // found lies beyond it (nothing is changed then but the codec's state).
  SeekOutcome DecodeTo(int64_t time, bool fromStart, int wanted, bool accurate, int before);
  // Frame index of a picture after the one at `previous` (kUnknownIndex for
  // the first after a seek): by its presentation time where it has one.
  int IndexOf(const MEDIA_FRAME* f, int previous, int64_t firstBlockTime) const;

  MediaInfoPtr m_info;
  StreamInfo* m_stream = nullptr;
  xVideoInfo* m_videoInfo = nullptr;
  SubPicStreamInfo* m_subPicStream = nullptr;
  int32_t m_position = -1;
  MEDIA_FRAME* m_current = nullptr;
  MEDIA_FRAME* m_last = nullptr;
  PicturePtr m_work;
  DemuxPtr m_demux;
  CodecPtr m_codec;
  BlockPtr m_block;
  int m_blockSize = 0;
  void* m_subDecoder = nullptr;
  std::unique_ptr<SubPicFrame> m_subPic;
  bool m_keySeen = false;
  // The codec has been told that the stream ended (until the next seek).
  bool m_drained = false;
  int64_t m_startTime = 0;
  // Presentation time of frame 0, the first picture after opening.
  int64_t m_originTime = -1;
  int32_t m_style = 0;
  pthread_mutex_t m_mutex;
};
