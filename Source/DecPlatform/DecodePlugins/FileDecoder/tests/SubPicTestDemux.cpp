// A demuxer plug-in for the tests only: no demuxer of the system reports
// sub-picture streams, this one reports one and delivers its units as
// sub-picture blocks between the video blocks.
#include "SubPicTestDemux.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "ByteReader.h"
#include "DemuxPlugin.h"
#include "MediaInfo.h"

namespace {

// Each block records the offset and size of its payload in the byte copy; the payload itself is
// not copied.
struct Parsed {
  uint32_t width = 0, height = 0, fpsMilli = 0, frames = 0;
  uint8_t palette[48] = {};
  struct Block {
    int32_t type;
    int64_t time;
    size_t at, size;
  };
  std::vector<Block> blocks;
};

// The whole stream is read from offset 0 in 64 KiB chunks until Read returns 0 or less. An
// unusable reader or a failed seek gives an empty vector, which Parse rejects because the magic
// cannot be read.
std::vector<uint8_t> ReadAll(STREAM_READER& reader) {
  ReaderView view(reader);
  std::vector<uint8_t> bytes;
  if (!view.Usable() || !view.Seek(0)) return bytes;
  uint8_t chunk[65536];
  for (int n; (n = view.Read(chunk, int(sizeof(chunk)))) > 0;) bytes.insert(bytes.end(), chunk, chunk + n);
  return bytes;
}

// The layout is an 8-byte magic, four little-endian u32 values (width, height, frames per second ×
// 1000, frame count) and a 48-byte palette. Then come blocks, each a u8 type, a u64 time, a u32
// size and the payload. A wrong magic, or a size that runs past the end, returns false.
bool Parse(const std::vector<uint8_t>& bytes, Parsed* out) {
  ByteReader r(bytes.data(), bytes.size());
  char magic[8];
  if (!r.Read(magic, 8) || memcmp(magic, spdemux::kMagic, 8) != 0) return false;
  out->width = r.U32LE();
  out->height = r.U32LE();
  out->fpsMilli = r.U32LE();
  out->frames = r.U32LE();
  r.Read(out->palette, 48);
  // Trailing bytes shorter than one block header are ignored.
  while (r.Remaining() >= spdemux::kBlockHeaderSize) {
    Parsed::Block b;
    b.type = r.U8();
    b.time = int64_t(r.U64LE());
    b.size = r.U32LE();
    b.at = r.Pos();
    r.Skip(b.size);
    if (r.Overrun()) return false;
    out->blocks.push_back(b);
  }
  return !r.Overrun();
}

class SubPicTestDemux {
 public:
  bool Open(STREAM_READER& reader) {
    m_bytes = ReadAll(reader);
    return Parse(m_bytes, &m_parsed);
  }
  int32_t GetMaxBlockSize() const {
    size_t most = 0;
    for (const auto& b : m_parsed.blocks) most = std::max(most, b.size);
    return int32_t(most);
  }
  // Blocks of type 4 carry the sub-picture id and every other type carries the video id. With
  // STREAM_GET_STREAM, blocks of other streams are passed over and used up. On entry, nDataEnd is
  // taken as the buffer's capacity, and 0 is returned if the buffer is missing or too small.
  int32_t GetBlock(MEDIA_BLOCK* block, STREAM_GET_FLAG flag) {
    while (m_next < m_parsed.blocks.size()) {
      const Parsed::Block& b = m_parsed.blocks[m_next++];
      const uint32_t id = b.type == 4 ? spdemux::kSubPicId : spdemux::kVideoId;
      if (flag == STREAM_GET_STREAM && id != block->dwStreamID) continue;
      if (!block->pBuffer || block->nDataEnd < int32_t(b.size)) return 0;
      memcpy(block->pBuffer, m_bytes.data() + b.at, b.size);
      block->nType = b.type;
      block->dwStreamID = id;
      block->llPTS = block->llDTS = b.time;
      block->nDataOffset = 0;
      block->nDataEnd = int32_t(b.size);
      block->nPayloadSize = int32_t(b.size);
      return 1;
    }
    return 0;
  }
  // Every seek starts again from the first block.
  int64_t Seek(int64_t, int32_t) {
    m_next = 0;
    return 0;
  }
  // Only the sub-picture stream has extra data: the 48-byte palette, copied into slot 0. If that
  // copy cannot be allocated, the record is returned without data.
  EXTRA_DATA* GetExtraData(uint32_t streamID) {
    if (streamID != spdemux::kSubPicId) return nullptr;
    EXTRA_DATA* extra = AVMallocExtraData();
    if (!extra) return nullptr;
    extra->pData[0] = static_cast<unsigned char*>(AVMalloc(48));
    if (extra->pData[0]) {
      memcpy(extra->pData[0], m_parsed.palette, 48);
      extra->nSize[0] = 48;
    }
    return extra;
  }

 private:
  std::vector<uint8_t> m_bytes;
  Parsed m_parsed;
  size_t m_next = 0;
};

// The file is parsed again here, apart from any demuxer object. The result is one program holding
// an MP2V video stream and a SUBP sub-picture stream.
MEDIA_FILE_INFO* TestFileInfo(STREAM_READER& reader) {
  Parsed p;
  if (!Parse(ReadAll(reader), &p)) return nullptr;
  MEDIA_FILE_INFO* info = AVInfoCreate();
  if (!info) return nullptr;
  memcpy(&info->dwFourCC, "SPTS", 4);
  // A frame rate of 0 is kept: the copy source has to live with it.
  const double fps = p.fpsMilli / 1000.0;
  // For example, 12 frames at 25000 give 25 fps and 12 / 25 = 0.48 s; a frame rate of 0 gives a
  // duration of 0.
  info->dDuration = fps > 0 ? p.frames / fps : 0;
  ProgramInfo* program = AVInfoAddProgram(info, 1, 1);
  uint32_t fourcc = 0;
  memcpy(&fourcc, "MP2V", 4);
  StreamInfo* video =
      program ? AVInfoAddStream(program, AV_STREAM_TYPE_VIDEO, spdemux::kVideoId, fourcc) : nullptr;
  // If either the program or the video stream cannot be added, the info is released and null is
  // returned.
  if (!video) {
    AVInfoRelease(info);
    return nullptr;
  }
  program->dDuration = info->dDuration;
  video->videoInfo.nWidth = int32_t(p.width);
  video->videoInfo.nHeight = int32_t(p.height);
  video->videoInfo.dFrameRate = fps;
  video->videoInfo.dDuration = info->dDuration;
  video->dDuration = info->dDuration;
  video->nParseState = 1;
  video->llStartTime = 0;
  uint32_t sub = 0;
  memcpy(&sub, "SUBP", 4);
  AVInfoAddSubPicStream(program, 1, spdemux::kSubPicId, sub);
  return info;
}

// FileInfo hands the file probe to TestFileInfo; the other demuxer entry points come from the
// Binding over SubPicTestDemux.
struct TestFile : demuxplugin::Binding<SubPicTestDemux> {
  static MEDIA_FILE_INFO* FileInfo(STREAM_READER& reader) { return TestFileInfo(reader); }
};

}  // namespace

MV_DEMUX_PLUGIN(TestFile, L"Sub-picture Test File", "SPTS", 15, L".spts")
