#pragma once
// The decoder objects that the decode front hands out: a VideoDecoder that
// yields YV12 pictures counted by frame index, and an AudioDecoder that
// yields PCM frames, both positioned by time. Effect processors, players and
// the conversion engine see only these two interfaces. Frames a decoder
// returns stay its own until the next call on it.
#include <cstdint>
#include <cwchar>

#include "DecoderHub/MediaFrame.h"
#include "Deinterlace.h"
#include "Programs/MediaInfo.h"

// What a caller asks of a decoder; nine 32-bit words. A null DecParam means
// all zero: the first program and its first streams, nothing else.
struct DecParam {
  uint32_t dwFourCC;        // a tag callers may set ("MPG "); not read here
  int32_t nProgramID;       // the program whose dwProgramID equals it, else the first
  int32_t nStreamID;        // the video (or audio) stream with this dwStreamID, else the first
  int32_t nSubPicStreamID;  // the sub-picture stream overlaid; no match, no overlay
  int32_t bLossLessCopy;    // non-zero: pass compressed blocks through
  int32_t nDeinterlace;     // DEINTERLACE_STYLE applied from the first picture on
  int32_t nReserved1;
  int32_t nReserved2;
  int32_t bThreaded;        // non-zero: decode ahead on a worker thread
};
static_assert(sizeof(DecParam) == 36, "DecParam is nine 32-bit words");

// Decoding parameter ids of VideoDecoder::SetExDecodeParam.
constexpr uint32_t DECODE_PARAM_DEINTERLACE = 1000;

class VideoDecoder {
 public:
  virtual ~VideoDecoder() = default;
  // Releases what the decoder holds; it can be opened again.
  virtual void Close() = 0;
  // 1 on success, 0 on failure (the object is left closed). The third
  // argument is never read.
  virtual int Open(const wchar_t* path, const DecParam* param, int* unused) = 0;
  virtual int SetExDecodeParam(uint32_t id, uint32_t value, uint32_t reserved) = 0;
  virtual StreamInfo* GetStreamInfo() const = 0;
  // The position reached in seconds, -1 when not open; flag as for the seek
  // by frame.
  virtual double Seek(double seconds, uint32_t flag) = 0;
  virtual double GetOffset() const = 0;
  // The current picture, null at the end.
  virtual MEDIA_FRAME* GetFrame() const = 0;
  // Frames advanced; 0 at the end or on failure.
  virtual int Forward(int count) = 0;
  virtual xVideoInfo* GetVideoInfo() const = 0;
  // The frame index reached. Flag 0 stops on the first decodable picture
  // after the demuxer's seek point; non-zero decodes on to the target, resting
  // on target - 1 so that the next Forward(1) delivers the target.
  virtual int Seek(int frame, uint32_t flag) = 0;
  // -1 before the first frame.
  virtual int GetFrameOffset() const = 0;
};

class AudioDecoder {
 public:
  virtual ~AudioDecoder() = default;
  virtual void Close() = 0;
  virtual int Open(const wchar_t* path, const DecParam* param, int* unused) = 0;
  // The position reached in seconds; -1 when not open or nothing is left to
  // decode there.
  virtual double Seek(double seconds) = 0;
  // The next PCM frame, null at the end.
  virtual MEDIA_FRAME* GetNextFrame() = 0;
  virtual double GetOffset() const = 0;
  virtual StreamInfo* GetStreamInfo() const = 0;
  // Null when not open.
  virtual xAudioInfo* GetAudioInfo() const = 0;
};
