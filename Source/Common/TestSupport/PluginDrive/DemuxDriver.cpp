#include "DemuxDriver.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cwchar>
#include <memory>
#include <string>
#include <vector>

#include "DecoderHub/DecoderHub.h"
#include "DemuxHost/DemuxInterface.h"
#include "FuzzSupport.h"
#include "MemoryStreamReader.h"
#include "Programs/MediaInfo.h"

namespace mvfuzz {

namespace {

// The host's cut for tables without an end.
constexpr int kMaxTableRows = 256;
// Streams and programs walked per input; more only repeat the same code.
constexpr int kMaxPrograms = 2;
constexpr int kMaxStreams = 6;
constexpr int kReadsAfterSeek = 4;
// A block size beyond this is a broken promise, not a big file.
constexpr int32_t kMaxBlockSize = 64 << 20;

std::vector<FILE_INFO> g_infoRows;
std::vector<DEMUX_INFO> g_demuxRows;

struct InfoDeleter {
  void operator()(MEDIA_FILE_INFO* p) const { AVInfoRelease(p); }
};
using InfoPtr = std::unique_ptr<MEDIA_FILE_INFO, InfoDeleter>;

template <typename Row>
std::vector<Row> TableRows(const char* plugin, const char* name) {
  using Query = const Row* (*)();
  const Row* rows = reinterpret_cast<Query>(PluginExport(plugin, name))();
  std::vector<Row> out;
  for (int i = 0; rows && i < kMaxTableRows && rows[i].dwFourCC != 0; ++i) out.push_back(rows[i]);
  MVFUZZ_CHECK(!out.empty());
  return out;
}

void CheckStream(const StreamInfo& s) {
  Touch(&s, sizeof(s));
  MVFUZZ_CHECK(wmemchr(s.szCodecName, 0, 128) != nullptr);
  MVFUZZ_CHECK(wmemchr(s.szCodecDesc, 0, 128) != nullptr);
}

// Every array the record claims is there and holds what it says.
void CheckInfo(const MEDIA_FILE_INFO& info) {
  MVFUZZ_CHECK(wmemchr(info.szFormatName, 0, 64) != nullptr);
  MVFUZZ_CHECK(wmemchr(info.szFormatDesc, 0, 128) != nullptr);
  MVFUZZ_CHECK(info.nProgramCount >= 0);
  MVFUZZ_CHECK(info.nProgramCount == 0 || info.pPrograms);
  for (int p = 0; p < info.nProgramCount; ++p) {
    const ProgramInfo& program = info.pPrograms[p];
    Touch(&program, sizeof(program));
    MVFUZZ_CHECK(program.nVideoCount >= 0 && program.nAudioCount >= 0);
    MVFUZZ_CHECK(program.nVideoCount == 0 || program.pVideoStreams);
    MVFUZZ_CHECK(program.nAudioCount == 0 || program.pAudioStreams);
    for (int i = 0; i < program.nVideoCount; ++i) CheckStream(program.pVideoStreams[i]);
    for (int i = 0; i < program.nAudioCount; ++i) CheckStream(program.pAudioStreams[i]);
    if (program.nSubPicCount > 0) {
      MVFUZZ_CHECK(program.pSubPicStreams);
      Touch(program.pSubPicStreams, sizeof(SubPicStreamInfo) * size_t(program.nSubPicCount));
    }
    if (program.nChapterCount > 0) {
      MVFUZZ_CHECK(program.pChapters);
      Touch(program.pChapters, sizeof(ChapterInfo) * size_t(program.nChapterCount));
    }
  }
}

struct StreamRef {
  int32_t type;
  uint32_t id;
};

class DemuxRun {
 public:
  DemuxRun(const DEMUX_INFO& row, void* demux, size_t fileBytes)
      : m_row(row), m_demux(demux), m_fileBytes(fileBytes) {}
  ~DemuxRun() {
    if (m_row.Destroy) m_row.Destroy(m_demux);
  }
  DemuxRun(const DemuxRun&) = delete;
  DemuxRun& operator=(const DemuxRun&) = delete;

  void Run(std::vector<StreamRef> streams, double seconds) {
    // Without a description there is no stream id to ask for; 0 it is.
    if (streams.empty()) streams.push_back({MEDIA_BLOCK_VIDEO, 0});
    const int32_t maxBlock = m_row.GetMaxBlockSize ? m_row.GetMaxBlockSize(m_demux) : 0;
    MVFUZZ_CHECK(maxBlock >= 0 && maxBlock <= kMaxBlockSize);
    for (const StreamRef& s : streams) ExtraData(s.id);
    if (maxBlock <= 0 || !m_row.GetBlock) return;
    m_buffer.assign(size_t(maxBlock), 0);

    const uint32_t first = streams[0].id;
    // As the decoder objects open a stream: rewind by block, read it all.
    int64_t blocks = 0;
    for (const StreamRef& s : streams) {
      Seek(0, DEMUX_SEEK_BLOCK, s.id);
      blocks = std::max(blocks, Pass(s, STREAM_GET_STREAM, -1));
    }
    Seek(0, DEMUX_SEEK_BLOCK, first);
    blocks = std::max(blocks, Pass({MEDIA_BLOCK_VIDEO, first}, STREAM_GET_NEXT, -1));

    const int64_t end = std::isfinite(seconds) && seconds > 0 && seconds < 1e9
                            ? int64_t(seconds * 1e7)
                            : int64_t(3600) * 10000000;
    const int64_t times[] = {end / 2, 0, end + 10000000, -10000000, INT64_MAX, INT64_MIN};
    const int64_t indexes[] = {blocks / 2, 0, blocks + 10, -5, INT64_MAX};
    for (const StreamRef& s : streams) {
      for (int64_t t : times) {
        Seek(t, DEMUX_SEEK_TIME, s.id);
        Pass(s, STREAM_GET_STREAM, kReadsAfterSeek);
      }
      Seek(end / 2, DEMUX_SEEK_TIME_ALT, s.id);
      Pass(s, STREAM_GET_NEXT, kReadsAfterSeek);
      for (int64_t i : indexes) {
        Seek(i, DEMUX_SEEK_BLOCK, s.id);
        Pass(s, STREAM_GET_STREAM, kReadsAfterSeek);
      }
    }
  }

 private:
  void ExtraData(uint32_t id) {
    if (!m_row.GetExtraData) return;
    EXTRA_DATA* extra = m_row.GetExtraData(m_demux, id);
    if (!extra) return;
    for (int i = 0; i < 8; ++i) {
      MVFUZZ_CHECK(extra->nSize[i] >= 0);
      MVFUZZ_CHECK(extra->nSize[i] == 0 || extra->pData[i]);
      if (extra->pData[i]) Touch(extra->pData[i], size_t(extra->nSize[i]));
    }
    AVReleaseExtraData(extra);
  }

  void Seek(int64_t position, int32_t flags, uint32_t id) {
    if (m_row.Seek) m_row.Seek(m_demux, position, flags, id);
  }

  // Blocks until the end (limit -1) or `limit` of them. A demuxer that gives
  // more blocks than the file has bytes never stops.
  int64_t Pass(const StreamRef& s, STREAM_GET_FLAG flag, int limit) {
    int64_t count = 0;
    while (limit < 0 || count < limit) {
      MEDIA_BLOCK block{};
      block.nType = s.type;
      block.dwStreamID = s.id;
      block.pBuffer = m_buffer.data();
      block.nDataEnd = int32_t(m_buffer.size());
      block.nDataOffset = 0;
      if (m_row.GetBlock(m_demux, &block, flag) != 1) break;
      MVFUZZ_CHECK(block.pBuffer == m_buffer.data());
      MVFUZZ_CHECK(block.nDataOffset >= 0 && block.nDataOffset <= block.nDataEnd);
      MVFUZZ_CHECK(size_t(block.nDataEnd) <= m_buffer.size());
      Touch(block.pBuffer + block.nDataOffset, size_t(block.nDataEnd - block.nDataOffset));
      ++count;
      MVFUZZ_CHECK(uint64_t(count) <= m_fileBytes + 1);
    }
    return count;
  }

  DEMUX_INFO m_row;
  void* m_demux;
  size_t m_fileBytes;
  std::vector<uint8_t> m_buffer;
};

std::vector<StreamRef> StreamsOf(const ProgramInfo* program) {
  std::vector<StreamRef> out;
  if (!program) return out;
  for (int i = 0; i < program->nVideoCount && out.size() < size_t(kMaxStreams); ++i)
    out.push_back({MEDIA_BLOCK_VIDEO, program->pVideoStreams[i].dwStreamID});
  for (int i = 0; i < program->nAudioCount && out.size() < size_t(kMaxStreams); ++i)
    out.push_back({MEDIA_BLOCK_AUDIO, program->pAudioStreams[i].dwStreamID});
  return out;
}

void Demux(const DEMUX_INFO& row, const std::vector<uint8_t>& bytes, const wchar_t* name,
           uint32_t fourcc, const ProgramInfo* program, double seconds) {
  if (!row.Create) return;
  // The host opens a reader of its own for each demuxer.
  mvtest::MemoryStreamReader reader(bytes, -1, name);
  const DEMUX_PARAM param{program ? program->dwProgramID : 0, 0};
  void* demux = row.Create(*reader.Reader(), fourcc, 0, &param);
  if (!demux) return;
  DemuxRun run(row, demux, bytes.size());
  run.Run(StreamsOf(program), seconds);
}

}  // namespace

void InitDemuxPlugin(const char* plugin) {
  UseAppFolder();
  AVInitDecodeAdapter();
  const std::string path = std::string("Spliters/") + plugin;
  g_infoRows = TableRows<FILE_INFO>(path.c_str(), "QueryMediaInfo");
  g_demuxRows = TableRows<DEMUX_INFO>(path.c_str(), "QueryDemuxFormatList");
}

bool DriveDemuxPlugin(const uint8_t* data, size_t size, const wchar_t* name) {
  const std::vector<uint8_t> bytes(data, data + size);
  InfoPtr info;
  {
    mvtest::MemoryStreamReader reader(bytes, -1, name);
    STREAM_READER* r = reader.Reader();
    for (const FILE_INFO& row : g_infoRows) {
      if (!row.GetFileInfo) continue;
      r->Seek(r->hStream, 0, 0);
      InfoPtr got(row.GetFileInfo(*r));
      if (!got) continue;
      CheckInfo(*got);
      if (!info) info = std::move(got);
    }
  }
  for (const DEMUX_INFO& row : g_demuxRows) {
    if (info && row.dwFourCC == info->dwFourCC) {
      for (int p = 0; p < info->nProgramCount && p < kMaxPrograms; ++p)
        Demux(row, bytes, name, info->dwFourCC, &info->pPrograms[p], info->dDuration);
    } else if (!info) {
      // A caller may name the format itself; the demuxer must then judge
      // the file on its own.
      Demux(row, bytes, name, row.dwFourCC, nullptr, 0);
    }
  }
  return info != nullptr;
}

}  // namespace mvfuzz
