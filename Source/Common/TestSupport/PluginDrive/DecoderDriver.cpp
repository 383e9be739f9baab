#include "DecoderDriver.h"

#include <algorithm>
#include <string>
#include <vector>

#include "FuzzSupport.h"

namespace mvfuzz {

namespace {

constexpr int kMaxTableRows = 256;
// Far more frames from one block than any coding makes means the decoder
// never stops giving them.
constexpr int kMaxFramesPerBlock = 1 << 16;
// Sizes the blocks take in turn: demuxers hand over whole packets, single
// transport packets, sectors and odd ends.
constexpr size_t kBlockSizes[] = {2048, 1, 184, 7, 4096, 33, 65536, 2};
constexpr size_t kParseBytes = 1 << 16;

void CheckPlane(const uint8_t* plane, int32_t pitch, int32_t width, int32_t height) {
  MVFUZZ_CHECK(plane);
  MVFUZZ_CHECK(pitch >= width);
  for (int32_t y = 0; y < height; ++y) Touch(plane + size_t(y) * size_t(pitch), size_t(width));
}

void CheckFrame(const MEDIA_FRAME& frame, int32_t type) {
  MVFUZZ_CHECK(frame.nType == type);
  if (type == MEDIA_FRAME_AUDIO) {
    const MEDIA_AUDIO_SAMPLES& a = frame.audio;
    MVFUZZ_CHECK(a.nDataSize >= 0 && a.nDataSize <= a.nBufferSize);
    MVFUZZ_CHECK(a.nDataSize == 0 || a.pData);
    if (a.nDataSize > 0) Touch(a.pData, size_t(a.nDataSize));
    return;
  }
  if (frame.video.nKind == MEDIA_FRAME_KIND_PACKET) {
    MVFUZZ_CHECK(frame.packet.nLength >= 0);
    if (frame.packet.nLength > 0) Touch(frame.packet.pData, size_t(frame.packet.nLength));
    return;
  }
  MVFUZZ_CHECK(frame.video.nKind == MEDIA_FRAME_KIND_PICTURE);
  const YUVImage& img = frame.video.image;
  MVFUZZ_CHECK(img.nWidth > 0 && img.nHeight > 0);
  const int32_t cw = (img.nWidth + 1) / 2;
  const int32_t ch = (img.nHeight + 1) / 2;
  CheckPlane(img.pY, img.nPitchY, img.nWidth, img.nHeight);
  CheckPlane(img.pU, img.nPitchU, cw, ch);
  CheckPlane(img.pV, img.nPitchV, cw, ch);
  if (img.pA) CheckPlane(img.pA, img.nPitchY, img.nWidth, img.nHeight);
}

class Decoding {
 public:
  Decoding(const DECODER_PLUGIN_INFO& row, void* decoder, int32_t type, bool resetAfterFrames)
      : m_row(row), m_decoder(decoder), m_type(type), m_resetAfterFrames(resetAfterFrames) {}
  ~Decoding() {
    if (m_row.Close) m_row.Close(m_decoder);
  }
  Decoding(const Decoding&) = delete;
  Decoding& operator=(const Decoding&) = delete;

  // The block is a buffer of its own size, so a read past it is caught.
  void Put(const uint8_t* data, size_t size, int64_t time) {
    std::vector<uint8_t> buffer(data, data + size);
    MEDIA_BLOCK block{};
    block.nType = m_type;
    block.pBuffer = buffer.data();
    block.nDataOffset = 0;
    block.nDataEnd = int32_t(size);
    block.nPayloadSize = int32_t(size);
    block.llPTS = block.llDTS = time;
    if (m_row.PutData) m_row.PutData(m_decoder, &block);
    Drain();
  }

  void End() {
    if (m_row.PutData) m_row.PutData(m_decoder, nullptr);
    Drain();
  }

  void Reset() {
    if (m_row.Reset) m_row.Reset(m_decoder);
  }

 private:
  void Drain() {
    if (!m_row.GetNextFrame) return;
    for (int n = 0;; ++n) {
      MVFUZZ_CHECK(n <= kMaxFramesPerBlock);
      const MEDIA_FRAME* frame = m_row.GetNextFrame(m_decoder);
      if (!frame) return;
      CheckFrame(*frame, m_type);
      // A seek as a player makes it, right after the frame it showed.
      if (m_resetAfterFrames) {
        Reset();
        return;
      }
    }
  }

  DECODER_PLUGIN_INFO m_row;
  void* m_decoder;
  int32_t m_type;
  bool m_resetAfterFrames;
};

}  // namespace

std::vector<DECODER_PLUGIN_INFO> LoadDecoderTable(const char* plugin) {
  UseAppFolder();
  const std::string path = std::string("Decoders/") + plugin;
  const auto* rows =
      reinterpret_cast<PFN_QUERY_AVP_INFO_LIST>(PluginExport(path.c_str(), AVP_QUERY_INFO_LIST_NAME))();
  std::vector<DECODER_PLUGIN_INFO> out;
  for (int i = 0; rows && i < kMaxTableRows && rows[i].dwFourCC != 0; ++i) out.push_back(rows[i]);
  MVFUZZ_CHECK(!out.empty());
  return out;
}

void ParseStreamHeader(const DECODER_PLUGIN_INFO& row, const uint8_t* data, size_t size,
                       StreamInfo* stream) {
  std::vector<uint8_t> buffer(data, data + std::min(size, kParseBytes));
  MEDIA_BLOCK block{};
  block.nType = stream->nType;
  block.dwStreamID = stream->dwStreamID;
  block.dwFourCC = stream->dwFourCC;
  block.pBuffer = buffer.data();
  block.nDataEnd = int32_t(buffer.size());
  block.nPayloadSize = block.nDataEnd;
  block.llPTS = block.llDTS = -1;
  PARSE_CONTEXT context{};
  int bitrate = 0;
  if (stream->nType == AV_STREAM_TYPE_VIDEO && row.ParseVideoData) {
    row.ParseVideoData(&block, &context, &stream->videoInfo, &bitrate, nullptr);
    context.nState = PARSE_STATE_LAST;
    row.ParseVideoData(nullptr, &context, nullptr, nullptr, nullptr);
  } else if (stream->nType == AV_STREAM_TYPE_AUDIO && row.ParseAudioData) {
    row.ParseAudioData(&block, &context, &stream->audioInfo, &bitrate, nullptr);
    context.nState = PARSE_STATE_LAST;
    row.ParseAudioData(nullptr, &context, nullptr, nullptr, nullptr);
  }
  stream->nBitrate = bitrate;
}

void DriveDecoder(const DECODER_PLUGIN_INFO& row, const StreamInfo& stream,
                  const EXTRA_DATA* extra, const uint8_t* data, size_t size, bool resetAfterFrames) {
  MVFUZZ_CHECK(row.Init);
  void* decoder = row.Init(&stream, extra);
  if (!decoder) return;
  Decoding decoding(row, decoder, stream.nType, resetAfterFrames);
  size_t at = 0;
  bool reset = false;
  for (size_t i = 0; at < size; ++i) {
    if (!reset && at >= size / 2) {
      decoding.Reset();
      reset = true;
    }
    const size_t n = std::min(kBlockSizes[i % (sizeof(kBlockSizes) / sizeof(kBlockSizes[0]))], size - at);
    // Every third block carries a time, the others none, as demuxed packets do.
    decoding.Put(data + at, n, i % 3 == 0 ? int64_t(i) * 400000 : -1);
    at += n;
  }
  decoding.End();
}

StreamInfo StreamOfRow(const DECODER_PLUGIN_INFO& row, int32_t type) {
  StreamInfo stream{};
  stream.nType = type;
  stream.dwStreamID = 0xE0;
  stream.dwFourCC = row.dwFourCC;
  stream.llStartTime = -1;
  return stream;
}

void DriveCodecRow(const DECODER_PLUGIN_INFO& row, StreamInfo stream, const uint8_t* data,
                   size_t size, bool resetAfterFrames) {
  ParseStreamHeader(row, data, size, &stream);
  DriveDecoder(row, stream, nullptr, data, size, resetAfterFrames);
}

}  // namespace mvfuzz
