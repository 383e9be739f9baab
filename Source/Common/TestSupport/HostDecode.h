#pragma once
// For end-to-end tests of demuxer and codec plug-ins: describe a file and
// decode one of its audio streams through the demuxer and decoder hosts, the
// way the audio decoder object drives them. Include only from tests that
// link `demuxhost` and `decoderhub`.
#include <dlfcn.h>

#include <cstdint>
#include <string>
#include <vector>

#include "DecoderHub/DecoderHub.h"
#include "DemuxHost/DemuxHost.h"
#include "TestFiles.h"

namespace mvtest {

inline std::wstring Wide(const std::string& s) { return std::wstring(s.begin(), s.end()); }

// Whether a plug-in file is in the application folder ("Spliters/dmpX").
inline bool HavePlugin(const std::string& relative) {
  const std::string path = AppDir() + "/" + relative + ".dylib";
  void* h = dlopen(path.c_str(), RTLD_LAZY);
  if (h) dlclose(h);
  return h != nullptr;
}

// Loads both registries for the test's lifetime.
struct Hosts {
  Hosts() {
    AVInitDemuxAdapter();
    AVInitDecodeAdapter();
  }
  ~Hosts() {
    AVUninitDecodeAdapter();
    AVUninitDemuxAdapter();
  }
};

struct HostDecoded {
  bool opened = false;
  std::vector<int16_t> samples;
  std::vector<int64_t> times;
  std::vector<int32_t> durations;
  std::vector<int> sizes;
  int channels = 0;
  int sampleRate = 0;
};

// Decodes audio stream `index` of the first program. With seekTo >= 0 the
// demuxer is positioned there (100 ns) after the rewind, as a seek would.
inline HostDecoded DecodeAudioThroughHosts(const std::string& path, int index = 0,
                                           int64_t seekTo = -1) {
  HostDecoded out;
  const std::wstring wpath = Wide(path);
  MEDIA_FILE_INFO* info = AVGetMediaInfo(wpath.c_str());
  if (!info || info->nProgramCount < 1 || info->pPrograms[0].nAudioCount <= index) {
    AVReleaseMediaInfo(info);
    return out;
  }
  const ProgramInfo& program = info->pPrograms[0];
  const StreamInfo stream = program.pAudioStreams[index];
  DEMUX_PARAM param{program.dwProgramID, 0};
  DEMUX_HANDLE demux = AVDemuxFileCreate(wpath.c_str(), info->dwFourCC, 0, &param);
  AVReleaseMediaInfo(info);
  if (!demux) return out;
  EXTRA_DATA* extra = AVDemuxGetExtraData(demux, stream.dwStreamID);
  HAVDECODER decoder = AVDecoderInit(&stream, extra);
  AVDemuxReleaseExtraData(extra);
  const int maxBlock = AVDemuxGetMaxBlockSize(demux);
  MEDIA_BLOCK* block = maxBlock > 0 ? AVDemuxCreateBlock(3, maxBlock) : nullptr;
  if (decoder && block) {
    out.opened = true;
    block->dwStreamID = stream.dwStreamID;
    // As the audio decoder object opens: find the first time stamp, then
    // rewind to block 0.
    for (int guard = 0; guard < 100000; ++guard) {
      block->nDataEnd = maxBlock;
      if (!AVDemuxGetBlock(demux, block, 1)) break;
      if (block->llDTS != -1) break;
    }
    AVDemuxSeek(demux, 0, 4, stream.dwStreamID);
    if (seekTo >= 0) {
      AVDemuxSeek(demux, seekTo, 1, stream.dwStreamID);
      AVDecoderReset(decoder);
    }
    AVDemuxEnableMultiThread(demux, 1);
    for (int guard = 0; guard < 1000000; ++guard) {
      MEDIA_FRAME* frame = AVDecoderGetNextFrame(decoder);
      if (frame && frame->audio.nDataSize > 0) {
        const int16_t* p = reinterpret_cast<const int16_t*>(frame->audio.pData);
        out.samples.insert(out.samples.end(), p, p + frame->audio.nDataSize / 2);
        out.times.push_back(frame->llPTS);
        out.durations.push_back(frame->nDuration);
        out.sizes.push_back(frame->audio.nDataSize);
        out.channels = frame->audio.nChannels;
        out.sampleRate = frame->audio.nSampleRate;
        continue;
      }
      block->nDataEnd = maxBlock;
      block->nDataOffset = 0;
      if (!AVDemuxGetBlock(demux, block, 1)) break;
      if (AVDecoderPutData(decoder, block) == -1) break;
    }
  }
  AVDemuxDestroyBlock(block);
  AVDecoderClose(decoder);
  AVDemuxDestroy(demux);
  return out;
}

}  // namespace mvtest
