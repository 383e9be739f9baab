#pragma once
// The audio decoder object: one audio stream of a file through the demuxer
// host and a codec plug-in, handed out as PCM frames with a running position.
#include <pthread.h>

#include "DecoderInterfaces.h"
#include "HostHandles.h"

class AVAudioDecoder : public AudioDecoder {
 public:
  AVAudioDecoder();
  ~AVAudioDecoder() override;
  AVAudioDecoder(const AVAudioDecoder&) = delete;
  AVAudioDecoder& operator=(const AVAudioDecoder&) = delete;

  void Close() override;
  int Open(const wchar_t* path, const DecParam* param, int* unused) override;
  double Seek(double seconds) override;
  MEDIA_FRAME* GetNextFrame() override;
  double GetOffset() const override { return m_position; }
  // The stream's record with its audio part telling what the frames hold
  // (16-bit PCM, the decoded channels and rate), as GetAudioInfo does.
  StreamInfo* GetStreamInfo() const override { return m_audioInfo ? &m_deliveredStream : m_stream; }
  // What the frames hold, with the stream's duration and flags.
  xAudioInfo* GetAudioInfo() const override { return m_audioInfo; }

  // Decodes and drops whole frames until at least `seconds` are dropped or
  // the stream ends; returns the seconds dropped.
  double PeckSamples(double seconds);

 private:
  bool IsOpen() const { return m_demux && m_codec && m_block; }
  // The next block of the stream into m_block; false at the end.
  bool ReadBlock();
  // Decodes up to the first frame to learn what the frames hold, then forgets
  // it; the reader is left where the frame was made.
  void LearnDeliveredFormat();

  MediaInfoPtr m_info;
  StreamInfo* m_stream = nullptr;
  xAudioInfo* m_audioInfo = nullptr;  // &m_delivered once open
  xAudioInfo m_delivered{};
  mutable StreamInfo m_deliveredStream{};
  DemuxPtr m_demux;
  CodecPtr m_codec;
  BlockPtr m_block;
  int m_blockSize = 0;
  double m_position = 0;
  int64_t m_startTime = 0;
  pthread_mutex_t m_mutex;
};
