#include "AVVideoDecoderThread.h"

#include <unistd.h>

#include <cmath>

#include "LogClient.h"

AVVideoDecoderThread::~AVVideoDecoderThread() { Close(); }

void AVVideoDecoderThread::Close() {
  Stop();
  for (PicturePtr& p : m_ring) p.reset();
  m_shown = nullptr;
  m_shownPosition = -1;
  m_read = m_write = -1;
  m_count = 0;
  m_end = false;
  m_currentShown = false;
  // With the worker gone the base object is released too, demuxer thread
  // and all.
  AVVideoDecoder::Close();
}

int AVVideoDecoderThread::Open(const wchar_t* path, const DecParam* param, int* unused) {
  if (!path) return 0;
  Close();
  if (!AVVideoDecoder::Open(path, param, unused)) return 0;
  const xVideoInfo* info = GetVideoInfo();
  for (PicturePtr& p : m_ring) {
    p.reset(CreateYV12Frame(info->nWidth, info->nHeight, false, true));
    if (!p) {
      Close();
      return 0;
    }
  }
  if (!Start() || Forward(1) != 1) {
    Close();
    return 0;
  }
  return 1;
}

int AVVideoDecoderThread::Queued() {
  std::lock_guard<std::mutex> lock(m_ringLock);
  return m_count;
}

void AVVideoDecoderThread::EmptyRing() {
  // Writing goes on behind the caller's slot, which stays untouched.
  std::lock_guard<std::mutex> lock(m_ringLock);
  m_write = m_read;
  m_count = 0;
}

MEDIA_FRAME* AVVideoDecoderThread::Receive(const MEDIA_FRAME* picture) {
  m_write = (m_write + 1) % kRingSize;
  MEDIA_FRAME* slot = m_ring[m_write].get();
  CopyVideoFrame(slot, picture, true);
  std::lock_guard<std::mutex> lock(m_ringLock);
  ++m_count;
  return slot;
}

int AVVideoDecoderThread::svc() {
  Log(L"AVVideoDecoder::svc()...");
  m_end = false;
  for (;;) {
    // The stop event first: a paused worker must still end.
    if (!m_hStopEvent || m_hStopEvent->Wait(0) == 0) return 0;
    if (State() == kPaused) {
      usleep(10000);
      continue;
    }
    if (m_end || Queued() >= kMaxQueued) {
      usleep(1000);
      continue;
    }
    std::lock_guard<std::mutex> lock(m_decodeLock);
    // A seek may have paused the worker while it waited for the lock.
    if (State() == kPaused) continue;
    if (!m_currentShown)
      if (const MEDIA_FRAME* current = AVVideoDecoder::GetFrame()) Receive(current);
    m_currentShown = false;
    if (AVVideoDecoder::Forward(1) == 0) m_end = true;
  }
}

bool AVVideoDecoderThread::Take() {
  std::lock_guard<std::mutex> lock(m_ringLock);
  if (m_count <= 0) return false;
  m_read = (m_read + 1) % kRingSize;
  m_shown = m_ring[m_read].get();
  --m_count;
  ++m_shownPosition;
  return true;
}

int AVVideoDecoderThread::ForwardOne() {
  if (!IsOpen()) return 0;
  for (;;) {
    if (Take()) return 1;
    // The worker queues the last picture before it sets the end flag: look
    // at the ring once more after seeing the flag.
    if (m_end || !IsActive()) return Take() ? 1 : 0;
    usleep(1000);
  }
}

int AVVideoDecoderThread::Forward(int count) {
  if (State() == kPaused) {
    std::lock_guard<std::mutex> lock(m_decodeLock);
    EmptyRing();
    Resume();
  }
  int got = 0;
  for (int i = 0; i < count; ++i) got += ForwardOne();
  return got;
}

int AVVideoDecoderThread::Seek(int frame, uint32_t flag) {
  if (!IsOpen()) return 0;
  std::lock_guard<std::mutex> lock(m_decodeLock);
  if (State() != kPaused) {
    Pause();
    usleep(1000);
  }
  m_end = false;
  AVVideoDecoder::Seek(frame, flag);
  if (const MEDIA_FRAME* current = AVVideoDecoder::GetFrame()) {
    // The picture the seek rests on is shown now and not queued again.
    EmptyRing();
    m_shown = Receive(current);
    std::lock_guard<std::mutex> ring(m_ringLock);
    m_read = m_write;
    m_count = 0;
    m_currentShown = true;
  }
  m_shownPosition = AVVideoDecoder::GetFrameOffset();
  return m_shownPosition;
}

double AVVideoDecoderThread::Seek(double seconds, uint32_t flag) {
  if (!IsOpen()) return -1;
  const double fps = GetVideoInfo()->dFrameRate;
  const int k = Seek(int(std::trunc(seconds * fps + 0.5)), flag);
  return k / fps;
}

double AVVideoDecoderThread::GetOffset() const {
  const xVideoInfo* info = GetVideoInfo();
  return info && info->dFrameRate > 0 ? m_shownPosition / info->dFrameRate : 0;
}
