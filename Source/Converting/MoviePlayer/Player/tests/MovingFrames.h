#pragma once
// A video decoder whose frames, like a real decoder's, live only until it
// moves: each move leaves the frame handed out before with a stamp far in
// the future, so a player that keeps using it waits for ever.
#include <vector>

#include "FakeDecoders.h"

namespace playertest {

class MovingFrames : public VideoDecoder {
 public:
  static constexpr int64_t kStale = int64_t(1) << 50;

  MovingFrames(double rate, int count) : m_inner(64, 48, rate, count) {}
  ~MovingFrames() override {
    for (MEDIA_FRAME* f : m_copies) ReleaseYV12Frame(f);
  }
  void Close() override {}
  int Open(const wchar_t*, const DecParam*, int*) override { return 1; }
  int SetExDecodeParam(uint32_t, uint32_t, uint32_t) override { return 0; }
  StreamInfo* GetStreamInfo() const override { return m_inner.GetStreamInfo(); }
  double Seek(double seconds, uint32_t flag) override {
    Moved();
    return m_inner.Seek(seconds, flag);
  }
  double GetOffset() const override { return m_inner.GetOffset(); }
  MEDIA_FRAME* GetFrame() const override {
    if (m_current) return m_current;
    const MEDIA_FRAME* f = m_inner.GetFrame();
    if (!f) return nullptr;
    m_current = CreateYV12Frame(f->video.image.nWidth, f->video.image.nHeight, false, false);
    CopyVideoFrame(m_current, f, true);
    m_copies.push_back(m_current);
    return m_current;
  }
  int Forward(int count) override {
    Moved();
    return m_inner.Forward(count);
  }
  xVideoInfo* GetVideoInfo() const override { return m_inner.GetVideoInfo(); }
  int Seek(int frame, uint32_t flag) override {
    Moved();
    return m_inner.Seek(frame, flag);
  }
  int GetFrameOffset() const override { return m_inner.GetFrameOffset(); }

 private:
  void Moved() {
    if (m_current) m_current->llPTS = m_current->llTimeStamp = kStale;
    m_current = nullptr;
  }
  avtest::FakeVideo m_inner;
  mutable MEDIA_FRAME* m_current = nullptr;
  mutable std::vector<MEDIA_FRAME*> m_copies;
};

// Picture index of a stamp at 25 pictures a second.
inline int IndexAt25(int64_t stamp) { return int((stamp + 200000) / 400000); }

}  // namespace playertest
