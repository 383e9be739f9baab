// Opening a program stream: recognition, stream discovery, first and last
// time stamps, codec details and the record's final figures.
#include "MpegDemux.h"

#include <algorithm>
#include <cinttypes>
#include <cstring>
#include <cwchar>

#include "LogClient.h"
#include "LpcmFormat.h"
#include "PsFileCheck.h"
#include "PsPasses.h"
#include "StartCodes.h"

namespace ps {

namespace {

// DiscoverStreams reads at most this many blocks from the front, so a stream that first appears
// later is never registered.
constexpr int kDiscoveryBlocks = 300;
// ReadVideoDetails stops after this many blocks from the stream's first block, or sooner once
// width, height and frame rate are all known.
constexpr int kVideoDetailBlocks = 300;
// ReadAudioDetails stops after this many blocks, or sooner once sample rate, channels and bits per
// sample are all known.
constexpr int kAudioDetailBlocks = 100;
// DiscoverStreams skips further stream ids of one kind once this many are registered.
constexpr int kMaxStreamsPerKind = 100;
// Analys reads a window of this many bytes twice.
constexpr int kAnalysBytes = 20480;
// FindLastTime uses its smaller settings below this length: 10240-byte steps and 5-block windows
// instead of 20480 and 10.
constexpr int64_t kShortFileLimit = 20971521;  // 20 MiB + 1
// Size of the sample buffer that ReadAudioDetails hands to the audio parser, so each parse sees at
// most this many payload bytes.
constexpr int kAudioBlockSize = 4096;

// One row of display names for a fourcc, used for both the file record and each stream's codec
// names.
struct StreamNames {
  uint32_t fourcc;
  const wchar_t* name;
  const wchar_t* desc;
};
constexpr StreamNames kNames[] = {
    {kFourCCMpeg1Video, L"MPEG-1 Video", L"MPEG-1 Video File"},
    {kFourCCMpeg2Video, L"MPEG-2 Video", L"MPEG-2 Video File"},
    {kFourCCAac, L"AAC AUDIO", L"AAC"},
    {kFourCCMpegAudio, L"MPEG-2 AUDIO", L"MPEG-1 Layer-2 Audio"},
    {kFourCCAc3, L"AC-3 Audio", L"AC-3 Audio Stream"},
    {kFourCCDts, L"DTS Audio", L"DTS Audio Stream"},
    {kFourCCLpcm, L"LPCM Audio", L"LPCM Audio "},
};

// Linear search; a fourcc missing from the table gives nullptr, and callers then leave the names
// as they were.
const StreamNames* NamesOf(uint32_t fourcc) {
  for (const auto& n : kNames)
    if (n.fourcc == fourcc) return &n;
  return nullptr;
}

template <size_t N>
void CopyName(wchar_t (&to)[N], const wchar_t* from) {
  // wcsncpy leaves the target unterminated when the source fills it.
  wcsncpy(to, from, N - 1);
  // The last slot is forced to zero, so a name too long for the field is cut to N-1 characters.
  to[N - 1] = 0;
}

// The second LPCM header byte; the reserved quantization is described as
// 16 bits.
void ReadLpcmHeader(uint8_t b, StreamInfo& s) {
  // Worked example: 48000 Hz, 2 channels and 16 bits give a bit rate of 1,536,000 and 192,000
  // bytes per second.
  const LpcmFormat f = ReadLpcmFormat(b);
  xAudioInfo& a = s.audioInfo;
  a.nBitsPerSample = f.bitsPerSample ? f.bitsPerSample : 16;
  a.nSampleRate = f.sampleRate;
  a.nChannels = f.channels;
  const int64_t bitrate = int64_t(a.nSampleRate) * a.nChannels * a.nBitsPerSample;
  a.nBytesPerSecond = int32_t(bitrate / 8);
  s.nBitrate = int32_t(bitrate);
}

}  // namespace

CMPEGDemux::CMPEGDemux(const CodecParsers& parsers) : m_parsers(parsers) {}

// Close releases the info record, so destroying an open demux frees it as well.
CMPEGDemux::~CMPEGDemux() { Close(); }

int CMPEGDemux::EnableMultiThread(unsigned enable) { return m_reader.EnableReadAhead(enable); }

// Puts every member back in its closed state; Open calls it first, so opening a second file on the
// same object starts from scratch.
void CMPEGDemux::Close() {
  m_reader = ReaderView();
  if (m_info) AVInfoRelease(m_info);
  m_info = nullptr;
  m_baseOffset = 0;
  m_fileLength = 0;
  m_totalBitrate = 0;
  m_duration = 0;
  m_block.clear();
  // With the block buffer empty, GetBlock returns 0 until FinishFigures allocates it again.
  m_block.shrink_to_fit();
  m_videoBuffer.reset();
  m_audioBuffer.reset();
  m_videoFirstBlock.clear();
  m_audioFirstBlock.clear();
  // -1 means no reference stream, which turns off the reference parse in GetBlock and the
  // look-ahead.
  m_referenceId = -1;
  ResetParsers();
  ResetRepairState();
}

// Packet state cannot run on across a change of position, so this runs after a seek and at the end
// of a successful Open.
void CMPEGDemux::ResetParsers() {
  m_dataParser.Reset();
  m_referenceParser.Reset();
  m_lpcmCut = LpcmHeaderCut();
}

double CMPEGDemux::MediaLen() {
  if (m_totalBitrate <= 0) return -1;
  // The division is done on integers before the conversion, so the result is truncated to whole
  // seconds: 10,000,000 bytes at 3,000,000 bits/s gives 80,000,000 / 3,000,000 = 26, not 26.67.
  m_duration = double(m_fileLength * 8 / m_totalBitrate);
  return m_duration;
}

// Second test for files whose header check is undecided: it looks for the first start code a
// quarter of the way into the file, then re-reads from just past it and requires the start-code
// count in the next window to reach 4.
bool CMPEGDemux::Analys() {
  std::vector<uint8_t> buf(kAnalysBytes);
  const int64_t quarter = m_fileLength / 4;
  if (!m_reader.Seek(quarter)) return false;
  int n = m_reader.Read(buf.data(), int(buf.size()));
  if (n <= 0) return false;
  const size_t first = FindStartCode(buf.data(), size_t(n));
  if (first >= size_t(n)) return false;
  // Starts the second window after the first prefix, so that prefix is not counted again.
  if (!m_reader.Seek(quarter + int64_t(first + kStartCodePrefixSize))) return false;
  n = m_reader.Read(buf.data(), int(buf.size()));
  if (n <= 0) return false;
  return CountStartCodePrefixes(buf.data(), size_t(std::min<int>(n, kAnalysBytes)), 4) >= 4;
}

int CMPEGDemux::Open(const STREAM_READER* reader, uint32_t /*fourcc*/, DEMUX_STYLE /*style*/) {
  Close();
  const ReaderView view(reader);
  // A reader view that is not Measurable is refused before anything is allocated.
  if (!view.Measurable()) return 0;
  // Created before recognition because ReadAudioDetails fills it; the video buffer is created only
  // in FinishFigures.
  m_audioBuffer = std::make_unique<MTBufferStream>(0x3000);
  m_reader = view;
  // A negative reported length is treated as an empty file.
  m_fileLength = std::max<int64_t>(0, m_reader.Length());

  std::vector<uint8_t> head(kBlockSize);
  int n = 0;
  // If the seek fails, n stays 0 and the header check sees no bytes.
  if (m_reader.Seek(0)) n = ReadBlock(head.data());
  const int check = JudgeOtherFileHeard(head.data(), size_t(n));
  // kFileNotOurs rejects the file outright; kFileUnknown still passes if Analys finds enough start
  // codes.
  if (check == kFileNotOurs || (check == kFileUnknown && !Analys())) {
    LogEx(L"MPEG system: not a program stream (%lld bytes)", (long long)m_fileLength);
    Close();
    return 0;
  }

  m_reader.Seek(0);
  // Read-ahead stays off during the analysis passes; only a successful FinishFigures turns it back
  // on.
  m_reader.EnableReadAhead(0);
  m_info = AVInfoCreate();
  // A single program; Streams and FinishFigures read it as pPrograms[0].
  ProgramInfo* program = m_info ? AVInfoAddProgram(m_info, 1, 1) : nullptr;
  if (!program) {
    Close();
    return 0;
  }
  m_dataParser.Reset();
  m_reader.Seek(m_baseOffset);

  DiscoverStreams(program);
  // Taken after discovery, once the record's stream arrays are complete; video entries come first,
  // then audio.
  std::vector<StreamRef> streams = Streams();
  MeasureTimes(streams);
  // Video details run first because they set the file record's fourcc and format names.
  for (StreamRef& s : streams)
    if (s.video) ReadVideoDetails(s);
  for (StreamRef& s : streams)
    if (!s.video) ReadAudioDetails(s);
  // Fails only when the summed bit rate of all streams is 0.
  if (!FinishFigures(streams)) {
    LogEx(L"MPEG system: no stream with a known bit rate (%d video, %d audio)",
          program->nVideoCount, program->nAudioCount);
    Close();
    return 0;
  }
  return 1;
}

// Each stream id is registered once, together with the index of the block where it first appeared,
// so that later passes can seek straight to that block.
void CMPEGDemux::DiscoverStreams(ProgramInfo* program) {
  // Indexed by the 8-bit id. An id is marked seen before any test, so an id rejected once, for
  // example without its family head, is never reconsidered.
  std::array<bool, 256> seen{};
  std::vector<uint8_t> block(kBlockSize);
  for (int b = 0; b < kDiscoveryBlocks; ++b) {
    const int n = ReadBlock(block.data());
    if (n <= 0) break;
    StreamListPass pass;
    m_dataParser.ParseBlock(block.data(), size_t(n), pass);
    for (const MediaFcc& e : pass.list) {
      if (seen[e.ident]) continue;
      seen[e.ident] = true;
      // Video is kind 1 with id 0xE0 and up; audio is kind 2 with id 0x80 to 0xC7.
      const bool video = e.kind == 1 && e.ident >= 0xE0;
      const bool audio = e.kind == 2 && e.ident >= 0x80 && e.ident <= 0xC7;
      if (!video && !audio) continue;
      if (!HasFamilyHead(pass.list.data(), pass.list.size(), e.ident)) continue;  // 0xE1 only beside 0xE0, and so on
      std::vector<int64_t>& firsts = video ? m_videoFirstBlock : m_audioFirstBlock;
      if (int(firsts.size()) >= kMaxStreamsPerKind) continue;
      // A failed add leaves the first-block list unchanged, which keeps it in step by index with
      // the record's stream arrays, as Streams requires.
      if (!AVInfoAddStream(program, video ? AV_STREAM_TYPE_VIDEO : AV_STREAM_TYPE_AUDIO, e.ident,
                           e.fourcc))
        continue;
      firsts.push_back(b);
    }
    // A short read marks the end of the file.
    if (n < int(kBlockSize)) break;
  }
}

std::vector<CMPEGDemux::StreamRef> CMPEGDemux::Streams() {
  std::vector<StreamRef> out;
  ProgramInfo& p = m_info->pPrograms[0];
  // startFound starts false; MeasureTimes sets it.
  for (int i = 0; i < p.nVideoCount; ++i) out.push_back({&p.pVideoStreams[i], true, m_videoFirstBlock[size_t(i)], false});
  for (int i = 0; i < p.nAudioCount; ++i) out.push_back({&p.pAudioStreams[i], false, m_audioFirstBlock[size_t(i)], false});
  return out;
}

// Rescans from the base offset for every stream. firstBlock becomes the first block whose pass
// shows the stream's fourcc, which can differ from the block found in discovery. The time comes
// from the first block that carries one.
bool CMPEGDemux::FindFirstTime(StreamRef& s, uint32_t* first) {
  m_dataParser.Reset();
  if (!m_reader.Seek(m_baseOffset)) return false;
  std::vector<uint8_t> block(kBlockSize);
  bool firstBlockSet = false;
  // Bounded by the file: every round reads one block or ends.
  for (int64_t b = 0;; ++b) {
    const int n = ReadBlock(block.data());
    if (n <= 0) return false;
    // A new pass for each block, so its flags describe that block alone, while the parser keeps
    // packet state across blocks.
    TimeCodePass pass(uint8_t(s.info->dwStreamID), s.video, s.info->dwFourCC == kFourCCMpeg2Video);
    m_dataParser.ParseBlock(block.data(), size_t(n), pass);
    if (!firstBlockSet && pass.showsFourCC) {
      s.firstBlock = b;
      firstBlockSet = true;
    }
    if (pass.hasTime) {
      *first = pass.firstTime;
      return true;
    }
    if (n < int(kBlockSize)) return false;
  }
}

// Probes windows that step back from the end of the file, and the nearest window with a matching
// time wins. For a 50 MB file there are 20 windows of 10 blocks, 20480 bytes apart. A 5000-byte
// file has its first window start below zero, so it never finds a last time.
bool CMPEGDemux::FindLastTime(const StreamRef& s, uint32_t* last) {
  const bool shortFile = m_fileLength < kShortFileLimit;
  const int64_t step = shortFile ? 10240 : 20480;
  const int windowBlocks = shortFile ? 5 : 10;
  // For 1,048,576 bytes this gives min(100, 10240) = 100 windows.
  const int64_t windows = shortFile ? std::min<int64_t>(100, 10 * m_fileLength / 1024) : 20;
  std::vector<uint8_t> block(kBlockSize);
  for (int64_t j = 1; j <= windows; ++j) {
    const int64_t start = m_fileLength - step * j;
    if (start < 0) break;  // the later windows start earlier still
    if (!m_reader.Seek(start)) break;
    // A seek breaks packet continuity, so each window parses from a clean state.
    m_dataParser.Reset();
    for (int b = 0; b < windowBlocks; ++b) {
      const int n = ReadBlock(block.data());
      if (n <= 0) break;
      TimeCodePass pass(uint8_t(s.info->dwStreamID), s.video, s.info->dwFourCC == kFourCCMpeg2Video);
      m_dataParser.ParseBlock(block.data(), size_t(n), pass);
      if (pass.hasMatchingTime) {
        *last = pass.lastMatchingTime;
        return true;
      }
    }
  }
  return false;
}

// A stream without a first time gets duration 0 and keeps startFound false. When the measured span
// is under 0.01 s, including a last time before the first, video gets 0 and audio takes the last
// video stream's duration, since video comes first in the list.
void CMPEGDemux::MeasureTimes(std::vector<StreamRef>& streams) {
  double lastVideoDuration = 0;
  for (StreamRef& s : streams) {
    uint32_t first = 0;
    if (!FindFirstTime(s, &first)) {
      s.info->dDuration = 0;
      continue;
    }
    s.startFound = true;
    s.info->llStartTime = PtsTo100ns(first);
    uint32_t last = 0;
    double duration = 0;
    if (FindLastTime(s, &last)) duration = double(PtsTo100ns(last) - PtsTo100ns(first)) / 1e7;
    if (duration < 0.01) duration = s.video ? 0 : lastVideoDuration;
    if (s.video) lastVideoDuration = duration;
    s.info->dDuration = duration;
  }
}

// Each video stream with a known fourcc overwrites the file's format names, so the last such
// stream decides them.
void CMPEGDemux::ReadVideoDetails(StreamRef& s) {
  StreamInfo& info = *s.info;
  const StreamNames* names = NamesOf(info.dwFourCC);
  m_info->dwFourCC = kFourCCMpegSystem;
  if (names) {
    CopyName(m_info->szFormatName, names->name);
    CopyName(m_info->szFormatDesc, names->desc);
    CopyName(info.szCodecName, names->name);
    CopyName(info.szCodecDesc, names->desc);
  }
  // Without a video parser, or when the seek fails, only the names are set.
  if (!m_parsers.ParseVideo ||
      !m_reader.Seek(m_baseOffset + s.firstBlock * int64_t(kBlockSize)))
    return;
  std::vector<uint8_t> block(kBlockSize);
  for (int b = 0; b < kVideoDetailBlocks; ++b) {
    const xVideoInfo& v = info.videoInfo;
    if (v.nWidth && v.nHeight && v.dFrameRate != 0) break;
    const int n = ReadBlock(block.data());
    if (n <= 0) break;
    // Blocks without a start code are skipped but still count toward the limit.
    if (FindStartCode(block.data(), size_t(n)) < size_t(n)) {
      MEDIA_BLOCK mb{};
      mb.nType = MEDIA_BLOCK_VIDEO;
      mb.dwStreamID = info.dwStreamID;
      mb.llPTS = mb.llDTS = -1;
      mb.pBuffer = block.data();
      mb.nDataEnd = n;
      m_parsers.ParseVideo(info.dwFourCC, &mb, nullptr, &info.videoInfo, &info.nBitrate, nullptr);
    }
  }
}

// Each block is parsed on its own from its first pack header. The stream's payload is collected in
// m_audioBuffer, copied into sample, and handed to a parser chosen by fourcc.
void CMPEGDemux::ReadAudioDetails(StreamRef& s) {
  StreamInfo& info = *s.info;
  const uint8_t ident = uint8_t(info.dwStreamID);
  const bool aac = info.dwFourCC == kFourCCAac;
  PASER_DATA aacContext{};
  aacContext.dwFourCC = info.dwFourCC;

  std::vector<uint8_t> block(kBlockSize);
  std::vector<uint8_t> sample(kAudioBlockSize);
  if (m_parsers.ParseAudio && m_reader.Seek(m_baseOffset + s.firstBlock * int64_t(kBlockSize))) {
    for (int b = 0; b < kAudioDetailBlocks; ++b) {
      const xAudioInfo& a = info.audioInfo;
      if (a.nSampleRate && a.nChannels && a.nBitsPerSample) break;
      const int n = ReadBlock(block.data());
      if (n <= 0) break;

      // Each block on its own, from its first pack header.
      size_t from = 0;
      // Steps past each start code that is not a pack header; when the block has no pack header at
      // all, the whole block is parsed from 0.
      while ((from = FindStartCode(block.data(), size_t(n), from)) < size_t(n)) {
        if (IsStartCodeAt(block.data(), size_t(n), from, kPackStartCode)) break;
        from += kStartCodePrefixSize;
      }
      if (from >= size_t(n)) from = 0;
      // Emptied for every block, so the sample holds only this block's payload.
      m_audioBuffer->Reset();
      PsPacketParser parser;
      AudioSamplePass pass(ident, *m_audioBuffer);
      parser.ParseBlock(block.data() + from, size_t(n) - from, pass);
      // A negative start offset leaves nothing to parse in this block.
      if (pass.startOffset < 0) continue;

      MEDIA_BLOCK mb{};
      mb.nType = MEDIA_BLOCK_AUDIO;
      mb.dwStreamID = info.dwStreamID;
      mb.llPTS = mb.llDTS = -1;
      mb.pBuffer = sample.data();
      mb.nDataEnd = m_audioBuffer->GetData(sample.data(), kAudioBlockSize, 0);
      // Held within the data, so the scans below never begin past nDataEnd.
      mb.nDataOffset = std::min(pass.startOffset, mb.nDataEnd);
      const uint8_t* data = sample.data();

      if (info.dwFourCC == kFourCCAc3) {
        // Searches for the AC-3 sync word 0x0B 0x77; i + 4 <= nDataEnd keeps four bytes available
        // from the match.
        for (int i = mb.nDataOffset; i + 4 <= mb.nDataEnd; ++i) {
          if (data[i] == 0x0B && data[i + 1] == 0x77) {
            mb.nDataOffset = i;
            m_parsers.ParseAudio(info.dwFourCC, &mb, nullptr, &info.audioInfo, &info.nBitrate, nullptr);
            break;
          }
        }
      } else if (IsLpcmSubstream(ident) && info.dwFourCC == kFourCCLpcm) {
        // Needs at least two bytes from the offset, because the format is read from the second
        // header byte.
        if (mb.nDataOffset + 1 < mb.nDataEnd) ReadLpcmHeader(data[mb.nDataOffset + 1], info);
      } else {
        // The AAC context carries over between blocks in aacContext; any other codec is parsed
        // without one.
        if (aac) aacContext.context.nState = PARSE_STATE_BLOCK;
        m_parsers.ParseAudio(info.dwFourCC, &mb, aac ? &aacContext.context : nullptr, &info.audioInfo,
                             &info.nBitrate, nullptr);
      }
    }
  }
  // Leaves the shared buffer empty for the next stream and for later delivery.
  m_audioBuffer->Reset();
  if (const StreamNames* names = NamesOf(info.dwFourCC)) {
    CopyName(info.szCodecName, names->name);
    CopyName(info.szCodecDesc, names->desc);
  }
  // A last call with PARSE_STATE_LAST and no block closes the AAC context.
  if (aac && m_parsers.ParseAudio) {
    aacContext.context.nState = PARSE_STATE_LAST;
    m_parsers.ParseAudio(info.dwFourCC, nullptr, &aacContext.context, nullptr, nullptr, nullptr);
  }
}

bool CMPEGDemux::FinishFigures(std::vector<StreamRef>& streams) {
  ProgramInfo& program = m_info->pPrograms[0];
  program.dwAudioID = uint32_t(-1);
  m_referenceId = -1;

  // Start offsets are measured from the earliest start: video at 10,000,000 and audio at
  // 10,500,000 give the audio an offset of 500,000 (0.05 s). Streams without a start get 0.
  int64_t earliest = INT64_MAX;
  for (const StreamRef& s : streams)
    if (s.startFound) earliest = std::min(earliest, s.info->llStartTime);

  int64_t total = 0;
  double candidate = 0;
  for (StreamRef& s : streams) {
    // Negative bit rates count as zero.
    total += std::max<int32_t>(0, s.info->nBitrate);
    candidate = std::max(candidate, s.info->dDuration);
    s.info->llStartOffset = s.startFound ? s.info->llStartTime - earliest : 0;
    // The reference for time repair is the first audio stream with a positive duration.
    if (!s.video && m_referenceId < 0 && s.info->dDuration > 0) m_referenceId = int32_t(s.info->dwStreamID);
  }
  // A file whose time stamps restart below where they began measures no
  // duration, yet its audio still carries the time line to repair against.
  for (const StreamRef& s : streams)
    if (!s.video && m_referenceId < 0 && s.startFound) m_referenceId = int32_t(s.info->dwStreamID);
  if (m_referenceId >= 0) program.dwAudioID = uint32_t(m_referenceId);
  // Clamped so the sum fits the 32-bit fields.
  total = std::min<int64_t>(total, INT32_MAX);
  m_info->nBitrate = program.nBitrate = int32_t(total);
  m_totalBitrate = total;
  if (total == 0) return false;
  m_reader.EnableReadAhead(1);

  // An audio-only stream is a program stream all the same.
  if (!m_info->dwFourCC) m_info->dwFourCC = kFourCCMpegSystem;

  const double mediaLen = MediaLen();
  double duration = candidate;
  // Example: a measured 40 s against a MediaLen of 100 gives 100 > 80, so 100 s is used; a
  // measured 60 s gives 100 < 120, so 60 s is kept.
  if (candidate < 0.1 || mediaLen > 2 * candidate) duration = mediaLen;
  m_duration = duration;
  m_info->dDuration = program.dDuration = duration;
  for (StreamRef& s : streams) {
    // Stream durations below half the program's are raised to it. The video info always gets the
    // program duration, while the audio info keeps the stream's own.
    if (s.info->dDuration < 0.001 || s.info->dDuration < duration / 2) s.info->dDuration = duration;
    if (s.video)
      s.info->videoInfo.dDuration = duration;
    else
      s.info->audioInfo.dDuration = s.info->dDuration;
  }

  // Prepares for delivery: rewinds to the front, allocates the block and video buffers, and clears
  // parser and repair state so that GetBlock starts clean.
  m_reader.Seek(0);
  m_block.assign(kBlockSize, 0);
  m_videoBuffer = std::make_unique<MTBufferStream>(10240);
  ResetParsers();
  ResetRepairState();
  return true;
}

}  // namespace ps
