// What an accurate seek plus one picture costs through the decode front
// (VDInit), on a 60 s PAL program stream and transport stream, against
// libavformat and libavcodec (one thread) seeking to the same frames in the
// same run. Prints both and the ratio.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "AudioCompare.h"
#include "FileDecoder/DecoderInterfaces.h"
#include "FrontApi.h"
#include "TestFiles.h"

namespace {

// The number of seek targets; each round times all targets once for every decoder, and the best of
// kRounds rounds is kept.
constexpr int kSeeks = 50;
constexpr int kRounds = 3;
// The frame count of the generated 60 s, 25 fps clips; targets stay within 1 to kFrames - 2.
constexpr int kFrames = 60 * 25;

double Now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// libavformat and libavcodec positioned on frame k: seek back to a key frame
// before it, decode up to it; with skipping, the B pictures well before it
// are discarded unseen (AVDISCARD_NONREF), as ours are.
class Reference {
 public:
  explicit Reference(bool skip) : m_skip(skip) {}
  ~Reference() {
    av_frame_free(&m_frame);
    av_packet_free(&m_packet);
    avcodec_free_context(&m_codec);
    avformat_close_input(&m_format);
  }
  bool Open(const std::string& path) {
    if (avformat_open_input(&m_format, path.c_str(), nullptr, nullptr) < 0) return false;
    if (avformat_find_stream_info(m_format, nullptr) < 0) return false;
    m_index = av_find_best_stream(m_format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (m_index < 0) return false;
    const AVStream* st = m_format->streams[m_index];
    const AVCodec* codec = avcodec_find_decoder(st->codecpar->codec_id);
    m_codec = avcodec_alloc_context3(codec);
    if (!m_codec || avcodec_parameters_to_context(m_codec, st->codecpar) < 0) return false;
    m_codec->thread_count = 1;
    if (avcodec_open2(m_codec, codec, nullptr) < 0) return false;
    m_packet = av_packet_alloc();
    m_frame = av_frame_alloc();
    m_start = st->start_time;
    // The length of one frame in stream time-base units, the inverse frame rate rescaled; for
    // example, 1/25 s in a 1/90000 base gives 3600.
    m_tick = av_rescale_q(1, av_inv_q(st->r_frame_rate), st->time_base);
    return m_packet && m_frame && m_tick > 0;
  }
  // The presentation time reached (stream units), -1 when none.
  int64_t SeekFrame(int k) {
    const AVStream* st = m_format->streams[m_index];
    // The presentation time of frame k, counted from the stream's start time.
    const int64_t target = m_start + int64_t(k) * m_tick;
    const int64_t second = av_rescale_q(1, AVRational{1, 1}, st->time_base);
    // Seeks from 0, then 1, 2, 4 and 8 seconds before the target, going further back only when the
    // first decoded picture after a seek already lies past the target.
    for (int64_t back = 0; back <= 8 * second; back = back ? 2 * back : second) {
      av_seek_frame(m_format, m_index, target - back, AVSEEK_FLAG_BACKWARD);
      avcodec_flush_buffers(m_codec);
      bool first = true;
      bool overshot = false;
      bool ended = false;
      while (!overshot) {
        if (!ended) {
          const int r = av_read_frame(m_format, m_packet);
          if (r < 0) {
            ended = true;
            // At the end of input, a null packet drains the pictures the decoder still holds.
            avcodec_send_packet(m_codec, nullptr);
          } else {
            if (m_packet->stream_index == m_index) {
              // Packets more than two frames before the target may drop non-reference pictures;
              // those nearer the target use the default discard setting.
              const bool early = m_packet->pts != AV_NOPTS_VALUE && m_packet->pts < target - 2 * m_tick;
              m_codec->skip_frame = m_skip && early ? AVDISCARD_NONREF : AVDISCARD_DEFAULT;
              avcodec_send_packet(m_codec, m_packet);
            }
            av_packet_unref(m_packet);
          }
        }
        int got = 0;
        while ((got = avcodec_receive_frame(m_codec, m_frame)) == 0) {
          const int64_t pts = m_frame->best_effort_timestamp;
          // If the first picture is already more than half a frame past the target, the seek
          // landed too late; the loop breaks and retries from further back.
          if (first && pts > target + m_tick / 2) {
            overshot = true;
            break;
          }
          first = false;
          // Accepts the first picture that is no more than half a frame before the target, or any
          // later one.
          if (pts >= target - m_tick / 2) return pts;
        }
        // The decoder is drained and no picture reached the target, so the frame is reported
        // missing.
        if (ended && got == AVERROR_EOF) return -1;
      }
    }
    return -1;
  }

 private:
  AVFormatContext* m_format = nullptr;
  AVCodecContext* m_codec = nullptr;
  AVPacket* m_packet = nullptr;
  AVFrame* m_frame = nullptr;
  int m_index = -1;
  int64_t m_start = 0;
  int64_t m_tick = 0;
  bool m_skip = false;
};

std::string MakeFile(const std::string& dir, const char* name, const char* format) {
  const std::string path = dir + "/" + name;
  // Encodes a 720x576, 25 fps, 60 s test pattern as MPEG-2 with a 12-picture GOP and two B
  // pictures, muxed in the given format; an empty path reports failure.
  if (mvtest::Ffmpeg({"-f", "lavfi", "-i", "testsrc=size=720x576:rate=25:duration=60", "-c:v", "mpeg2video",
                      "-g", "12", "-bf", "2", "-b:v", "3M", "-f", format, path}) != 0)
    return std::string();
  return path;
}

}  // namespace

int main() {
  // An application folder already set in the environment takes precedence over the built-in one.
  if (!getenv("MORVANTA_APP_DIR")) setenv("MORVANTA_APP_DIR", MV_BENCH_APP_DIR, 1);
  const std::string dir = mvtest::MakeTempDir("seekbench");
  setenv("TMPDIR", dir.c_str(), 1);  // the media cache of this run only
  mvtest::FrontApi front;
  // The run ends when the front library did not load or start-up returns anything but 0.
  if (!front.ok() || front.DecLibInit(0) != 0) {
    fprintf(stderr, "decodefront.dylib did not load from %s\n", mvtest::AppDir().c_str());
    return 1;
  }
  std::vector<int> targets(kSeeks);
  // A fixed seed gives the same targets on each run, so timings compare across runs.
  std::mt19937 gen(5);
  for (int& k : targets) k = int(gen() % (kFrames - 2)) + 1;

  double oursAll = 0, referenceAll = 0, skippedAll = 0;
  for (const auto& [name, format] : {std::pair{"pal.vob", "vob"}, std::pair{"pal.ts", "mpegts"}}) {
    const std::string path = MakeFile(dir, name, format);
    if (path.empty()) return 1;
    VideoDecoder* d = front.VDInit(mvtest::WidePath(path).c_str(), nullptr, nullptr, 0);
    Reference plain(false), skipping(true);
    if (!d || !plain.Open(path) || !skipping.Open(path)) {
      fprintf(stderr, "%s did not open\n", name);
      return 1;
    }
    double ours = 1e9, reference = 1e9, skipped = 1e9;
    int wrong = 0;
    for (int round = 0; round < kRounds; ++round) {
      double t0 = Now();
      for (int k : targets) {
        // Flag 1 asks for the accurate seek that rests on k - 1, so Forward(1) must land exactly
        // on frame k; anything else counts as a miss.
        d->Seek(k, 1);
        if (d->Forward(1) != 1 || d->GetFrameOffset() != k) ++wrong;
        benchmark::DoNotOptimize(d->GetFrame());
      }
      // Keeping the minimum over rounds filters out noise from other load.
      ours = std::min(ours, Now() - t0);
      t0 = Now();
      for (int k : targets)
        if (plain.SeekFrame(k) < 0) ++wrong;
      reference = std::min(reference, Now() - t0);
      t0 = Now();
      for (int k : targets)
        if (skipping.SeekFrame(k) < 0) ++wrong;
      skipped = std::min(skipped, Now() - t0);
    }
    front.VDRelease(d);
    // Prints milliseconds per seek and the ratio of this decoder's time to each reference; a ratio
    // above 1 means this decoder is slower.
    printf("%s: accurate seek + one picture: ours %.2f ms, libavformat+libavcodec %.2f ms (ratio %.2f), "
           "the same skipping non-reference pictures %.2f ms (ratio %.2f)%s\n",
           name, ours * 1e3 / kSeeks, reference * 1e3 / kSeeks, ours / reference, skipped * 1e3 / kSeeks,
           ours / skipped, wrong ? " (seeks missed!)" : "");
    skippedAll += skipped;
    oursAll += ours;
    referenceAll += reference;
  }
  // The ratios use both files' best times summed.
  printf("ratio: %.2f (against the skipping reference %.2f)\n", oursAll / referenceAll, oursAll / skippedAll);
  front.DecLibRelease();
  return 0;
}
