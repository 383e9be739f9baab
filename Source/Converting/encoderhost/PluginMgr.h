#pragma once
// The encoder plug-in registry (process-wide) and, per output file, the
// binding of one muxer to at most one video and one audio encoder.
#include <pthread.h>

#include <cstdint>
#include <vector>

#include "EncoderPlugin.h"

// An int32 whose changes take its own mutex.
class SafeInt {
 public:
  SafeInt();
  ~SafeInt();
  SafeInt(const SafeInt&) = delete;
  SafeInt& operator=(const SafeInt&) = delete;
  int Increment();  // the new value
  int Decrement();

 private:
  pthread_mutex_t m_mutex;
  int32_t m_nValue = 0;
};

class PluginMgr {
 public:
  PluginMgr();
  virtual ~PluginMgr();
  PluginMgr(const PluginMgr&) = delete;
  PluginMgr& operator=(const PluginMgr&) = delete;

  // 1 ready, 0 after releasing what was made. May revise *param.
  int Create(const wchar_t* path, EncodeParam* param);
  int WriteVideoFrame(const MEDIA_FRAME* frame);
  int WriteAudioData(const MEDIA_FRAME* frame);
  // Drains both encoders into the muxer and finishes the file: 1 when the
  // file is complete, 0 when it is not (or nothing was open).
  int Close(ENC_PROGRESS_CALLBACK callback, void* user);
  bool KeepsTiming() const { return m_bKeepTiming != 0; }

  static int InitPlugins();
  static void UninitPlugins();
  static const FILEFORMAT_INFO* GetFileFormatInfos() { return m_pFileFormatInfo; }

  static const FILEFORMAT_ITEM* FindFileFormat(const std::vector<FILEFORMAT_ITEM>& list, uint32_t fourcc);
  static const ENCODER_ITEM* FindEncoderInfo(const std::vector<ENCODER_ITEM>& list, uint32_t fourcc);
  static int IsInlineEnc(const ENCODER_MODE* modes, uint32_t fourcc);

  static std::vector<void*> m_arModule;
  static std::vector<ENCODER_ITEM> m_arEncoder;
  static std::vector<FILEFORMAT_ITEM> m_arFileFormat;
  static ENCODER_ITEM* m_pEncInfo;
  static FILEFORMAT_INFO* m_pFileFormatInfo;
  static SafeInt m_InitRefCounter;

 private:
  void DestroyEncoders();
  void Drain(bool video);

  void* m_hMuxer = nullptr;
  uint32_t m_reserved[2] = {0, 0};
  void* m_hVideoEncoder = nullptr;
  void* m_hAudioEncoder = nullptr;
  const FILEFORMAT_ITEM* m_pFileFormat = nullptr;
  const ENCODER_ITEM* m_pVideoEncoder = nullptr;
  const ENCODER_ITEM* m_pAudioEncoder = nullptr;
  int32_t m_bAudioInline = 0;
  int32_t m_bVideoInline = 0;
  int32_t m_bKeepTiming = 0;
  pthread_mutex_t m_mutex;
};
