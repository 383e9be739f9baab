/*
 * Decodes one source's audio interval and delivers it as 16-bit PCM in the slideshow's rate and
 * channel count. When the clip's interval is longer or shorter than the source interval, the audio
 * is stretched to fit. The constructors call Init, which settles the intervals and the sample
 * totals from the stream description. Start runs lazily on the first read or seek: it opens or
 * takes the decoder, builds a CAudioConverter when the rate or channels differ, and seeks to the
 * source begin. GetNextSamples pulls decoded bytes through the ring and the converter, applies
 * volume and pads with silence. Seek and End reposition and release; every decoded frame updates
 * the process-wide audio-video mark.
 */
#include "AudioClip.h"

#include <climits>
#include <cstring>
#include <new>
#include <numeric>

#include "DecodeFront/DecodeFront.h"
#include "LogClient.h"
#include "TimeBase.h"

namespace {
// Smallest size, in samples, of the work buffer; when a read needs more, the buffer grows to twice
// the need.
constexpr int kWorkSamples = 131072;
// Fixed-point scale for the ratio of source duration to output duration in the stretch
// computation.
constexpr int64_t kStretchScale = 4096;
}  // namespace

AudioClip::AudioClip(const wchar_t* path, const AudioProcessParam* param, const AudioSlideParam* slide)
    : m_path(path), m_param(*param), m_slide(*slide) {
  Init(nullptr);
}

AudioClip::AudioClip(AudioDecoder* decoder, const AudioProcessParam* param, const AudioSlideParam* slide)
    : m_decoder(decoder), m_given(true), m_param(*param), m_slide(*slide) {
  AvMarkClear();
  // A caller's decoder is described by its own stream info. m_given keeps End from releasing it.
  Init(decoder ? decoder->GetStreamInfo() : nullptr);
}

AudioClip::~AudioClip() { End(); }

// On a failed lookup or a source under 1 ms, the totals stay 0. A clip built from a path then
// never creates a decoder, and Start fails.
void AudioClip::Init(const StreamInfo* given) {
  StreamInfo s{};
  if (given) {
    s = *given;
  } else if (!FindSourceStream(m_path.c_str(), m_param.dwDecoderFourCC, &m_param.decParam, AV_STREAM_TYPE_AUDIO,
                               &s)) {
    LogEx(L"AC::GetAudioInfo faild with decType[%d].", int(m_param.dwDecoderFourCC));
    return;
  }
  m_srcInfo = s.audioInfo;
  if (m_srcInfo.dDuration < 0.001) return;
  const ClipInterval c = CheckInterval(m_param.dStart, m_param.dEnd, m_param.dSourceBegin, m_param.dSourceEnd,
                                       m_srcInfo.dDuration, m_srcInfo.dwFlags);
  m_outDuration = c.outDuration;
  m_srcDuration = c.srcDuration;
  LogEx(L"AC::OutLen[%0.1f], SrcLen[%0.1f].\r\n", m_outDuration, m_srcDuration);
  // Totals count interleaved samples: 2.5 s at 44100 Hz in 2 channels gives 110250 × 2 = 220500.
  m_srcTotal = std::max<int64_t>(0, RoundToInt64(m_srcInfo.nSampleRate * m_srcDuration)) * m_srcInfo.nChannels;
  m_outTotal = std::max<int64_t>(0, RoundToInt64(m_slide.nSampleRate * m_outDuration)) * m_slide.nChannels;
  FlushAudioInfo();
}

void AudioClip::FlushAudioInfo() {
  m_outInfo.nSampleRate = m_slide.nSampleRate;
  m_outInfo.nChannels = m_slide.nChannels;
  m_outInfo.nBitsPerSample = m_slide.nBitsPerSample;
  m_outInfo.nBytesPerSecond = m_slide.nSampleRate * m_slide.nChannels * m_slide.nBitsPerSample / 8;
  m_outInfo.dwFlags = m_srcInfo.dwFlags;
  m_outInfo.dDuration = m_srcDuration;
}

int AudioClip::Start() {
  m_started = true;
  if (!m_decoder && !m_given) {
    // The decoder is created only when the source interval holds samples.
    if (m_srcTotal != 0) m_decoder = ADInit(m_path.c_str(), &m_param.decParam, nullptr, m_param.dwDecoderFourCC);
    if (!m_decoder) {
      LogEx(L"AC::Failed to Create audio decoder[%ls]", m_path.c_str());
      return 0;
    }
  }
  if (!m_decoder) return 0;
  // What the decoder delivers, which can differ from the file's figures.
  xAudioInfo in = m_srcInfo;
  if (const xAudioInfo* a = m_decoder->GetAudioInfo())
    in = *a;
  else if (const StreamInfo* s = m_decoder->GetStreamInfo())
    in = s->audioInfo;
  m_srcRate = in.nSampleRate;
  m_srcChannels = in.nChannels;
  const int outRate = m_slide.nSampleRate, outChannels = m_slide.nChannels;
  if (m_srcRate <= 0 || m_srcChannels <= 0 || outRate <= 0 || outChannels <= 0) return 0;
  int64_t inRate = m_srcRate, toRate = outRate;
  // Example: a 10 s source on a 5 s clip, 44100 Hz in and 48000 Hz out. The scaled ratio is 8192,
  // giving inRate 361267200 and toRate 196608000. Their gcd is 2457600, leaving 147 to 80, that is
  // 1.8375 source frames per output frame.
  if (std::fabs(m_outDuration - m_srcDuration) >= 1e-6 && m_outDuration > 0) {
    // Resampling stretches the source interval over the output interval.
    inRate = int64_t(m_srcRate) * RoundToInt64(m_srcDuration * double(kStretchScale) / m_outDuration);
    toRate = int64_t(outRate) * kStretchScale;
    const int64_t g = std::gcd(inRate, toRate);
    if (g > 1) {
      inRate /= g;
      toRate /= g;
    }
    // Halving both rates keeps them within int for CAudioConverter while roughly preserving their
    // ratio.
    while (inRate > INT_MAX || toRate > INT_MAX) {
      inRate = (inRate + 1) / 2;
      toRate = (toRate + 1) / 2;
    }
    if (inRate < 1) inRate = 1;
  }
  m_converter.reset();
  // With equal rates and channels there is no converter, and source bytes are copied straight to
  // the output.
  if (inRate != toRate || m_srcChannels != outChannels)
    m_converter.reset(new (std::nothrow) CAudioConverter(m_srcChannels, outChannels, int(inRate), int(toRate), 0));
  m_rateRatio = double(inRate) / double(toRate);
  // Seeking is skipped when the source begin is 0, because Start has just opened the decoder.
  if (std::fabs(m_param.dSourceBegin) >= 1e-6) m_decoder->Seek(m_param.dSourceBegin);
  m_consumed = m_produced = 0;
  m_decoding = true;
  AvMarkClear();
  return 1;
}

// Stops early when the decoder yields nothing or the ring refuses a whole frame. Each frame stored
// sets the mark to its timestamp and the time its first byte represents, counted from the bytes
// decoded so far at 2 bytes per sample.
int AudioClip::ReadSource(uint8_t* out, int bytes) {
  while (m_ring.GetValidSize() < bytes) {
    MEDIA_FRAME* f = m_decoder->GetNextFrame();
    if (!f || !f->audio.pData || f->audio.nDataSize <= 0) break;
    if (m_ring.PutData(f->audio.pData, f->audio.nDataSize) != f->audio.nDataSize) break;
    const int64_t bytesPerSecond = int64_t(m_srcRate) * m_srcChannels * 2;
    AvMarkSet(f->llTimeStamp, RescaleTime(m_bytesDecoded, kUnitsPerSecond, bytesPerSecond));
    m_bytesDecoded += f->audio.nDataSize;
  }
  return m_ring.GetData(out, bytes, 0);
}

int AudioClip::GetNextSamples(uint8_t* buffer, int bytes) {
  const int b = 2;  // 16-bit samples
  if (bytes < 1 || !buffer) return 0;
  if (!m_started && !Start()) return 0;
  if (!m_decoder || m_srcChannels <= 0) return 0;
  const int outChannels = m_slide.nChannels;
  int64_t n = std::min<int64_t>(bytes / b, m_outTotal - m_produced);
  if (n <= 0) return 0;
  auto* out = reinterpret_cast<int16_t*>(buffer);
  // Whole source sample frames, so that the channels never rotate.
  const int64_t q = (m_produced + n) / outChannels;
  int64_t s = RoundToInt64(double(q) * m_rateRatio) * m_srcChannels - m_consumed;
  if (s < 0) s = 0;
  // The cap keeps s × 2 bytes within int for the reads below.
  if (s > INT_MAX / 4) s = INT_MAX / 4;
  if (m_decoding) {
    int got = 0;
    if (m_converter) {
      if (s > int64_t(m_work.size())) {
        const size_t want = size_t(std::max<int64_t>(2 * s, kWorkSamples));
        try {
          m_work.resize(want);
        } catch (const std::bad_alloc&) {
          LogEx(L"AC::ResetBuf[%d] with ERROR : Out of memory!", int(2 * s));
          return 0;
        }
      }
      const int read = s > 0 ? ReadSource(reinterpret_cast<uint8_t*>(m_work.data()), int(s) * b) / b : 0;
      // A short read means the source has run dry. From then on only silence is produced, but the
      // counters keep advancing.
      if (read < s) m_decoding = false;
      if (read > 0) m_converter->Put(m_work.data(), read);
      m_consumed += read;
      got = m_converter->Get(out, int(n));
    } else {
      const int64_t want = std::min(s, n);
      got = want > 0 ? ReadSource(buffer, int(want) * b) / b : 0;
      if (got < s) m_decoding = false;
      m_consumed += got;
    }
    // Volume is applied only to the samples actually delivered; the padding after them stays zero.
    if (m_param.nVolume != 100) ChangeVolume16(out, got, m_param.nVolume);
    if (got < n) memset(out + got, 0, size_t(n - got) * b);
  } else {
    // Even while only silence is produced, the source count advances so that consumed and produced
    // stay proportional.
    m_consumed += s;
    memset(out, 0, size_t(n) * b);
  }
  m_produced += n;
  return int(n) * b;
}

// Clips whose source has flags set cannot seek and return 0. The output time maps linearly onto
// the source interval.
double AudioClip::Seek(double t) {
  m_bytesDecoded = 0;
  if (!m_started && !Start()) return 0;
  if (!m_decoder || m_outInfo.dwFlags != 0 || m_outDuration <= 0) return 0;
  if (t < m_outDuration - 1e-6) {
    const double sourceTime = t * m_srcDuration / m_outDuration;
    const double r = m_decoder->Seek(sourceTime + m_param.dSourceBegin);
    // A negative result from the decoder's seek counts as a failure: 0 is returned and the
    // counters stay as they were.
    if (r <= -0.0001) return 0;
    m_ring.Reset();
    if (m_converter) m_converter->Reset();
    m_decoding = true;
    m_produced = RoundToInt64(m_slide.nSampleRate * t) * m_slide.nChannels;
    m_consumed = RoundToInt64(sourceTime * m_srcRate) * m_srcChannels;
    return t;
  }
  // At or past the clip's end, both counters go to their totals, so the next read returns 0 bytes.
  m_produced = m_outTotal;
  m_consumed = m_srcTotal;
  return m_outDuration;
}

double AudioClip::GetOffset() const {
  if (m_slide.nChannels <= 0 || m_slide.nSampleRate <= 0) return 0;
  return double(m_produced) / m_slide.nChannels / m_slide.nSampleRate;
}

// Only a decoder this clip opened is released. A given decoder survives, and because m_started is
// cleared, the next read runs Start again, which seeks back to the source begin.
void AudioClip::End() {
  if (m_decoder && !m_given) ADRelease(m_decoder);
  if (!m_given) m_decoder = nullptr;
  m_converter.reset();
  std::vector<int16_t>().swap(m_work);
  m_started = false;
  AvMarkClear();
}
