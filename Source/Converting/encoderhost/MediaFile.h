#pragma once
// One output file behind an EWCreateMediaFile handle: fits every picture into
// the target size, makes the frames follow the target frame rate, converts
// the sound to the target channels and rate and closes gaps and overlaps in
// its time line, then hands each frame to the PluginMgr.
#include <cstdint>
#include <memory>
#include <vector>

#include "AudioConverter.h"
#include "EncodeParam.h"
#include "ImageResize.h"
#include "PluginMgr.h"
#include "Programs/MediaInfo.h"

class MediaFile {
 public:
  MediaFile() = default;
  virtual ~MediaFile();
  MediaFile(const MediaFile&) = delete;
  MediaFile& operator=(const MediaFile&) = delete;

  int Create(const wchar_t* path, const EncodeParam* param, const xVideoInfo* video, const xAudioInfo* audio);
  int WriteVideoFrame(const MEDIA_FRAME* frame);
  int WriteAudioData(const MEDIA_FRAME* frame);
  // 1 when the file was finished, 0 when it was not. Repeatable.
  int Close(ENC_PROGRESS_CALLBACK callback, void* user);

  const EncodeParam& Param() const { return m_EncParam; }
  int FramesReceived() const { return m_nFramesReceived; }
  int FramesWritten() const { return m_nFramesWritten; }
  int64_t AudioBytesWritten() const { return m_llAudioBytes; }

 private:
  const MEDIA_FRAME* GetResizeFrame(const MEDIA_FRAME* frame);
  // An interlaced picture whose height changes, with its second field
  // made from its first: scaling would mix the two fields' instants.
  const MEDIA_FRAME* Deinterlaced(const MEDIA_FRAME* frame);
  const MEDIA_FRAME* GetResampleFrame(const MEDIA_FRAME* frame);
  int _WriteVideoFrame(const MEDIA_FRAME* frame);
  int _WriteAudioData(const MEDIA_FRAME* frame);
  // Fitting of a W x H source into the target; false when frames pass as
  // they are.
  bool SetupFit(int width, int height);
  int WriteGap(const MEDIA_FRAME* frame, int64_t bytes, double bytesPerSecond);
  void MakeConverter(int channels, int rate);

  PluginMgr m_PluginMgr;
  std::unique_ptr<CAudioConverter> m_pConverter;
  std::vector<int16_t> m_convBuffer;
  MEDIA_FRAME m_ResizeFrame{};
  MEDIA_FRAME m_FieldsFrame{};
  std::vector<uint8_t> m_fields;  // packed Y, U, V of m_FieldsFrame
  MEDIA_FRAME m_ResampleFrame{};
  std::vector<uint8_t> m_picture;  // 40-byte header, then Y, V, U
  EncodeParam m_EncParam{};
  xVideoInfo m_SourceVideo{};
  IMG_PARAM m_srcY{}, m_dstY{};
  int m_fitWidth = 0;  // the source size the descriptors are for
  int m_fitHeight = 0;
  int32_t m_nFramesReceived = 0;
  int32_t m_nFramesWritten = 0;
  int64_t m_llLastVideoTime = -1;
  int64_t m_llLastAudioTime = -1;
  int64_t m_llAudioBytes = 0;
  std::vector<uint8_t> m_filler;
  uint8_t m_lastSample[64] = {0};
  int32_t m_nSampleFrameBytes = 4;
  bool m_bOpen = false;
};
