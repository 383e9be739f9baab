#pragma once
// The lossless copy source: a video decoder object that decodes nothing and
// hands out the demuxed blocks of every stream of the program, one at a
// time, as packet frames for copying without re-encoding.
#include <vector>

#include "DecoderInterfaces.h"
#include "HostHandles.h"

class LossLessCopy : public VideoDecoder {
 public:
  LossLessCopy();
  ~LossLessCopy() override;
  LossLessCopy(const LossLessCopy&) = delete;
  LossLessCopy& operator=(const LossLessCopy&) = delete;

  void Close() override;
  int Open(const wchar_t* path, const DecParam* param, int* unused) override;
  int SetExDecodeParam(uint32_t, uint32_t, uint32_t) override { return 1; }
  StreamInfo* GetStreamInfo() const override { return m_stream; }
  double Seek(double seconds, uint32_t flag) override;
  double GetOffset() const override;
  MEDIA_FRAME* GetFrame() const override { return const_cast<MEDIA_FRAME*>(&m_frame); }
  int Forward(int count) override;
  xVideoInfo* GetVideoInfo() const override { return m_videoInfo; }
  int Seek(int frame, uint32_t flag) override;
  int GetFrameOffset() const override { return m_position; }

 private:
  // One demuxer and its block. A demuxer that serves blocks of any stream
  // needs one source; the others get one source per stream, merged by time.
  struct Source {
    DemuxPtr demux;
    BlockPtr block;
    uint32_t streamID = kAnyStream;
    int32_t type = MEDIA_BLOCK_VIDEO;
    int blockSize = 0;
    bool pending = false;  // the block holds one not handed out yet
    int64_t time = -1;     // of the pending block, else of the last one
  };

  bool IsOpen() const { return !m_sources.empty(); }
  bool AddSource(const wchar_t* path, uint32_t fourcc, uint32_t programID, uint32_t streamID, int32_t type);
  bool Read(Source& s);
  // Hands out the pending block that comes first; false when none is left.
  bool Deliver();

  MediaInfoPtr m_info;
  StreamInfo* m_stream = nullptr;
  xVideoInfo* m_videoInfo = nullptr;
  std::vector<Source> m_sources;
  Source* m_delivered = nullptr;  // whose block the frame points into
  MEDIA_FRAME m_frame;
  int m_position = -1;
};
