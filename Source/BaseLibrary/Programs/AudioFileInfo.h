#pragma once
// The media record of a file that is one audio stream, as the audio
// demuxers describe theirs: one program, one audio stream, and the names,
// bit rate and length on each level.
#include <cstdint>

#include "MediaInfo.h"
#include "PluginTable.h"

struct AudioFileRecord {
  uint32_t programID;  // the program's number and identifier, and its audio id
  uint32_t streamID;
  uint32_t fourcc;     // the file's and the stream's
  const wchar_t* formatName;
  const wchar_t* formatDesc;
  const wchar_t* codecName;
  const wchar_t* codecDesc;
  int32_t bitRate;  // the program's and the stream's
  double duration;  // seconds: the file's, the stream's and its audio's
  xAudioInfo audio;
};

// The record, or null without memory; the caller's, to release with
// AVInfoRelease. The program and the stream go through the pointers given,
// for what a format adds.
inline MEDIA_FILE_INFO* AVInfoCreateAudio(const AudioFileRecord& r, ProgramInfo** programOut = nullptr,
                                          StreamInfo** streamOut = nullptr) {
  MEDIA_FILE_INFO* info = AVInfoCreate();
  ProgramInfo* program = AVInfoAddProgram(info, r.programID, r.programID);
  StreamInfo* stream = AVInfoAddStream(program, AV_STREAM_TYPE_AUDIO, r.streamID, r.fourcc);
  if (!stream) {
    AVInfoRelease(info);
    return nullptr;
  }
  info->dwFourCC = r.fourcc;
  plugintable::CopyName(info->szFormatName, r.formatName);
  plugintable::CopyName(info->szFormatDesc, r.formatDesc);
  info->dDuration = r.duration;
  program->nBitrate = r.bitRate;
  program->dwAudioID = r.programID;
  plugintable::CopyName(stream->szCodecName, r.codecName);
  plugintable::CopyName(stream->szCodecDesc, r.codecDesc);
  stream->nBitrate = r.bitRate;
  stream->dDuration = r.duration;
  stream->llStartTime = 0;
  stream->llStartOffset = 0;
  stream->audioInfo = r.audio;
  stream->audioInfo.dDuration = r.duration;
  if (programOut) *programOut = program;
  if (streamOut) *streamOut = stream;
  return info;
}
