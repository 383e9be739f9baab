/*
 * Multiplexes MPEG video and audio elementary streams with libavformat, writing through a custom
 * AVIO callback into a TempOutput that is kept only on success. mpegOutMuxAddStream ties a stream
 * to an MpegFifo, whose records call OnAccessUnit to write each unit as the encoder produces it.
 * mpegOutMuxAddFile instead names a raw stream file, which mpegOutMux reads with ReadNext,
 * re-stamps and interleaves by decoding time. The calls go New, InitFile, the Add calls, then
 * feeding or Mux, then Done and Free. The header is written before the first packet, and any
 * failure stays set in failed.
 */
#include "MpegMuxOut.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
}

#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "PortTypes.h"
#include "TempOutput.h"

namespace {

constexpr int kIoBufferBytes = 65536;
// Maximum muxing delay for libavformat, 0.7 s in microseconds.
constexpr int kMuxDelayUs = 700000;
// Encoder records carry 27 MHz times and every output stream uses 90 kHz, so a record time of
// 648000 becomes 2160.
const AVRational kClock27{1, 27000000};
const AVRational kClock90{1, 90000};

AVCodecID CodecOf(uint32_t fourcc) {
  if (fourcc == FourCC("MP2V")) return AV_CODEC_ID_MPEG2VIDEO;
  if (fourcc == FourCC("MP1V")) return AV_CODEC_ID_MPEG1VIDEO;
  if (fourcc == FourCC("MP2A")) return AV_CODEC_ID_MP2;
  if (fourcc == FourCC("AC3 ")) return AV_CODEC_ID_AC3;
  return AV_CODEC_ID_NONE;
}

// The raw demuxer that reads an elementary stream of that codec.
const char* RawFormatOf(uint32_t fourcc) {
  if (fourcc == FourCC("MP2V") || fourcc == FourCC("MP1V")) return "mpegvideo";
  if (fourcc == FourCC("MP2A")) return "mp3";
  if (fourcc == FourCC("AC3 ")) return "ac3";
  return nullptr;
}

// Time stamps of an elementary video stream, from its picture headers: a
// picture shows at the pictures before its group plus its temporal
// reference, and is decoded one picture ahead (room for B-pictures).
class PictureClock {
 public:
  // Frames; false when the packet holds no picture header.
  bool Next(const uint8_t* data, int size, int64_t* pts, int64_t* dts, bool* intra) {
    bool found = false;
    // i+5 < size keeps the start code and the picture header's first two data bytes inside the
    // packet; the scan stops at the first picture.
    for (int i = 0; i + 5 < size; ++i) {
      if (data[i] != 0 || data[i + 1] != 0 || data[i + 2] != 1) continue;
      const uint8_t code = data[i + 3];
      // A GOP header: temporal references of the following pictures count from the pictures coded
      // so far.
      if (code == 0xB8) {
        m_gopBase = m_coded;
      } else if (code == 0x00) {
        // The 10-bit temporal reference is byte 4 plus the top two bits of byte 5; the next three
        // bits give the picture type, 1 meaning intra. With a GOP header after three pictures, the
        // fourth picture with tref 2 gets pts 3+2 = 5 and dts 3-1 = 2.
        const int tref = (data[i + 4] << 2) | (data[i + 5] >> 6);
        *intra = ((data[i + 5] >> 3) & 7) == 1;
        *pts = m_gopBase + tref;
        *dts = m_coded - 1;
        ++m_coded;
        found = true;
        break;
      }
    }
    return found;
  }

 private:
  int64_t m_coded = 0;
  int64_t m_gopBase = 0;
};

// An input uses either fifo (added by AddStream) or file (added by AddFile); samples counts the
// audio samples read, and the next audio stamp follows from it.
struct MuxInput {
  MpegMuxStream info{};
  AVStream* stream = nullptr;
  MpegFifo* fifo = nullptr;  // real time
  std::string file;          // two pass
  AVFormatContext* reader = nullptr;
  PictureClock clock;
  int64_t samples = 0;  // audio read so far
};

}  // namespace

class MpegMuxer {
 public:
  // Closes any stream readers and drops the output, removing the temporary file.
  ~MpegMuxer() {
    for (auto& in : inputs) avformat_close_input(&in->reader);
    CloseOutput(true);
  }

  bool OpenOutput(const char* path);
  void CloseOutput(bool remove);
  bool AddStream(const MpegMuxStream& info);
  bool WriteHeader();
  bool Write(AVPacket* packet);
  void OnAccessUnit(MuxInput& in, uint32_t code, const void* record, uint32_t size);
  bool ReadNext(MuxInput& in, AVPacket* packet);
  int Run();
  void Progress();

  MpegMuxSettings settings{};
  MpegMuxPrintf printer = nullptr;
  void* context = nullptr;
  std::vector<std::unique_ptr<MuxInput>> inputs;
  AVFormatContext* out = nullptr;
  uint8_t* ioBuffer = nullptr;
  AVIOContext* io = nullptr;
  TempOutput file;
  int64_t written = 0;
  bool headerDone = false;
  bool failed = false;
};

namespace {

int WriteOutput(void* opaque, uint8_t* data, int size) {
  auto* m = static_cast<MpegMuxer*>(opaque);
  // A failed write marks the whole mux failed and reports EIO to libavformat; each successful
  // write reports progress.
  if (!m->file.Write(data, size_t(size))) {
    m->failed = true;
    return AVERROR(EIO);
  }
  m->written += size;
  m->Progress();
  return size;
}

}  // namespace

void MpegMuxer::Progress() {
  // Reports whole units of MPEG_MUX_PACK_BYTES written, through the host's printf-like callback
  // when one was found.
  if (printer) printer(context, 0, "%d units written\n", int(written / MPEG_MUX_PACK_BYTES));
}

bool MpegMuxer::OpenOutput(const char* path) {
  // Refuses a second output. After a later failure, the parts made so far stay in the members for
  // CloseOutput to free.
  if (!path || !*path || out) return false;
  if (!file.Open(path)) return false;
  if (avformat_alloc_output_context2(&out, nullptr, settings.szFormat, nullptr) < 0 || !out) return false;
  ioBuffer = static_cast<uint8_t*>(av_malloc(kIoBufferBytes));
  if (!ioBuffer) return false;
  // Write-only custom IO: libavformat passes its buffered bytes to WriteOutput, with this muxer as
  // opaque.
  io = avio_alloc_context(ioBuffer, kIoBufferBytes, 1, this, nullptr, WriteOutput, nullptr);
  if (!io) return false;
  out->pb = io;
  out->flags |= AVFMT_FLAG_CUSTOM_IO;
  out->max_delay = kMuxDelayUs;
  if (settings.nPacketSize > 0) out->packet_size = unsigned(settings.nPacketSize);
  if (settings.nMuxRate > 0) av_opt_set_int(out->priv_data, "muxrate", settings.nMuxRate, 0);
  return true;
}

void MpegMuxer::CloseOutput(bool remove) {
  if (io) {
    // Once the AVIO context exists it owns the buffer, which may no longer be ioBuffer, so the
    // buffer is freed through io->buffer; before that, ioBuffer is freed directly.
    av_freep(&io->buffer);
    avio_context_free(&io);
  } else {
    av_freep(&ioBuffer);
  }
  ioBuffer = nullptr;
  if (out) {
    // pb is cleared first because the IO context is freed here, not by avformat_free_context.
    out->pb = nullptr;
    avformat_free_context(out);
    out = nullptr;
  }
  if (remove) file.Abort();
}

bool MpegMuxer::AddStream(const MpegMuxStream& info) {
  if (!out || headerDone) return false;
  const AVCodecID codec = CodecOf(info.dwCodec);
  if (codec == AV_CODEC_ID_NONE) return false;
  AVStream* st = avformat_new_stream(out, nullptr);
  if (!st) return false;
  AVCodecParameters* par = st->codecpar;
  par->codec_id = codec;
  st->time_base = kClock90;
  if (info.nKind == MPEG_MUX_VIDEO) {
    par->codec_type = AVMEDIA_TYPE_VIDEO;
    par->width = info.nWidth;
    par->height = info.nHeight;
    // One picture of decoding delay, matching PictureClock's dts, which lags by one picture.
    par->video_delay = 1;
    if (info.nSarNum > 0 && info.nSarDen > 0) par->sample_aspect_ratio = AVRational{info.nSarNum, info.nSarDen};
    if (info.nRateNum > 0 && info.nRateDen > 0) st->avg_frame_rate = AVRational{info.nRateNum, info.nRateDen};
    par->bit_rate = info.nBitrate;
    // The decoder buffer and the peak rate size the muxer's buffers.
    auto* props = reinterpret_cast<AVCPBProperties*>(
        av_stream_new_side_data(st, AV_PKT_DATA_CPB_PROPERTIES, sizeof(AVCPBProperties)));
    if (props) {
      memset(props, 0, sizeof(*props));
      props->buffer_size = info.nVbvBits;
      props->max_bitrate = info.nMaxBitrate > info.nBitrate ? info.nMaxBitrate : info.nBitrate;
      props->avg_bitrate = info.nBitrate;
      props->vbv_delay = UINT64_MAX;
    }
  } else {
    par->codec_type = AVMEDIA_TYPE_AUDIO;
    par->sample_rate = info.nSampleRate;
    av_channel_layout_default(&par->ch_layout, info.nChannels > 0 ? info.nChannels : 2);
    par->bit_rate = info.nBitrate;
    // Samples per frame: 1536 for AC-3 and 1152 for MPEG audio. ReadNext also uses it as the
    // duration when the demuxer gives none.
    par->frame_size = codec == AV_CODEC_ID_AC3 ? 1536 : 1152;
  }
  // The input is held by unique_ptr, so its address stays fixed when inputs grows, and a fifo
  // consumer can keep a pointer to it.
  auto in = std::make_unique<MuxInput>();
  in->info = info;
  in->stream = st;
  inputs.push_back(std::move(in));
  return true;
}

bool MpegMuxer::WriteHeader() {
  if (headerDone) return true;
  // Failure stays set: once failed, the header and every later write are refused.
  if (!out || failed || avformat_write_header(out, nullptr) < 0) {
    failed = true;
    return false;
  }
  headerDone = true;
  return true;
}

bool MpegMuxer::Write(AVPacket* packet) {
  if (!WriteHeader()) return false;
  if (av_interleaved_write_frame(out, packet) < 0) failed = true;
  return !failed;
}

void MpegMuxer::OnAccessUnit(MuxInput& in, uint32_t code, const void* record, uint32_t size) {
  // A record gives the number of fifo bytes that form the unit, plus its stamps. Unknown codes and
  // short records are ignored and leave the bytes in the fifo.
  uint32_t bytes = 0;
  int64_t pts = AV_NOPTS_VALUE, dts = AV_NOPTS_VALUE;
  int flags = 0;
  if (code == MPEG_AU_VIDEO && size >= sizeof(MpegVideoAU)) {
    MpegVideoAU au;
    memcpy(&au, record, sizeof(au));
    bytes = au.nBytes;
    pts = au.llPts;
    dts = au.llDts;
    flags = (au.nFlags & 1) ? AV_PKT_FLAG_KEY : 0;
  } else if (code == MPEG_AU_AUDIO && size >= sizeof(MpegAudioAU)) {
    MpegAudioAU au;
    memcpy(&au, record, sizeof(au));
    bytes = au.nBytes;
    pts = dts = au.llPts;
    flags = AV_PKT_FLAG_KEY;
  } else {
    return;
  }
  const uint8_t* data = in.fifo->ReadRequest(bytes);
  // When the fifo holds fewer bytes than the record names, or the record names none, everything
  // held is discarded so that the next record starts on fresh bytes.
  if (!data || bytes == 0) {
    in.fifo->ReadConfirm(in.fifo->Usable());
    return;
  }
  AVPacket* packet = av_packet_alloc();
  if (packet && av_new_packet(packet, int(bytes)) == 0) {
    memcpy(packet->data, data, bytes);
    packet->stream_index = in.stream->index;
    packet->pts = av_rescale_q(pts, kClock27, in.stream->time_base);
    packet->dts = av_rescale_q(dts, kClock27, in.stream->time_base);
    packet->flags = flags;
    Write(packet);
  } else {
    failed = true;
  }
  av_packet_free(&packet);
  // The unit's bytes are consumed even when no packet could be made for them.
  in.fifo->ReadConfirm(bytes);
}

// The next packet of a stream file with its time stamps in the output's
// time base; false at the end.
bool MpegMuxer::ReadNext(MuxInput& in, AVPacket* packet) {
  for (;;) {
    if (av_read_frame(in.reader, packet) < 0) return false;
    AVStream* src = in.reader->streams[packet->stream_index];
    // Only the demuxer's first stream is used, and empty packets are dropped.
    if (packet->stream_index != 0 || packet->size <= 0) {
      av_packet_unref(packet);
      continue;
    }
    packet->stream_index = in.stream->index;
    if (in.info.nKind == MPEG_MUX_VIDEO) {
      int64_t pts = 0, dts = 0;
      bool intra = false;
      // Packets without a picture header carry no stamp and are skipped.
      if (!in.clock.Next(packet->data, packet->size, &pts, &dts, &intra)) {
        av_packet_unref(packet);
        continue;
      }
      // One frame lasts nRateDen/nRateNum seconds: at 30000/1001, pts 3 becomes 3*1001/30000*90000
      // = 9009 ticks.
      const AVRational frame{in.info.nRateDen, in.info.nRateNum};
      packet->pts = av_rescale_q(pts, frame, in.stream->time_base);
      packet->dts = av_rescale_q(dts, frame, in.stream->time_base);
      packet->duration = av_rescale_q(1, frame, in.stream->time_base);
      packet->flags = intra ? AV_PKT_FLAG_KEY : 0;
    } else {
      // Counted from the samples read, so a damaged frame cannot shift the
      // rest; the demuxer's durations give the samples of each frame.
      const int64_t duration = packet->duration > 0
                                   ? av_rescale_q(packet->duration, src->time_base, AVRational{1, in.info.nSampleRate})
                                   : (in.stream->codecpar->frame_size);
      // At 48000 Hz the frame after a 1152-sample frame is stamped 1152*90000/48000 = 2160 ticks.
      packet->pts = packet->dts = av_rescale_q(in.samples, AVRational{1, in.info.nSampleRate}, in.stream->time_base);
      packet->duration = av_rescale_q(duration, AVRational{1, in.info.nSampleRate}, in.stream->time_base);
      in.samples += duration;
      packet->flags = AV_PKT_FLAG_KEY;
    }
    packet->pos = -1;
    return true;
  }
}

int MpegMuxer::Run() {
  for (auto& in : inputs) {
    const char* name = RawFormatOf(in->info.dwCodec);
    const AVInputFormat* format = name ? av_find_input_format(name) : nullptr;
    // Every input must be a file of a known codec; one fifo input makes the whole run fail.
    if (!format || in->file.empty()) return -1;
    if (avformat_open_input(&in->reader, in->file.c_str(), format, nullptr) < 0) return -1;
    if (in->reader->nb_streams < 1) return -1;
  }
  if (!WriteHeader()) return -1;
  // Both streams start at 0; the one whose next packet is earliest goes first.
  std::vector<AVPacket*> next(inputs.size(), nullptr);
  std::vector<bool> have(inputs.size(), false);
  // One packet of each stream is read ahead, and a stream whose first read fails takes no further
  // part.
  for (size_t i = 0; i < inputs.size(); ++i) {
    next[i] = av_packet_alloc();
    if (!next[i]) failed = true;
    else have[i] = ReadNext(*inputs[i], next[i]);
  }
  while (!failed) {
    int pick = -1;
    for (size_t i = 0; i < inputs.size(); ++i) {
      if (!have[i]) continue;
      // The smallest dts goes next; on equal times the earlier stream wins because the comparison
      // is strict.
      if (pick < 0 || av_compare_ts(next[i]->dts, inputs[i]->stream->time_base, next[size_t(pick)]->dts,
                                    inputs[size_t(pick)]->stream->time_base) < 0)
        pick = int(i);
    }
    if (pick < 0) break;
    const size_t p = size_t(pick);
    Write(next[p]);
    av_packet_unref(next[p]);
    have[p] = ReadNext(*inputs[p], next[p]);
  }
  for (AVPacket*& packet : next) av_packet_free(&packet);
  return failed ? -1 : 0;
}

void mpegOutMuxDefaults(MpegMuxSettings* s, int preset) {
  if (!s) return;
  memset(s, 0, sizeof(*s));
  s->nPreset = preset;
  // Preset 4112 selects the dvd muxer with a fixed mux rate and 2048-byte packets, 4097 and 4130
  // select the vob muxer, and any other preset selects the plain mpeg muxer.
  if (preset == 4112) {
    strcpy(s->szFormat, "dvd");
    s->nMuxRate = 10080000;
    s->nPacketSize = 2048;
  } else if (preset == 4097 || preset == 4130) {
    strcpy(s->szFormat, "vob");
  } else {
    strcpy(s->szFormat, "mpeg");
  }
}

MpegMuxer* mpegOutMuxNew(MpegMuxResource resources, void* context, const MpegMuxSettings* s) {
  if (!s) return nullptr;
  auto* m = new (std::nothrow) MpegMuxer();
  if (!m) return nullptr;
  m->settings = *s;
  m->settings.szFormat[sizeof(m->settings.szFormat) - 1] = 0;
  m->printer = resources ? resources("prg_printf") : nullptr;
  m->context = context;
  return m;
}

int mpegOutMuxInitFile(MpegMuxer* m, const char* output) {
  if (!m || !m->OpenOutput(output)) return -1;
  return 0;
}

int mpegOutMuxAddStream(MpegMuxer* m, const MpegMuxStream* stream, MpegFifo* fifo) {
  if (!m || !stream || !fifo || !m->AddStream(*stream)) return -1;
  MuxInput* in = m->inputs.back().get();
  in->fifo = fifo;
  // From here on, each record posted to this fifo writes its unit straight into the output.
  fifo->SetConsumer([m, in](uint32_t code, const void* record, uint32_t size) {
    m->OnAccessUnit(*in, code, record, size);
  });
  return 0;
}

int mpegOutMuxAddFile(MpegMuxer* m, const MpegMuxStream* stream, const char* file) {
  if (!m || !stream || !file || !m->AddStream(*stream)) return -1;
  m->inputs.back()->file = file;
  return 0;
}

int mpegOutMux(MpegMuxer* m) { return m ? m->Run() : -1; }

int mpegOutMuxDone(MpegMuxer* m, int abort) {
  if (!m) return -1;
  // Consumers are detached first, so records posted after this point no longer reach the muxer.
  for (auto& in : m->inputs)
    if (in->fifo) in->fifo->SetConsumer(nullptr);
  // The header is still written if no packet ever was, so an empty mux can succeed. Abort, an
  // earlier failure or a missing output sends the file to Abort instead.
  bool ok = !abort && !m->failed && m->out && m->WriteHeader();
  if (ok && av_write_trailer(m->out) < 0) ok = false;
  if (ok && m->io) {
    // Flushing may call WriteOutput and fail, so failed and the context's error are checked after
    // it.
    avio_flush(m->io);
    ok = !m->failed && m->io->error >= 0;
  }
  // The output is closed without removing the file, which Commit then keeps or Abort removes.
  m->CloseOutput(false);
  if (ok) ok = m->file.Commit();
  if (!ok) m->file.Abort();
  return ok ? 0 : -1;
}

void mpegOutMuxFree(MpegMuxer* m) { delete m; }
