// The frame index: the whole file is walked once in 16 KiB buffers, each
// ADTS frame found by its header and confirmed by the sync of the next one.
#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "AACDemuxer.h"
#include "AacHeaders.h"
#include "LogClient.h"

bool AACDemuxer::AddFrame(int64_t position, int64_t headerSize, int64_t frameSize) {
  try {
    m_frames.push_back({position, headerSize, frameSize});
    return true;
  } catch (const std::bad_alloc&) {
    // A huge file of tiny frames: the frames indexed so far are kept.
    LogEx(L"AACDemuxer: no memory for the index beyond %zu frames.", m_frames.size());
    return false;
  }
}

void AACDemuxer::BuildFrameIndex() {
  // The walk looks ahead and comes back: no read-ahead meanwhile.
  const ReadAheadPause pause(m_reader);
  m_frames.clear();
  std::vector<uint8_t> buffer(kScanSize);
  uint8_t* buf = buffer.data();
  std::unique_ptr<adif_header> adif(new (std::nothrow) adif_header);
  int64_t base = 0;  // file position of buf[0]
  int length = m_reader.ReadUpToAt(0, buf, kScanSize);
  int a = 0;
  while (length > 0) {
    bool restarted = false;
    bool ended = false;
    while (a <= length - 9) {
      const uint8_t* p = buf + a;
      if ((m_kind == kUnknown || m_kind == kAdts) && IsAdtsSync(p)) {
        BitReader bits(p, size_t(length - a));
        adts_header h;
        // A frame shorter than its header is no frame: its payload would
        // be negative, and the walk would not advance.
        if (adts_frame(&h, bits) == 0 && h.layer == 0 &&
            h.aac_frame_length >= uint32_t(h.HeaderSize())) {
          const int frameLength = int(h.aac_frame_length);
          if (a + frameLength + 2 <= length) {
            if (IsAdtsSync(p + frameLength)) {
              if (!AddFrame(base + a, h.HeaderSize(), frameLength)) return;
              m_kind = kAdts;
              a += frameLength;
              continue;
            }
          } else {
            // The next sync lies beyond the buffer.
            uint8_t sync[2];
            const int got = m_reader.ReadUpToAt(base + a + frameLength, sync, 2);
            if (got < 2) {  // the file ends with this frame
              if (!AddFrame(base + a, h.HeaderSize(), frameLength)) return;
              m_kind = kAdts;
              ended = true;
              break;
            }
            if (IsAdtsSync(sync)) {
              if (!AddFrame(base + a, h.HeaderSize(), frameLength)) return;
              m_kind = kAdts;
              base += a + frameLength;
              buf[0] = sync[0];
              buf[1] = sync[1];
              length = 2 + m_reader.Read(buf + 2, kScanSize - 2);
              a = 0;
              restarted = true;
              break;
            }
          }
        }
      } else if ((m_kind == kUnknown || m_kind == kAdif) && std::memcmp(p, "ADIF", 4) == 0 &&
                 adif) {
        BitReader bits(p, size_t(length - a));
        if (get_adif_header(adif.get(), bits) == 0 && adif->pce[0].sf_index <= 11) {
          if (!m_frames.empty()) m_frames.back().frameSize = base + a - m_frames.back().position;
          if (!AddFrame(base + a, 0, 0)) return;
          m_kind = kAdif;
        }
      }
      ++a;
    }
    if (restarted) continue;
    if (ended) break;
    // Keep the last bytes, which could not start a header here, for the
    // next buffer; the scan goes on where it stopped.
    const int kept = std::min(length, 8);
    std::memmove(buf, buf + length - kept, size_t(kept));
    const int got = m_reader.ReadUpToAt(base + length, buf + kept, kScanSize - kept);
    if (got <= 0) break;
    a = std::max(0, a - (length - kept));
    base += length - kept;
    length = kept + got;
  }
  // The last ADIF entry runs to the end of the file.
  if (m_kind == kAdif && !m_frames.empty() && m_frames.back().frameSize == 0) {
    const int64_t end = m_reader.Length();
    if (end > m_frames.back().position) m_frames.back().frameSize = end - m_frames.back().position;
  }
}
