#pragma once
// The read-ahead video decoder object: a worker thread decodes up to seven
// pictures ahead of the caller into a ring of eight pictures; the decoding
// itself is the plain object's Forward and Seek, under the decode lock.
#include <atomic>
#include <mutex>

#include "AVVideoDecoder.h"
#include "BaseThread.h"

class AVVideoDecoderThread : public AVVideoDecoder, public BaseThread {
 public:
  static constexpr int kRingSize = 8;
  static constexpr int kMaxQueued = 7;  // the eighth slot is the caller's

  AVVideoDecoderThread() = default;
  ~AVVideoDecoderThread() override;

  void Close() override;
  int Open(const wchar_t* path, const DecParam* param, int* unused) override;
  double Seek(double seconds, uint32_t flag) override;
  double GetOffset() const override;
  MEDIA_FRAME* GetFrame() const override { return m_shown; }
  int Forward(int count) override;
  int Seek(int frame, uint32_t flag) override;
  int GetFrameOffset() const override { return m_shownPosition; }

  int svc() override;

 private:
  int Queued();
  // No picture queued; the caller's stays.
  void EmptyRing();
  // Copies a picture into the next slot, then counts it; returns the slot.
  MEDIA_FRAME* Receive(const MEDIA_FRAME* picture);
  // Takes the next queued picture; false when none is queued.
  bool Take();
  int ForwardOne();

  PicturePtr m_ring[kRingSize];
  std::mutex m_ringLock;    // the count and the read index
  std::mutex m_decodeLock;  // the base object's decoding and the ring reset
  int m_read = -1;
  int m_write = -1;
  int m_count = 0;
  std::atomic<bool> m_end{false};
  // After a seek the base object's current picture is the caller's already:
  // the worker decodes on before it queues.
  bool m_currentShown = false;
  MEDIA_FRAME* m_shown = nullptr;
  int m_shownPosition = -1;
};
