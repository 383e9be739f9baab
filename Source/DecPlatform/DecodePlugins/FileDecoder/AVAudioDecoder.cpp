/*
 * Decodes one audio stream of a file into frames through the demuxer host and a codec plug-in, and
 * keeps a running position in seconds. Open builds the demuxer, codec and one reused block, takes
 * the first block time stamp as the time origin, then decodes once to learn the delivered format
 * and rewinds. GetNextFrame feeds blocks to the codec until a frame with data comes. Seek lands
 * the demuxer near the asked time, then decodes and drops frames up to it.
 */
#include "AVAudioDecoder.h"

#include <cmath>

#include "ElapsedClock.h"
#include "LogClient.h"
#include "StreamSelect.h"
#include "SyncEvent.h"
#include "TimeBase.h"

namespace {
// Blocks read while looking for the first time stamp.
constexpr int kMaxBlocksWithoutTime = 100000;
// Blocks read at open while looking for the first decoded frame.
constexpr int kMaxBlocksWithoutFrame = 1000;

// A frame's length in seconds; from its bytes when its duration is unknown.
double FrameSeconds(const MEDIA_FRAME& frame) {
  // Example: at 44100 Hz, 2 channels and 16 bits, bytesPerSecond is 176400, so a frame of 17640
  // bytes lasts 0.1 s.
  if (frame.nDuration > 0) return double(frame.nDuration) / double(kUnitsPerSecond);
  const MEDIA_AUDIO_SAMPLES& a = frame.audio;
  const int64_t bytesPerSecond = int64_t(a.nSampleRate) * a.nChannels * (a.nBitsPerSample / 8);
  // A zero rate, zero channel count or a sample size under 8 bits gives 0 seconds, which
  // PeckSamples takes as the end.
  if (a.nDataSize <= 0 || bytesPerSecond <= 0) return 0;
  return double(a.nDataSize) / double(bytesPerSecond);
}
}  // namespace

AVAudioDecoder::AVAudioDecoder() { pthread_mutex_init(&m_mutex, nullptr); }

AVAudioDecoder::~AVAudioDecoder() {
  Close();
  pthread_mutex_destroy(&m_mutex);
}

void AVAudioDecoder::Close() {
  m_demux.reset();
  m_codec.reset();
  m_block.reset();
  m_info.reset();
  m_stream = nullptr;
  m_audioInfo = nullptr;
  m_delivered = xAudioInfo{};
  m_deliveredStream = StreamInfo{};
  m_blockSize = 0;
  m_position = 0;
  m_startTime = 0;
}

bool AVAudioDecoder::ReadBlock() {
  MEDIA_BLOCK* b = m_block.get();
  b->nType = MEDIA_BLOCK_AUDIO;
  b->dwStreamID = m_stream->dwStreamID;
  b->nDataOffset = 0;
  // Each read offers the whole buffer, offset 0 to m_blockSize, whatever the previous read left in
  // the block.
  b->nDataEnd = m_blockSize;
  return AVDemuxGetBlock(m_demux.get(), b, STREAM_GET_STREAM) != 0;
}

void AVAudioDecoder::LearnDeliveredFormat() {
  m_delivered = m_stream->audioInfo;
  // 16-bit samples stand unless the first decoded frame reports its own sample size.
  m_delivered.nBitsPerSample = 16;
  for (int i = 0; i < kMaxBlocksWithoutFrame; ++i) {
    const MEDIA_FRAME* frame = AVDecoderGetNextFrame(m_codec.get());
    if (frame && frame->audio.nDataSize > 0) {
      const MEDIA_AUDIO_SAMPLES& a = frame->audio;
      if (a.nSampleRate > 0) m_delivered.nSampleRate = a.nSampleRate;
      if (a.nChannels > 0) m_delivered.nChannels = a.nChannels;
      if (a.nBitsPerSample > 0) m_delivered.nBitsPerSample = a.nBitsPerSample;
      break;
    }
    // Ends after kMaxBlocksWithoutFrame tries, at the stream's end, or when the codec refuses data
    // (-1); the stream's own rate and channels then stand.
    if (!ReadBlock() || AVDecoderPutData(m_codec.get(), m_block.get()) == -1) break;
  }
  // Example: 48000 Hz × 2 channels × 2 bytes gives 192000 bytes per second.
  m_delivered.nBytesPerSecond =
      m_delivered.nSampleRate * m_delivered.nChannels * (m_delivered.nBitsPerSample / 8);
  // The trial decoding is dropped so that, after the rewind, the first real frame comes from a
  // fresh codec.
  AVDecoderReset(m_codec.get());
}

int AVAudioDecoder::Open(const wchar_t* path, const DecParam* param, int*) {
  if (!path) return 0;
  const ElapsedClock clock;
  Close();
  auto fail = [&] {
    Close();
    LogEx(L"AVAD Failed to Load [%ls] use %d ms.", path, clock.Milliseconds());
    return 0;
  };
  ProgramInfo* program = nullptr;
  m_stream = SelectFileStream(path, param, AV_STREAM_TYPE_AUDIO, m_info, &program);
  if (!m_stream) return fail();
  // Such a stream is refused without the failure log.
  if (m_stream->audioInfo.nSampleRate <= 0 || m_stream->audioInfo.nChannels <= 0) {
    Close();
    return 0;
  }
  const DEMUX_PARAM demuxParam{program->dwProgramID, 0};
  m_demux.reset(AVDemuxFileCreate(path, m_info->dwFourCC, 0, &demuxParam));
  if (!m_demux) return fail();
  {
    ExtraDataPtr extra(AVDemuxGetExtraData(m_demux.get(), m_stream->dwStreamID));
    m_codec.reset(AVDecoderInit(m_stream, extra.get()));
  }
  if (!m_codec) return fail();
  m_blockSize = AVDemuxGetMaxBlockSize(m_demux.get());
  if (m_blockSize <= 0) return fail();
  m_block.reset(AVDemuxCreateBlock(MEDIA_BLOCK_AUDIO, m_blockSize));
  if (!m_block) return fail();
  bool timed = false;
  // The first stamped block sets m_startTime, the origin from which Seek measures where it landed;
  // no stamp within kMaxBlocksWithoutTime blocks fails the open.
  for (int i = 0; i < kMaxBlocksWithoutTime && ReadBlock(); ++i) {
    if (m_block->llDTS != kNoTime) {
      m_startTime = m_block->llDTS;
      timed = true;
      break;
    }
  }
  if (!timed) return fail();
  AVDemuxSeek(m_demux.get(), 0, DEMUX_SEEK_BLOCK, m_stream->dwStreamID);
  LearnDeliveredFormat();
  m_audioInfo = &m_delivered;
  m_deliveredStream = *m_stream;
  m_deliveredStream.audioInfo = m_delivered;
  // Rewound again because LearnDeliveredFormat consumed blocks.
  AVDemuxSeek(m_demux.get(), 0, DEMUX_SEEK_BLOCK, m_stream->dwStreamID);
  m_position = 0;
  LogEx(L"AVAD Success to Load [%ls][%d]\r\n\t[%dHz, %d channels] use %d ms.", path,
        param ? param->nProgramID : -1, m_audioInfo->nSampleRate, m_audioInfo->nChannels,
        clock.Milliseconds());
  return 1;
}

MEDIA_FRAME* AVAudioDecoder::GetNextFrame() {
  if (!IsOpen()) return nullptr;
  // Reading forward uses the demuxer's thread; Seek turns it off before moving the demuxer.
  AVDemuxEnableMultiThread(m_demux.get(), 1);
  MEDIA_FRAME* frame = nullptr;
  for (;;) {
    frame = AVDecoderGetNextFrame(m_codec.get());
    if (frame && frame->audio.nDataSize > 0) break;
    if (!ReadBlock()) break;
    if (AVDecoderPutData(m_codec.get(), m_block.get()) == -1) break;
  }
  if (!frame) return nullptr;
  // Only nDuration advances the position, so a frame of unknown duration adds nothing here.
  m_position += double(frame->nDuration) / double(kUnitsPerSecond);
  return frame;
}

double AVAudioDecoder::PeckSamples(double seconds) {
  double sum = 0;
  while (sum < seconds) {
    MEDIA_FRAME* frame = GetNextFrame();
    if (!frame) break;
    const double length = FrameSeconds(*frame);
    // The empty frame at the end comes again and again: stop on it.
    if (!(length > 0)) break;
    sum += length;
  }
  return sum;
}

double AVAudioDecoder::Seek(double t) {
  CSingleLock lock(&m_mutex);
  if (!IsOpen()) return -1;
  // Within 1 ms of the position counts as already there.
  if (std::fabs(m_position - t) < 0.001) return t;
  if (m_audioInfo->dwFlags & AV_STREAM_FLAG_NOSEEK_MASK) return m_position;
  AVDemuxEnableMultiThread(m_demux.get(), 0);
  const double duration = m_audioInfo->dDuration;
  if (!(t > 0)) t = 0;
  // Clamps t into 0 to duration; with duration 10, t = 12 becomes 10.
  if (t - duration >= 0.001) t = duration;
  AVDemuxSeek(m_demux.get(), int64_t(t * double(kUnitsPerSecond)), DEMUX_SEEK_TIME_ALT,
              m_stream->dwStreamID);
  AVDecoderReset(m_codec.get());

  int64_t landed = kNoTime;
  for (int i = 0; i < kMaxBlocksWithoutTime && ReadBlock(); ++i) {
    if (m_block->llDTS == kNoTime) continue;
    landed = m_block->llDTS;
    // The landed block goes to the codec so its samples are not lost.
    AVDecoderPutData(m_codec.get(), m_block.get());
    break;
  }
  if (landed == kNoTime) {
    // Nothing is left to decode there: the seek did not reach t.
    m_position = duration;
    return -1;
  }
  const double s = double(landed - m_startTime) / double(kUnitsPerSecond);
  double result = s;
  // A landing beyond t is reported as is, with nothing dropped.
  if (!(s > t)) {
    const double wanted = t - s;
    const double dropped = PeckSamples(wanted);
    // A stream that ends before t reports where it ended, not t.
    result = dropped + 1e-9 >= wanted ? t : s + dropped;
  }
  m_position = result;
  return result;
}
