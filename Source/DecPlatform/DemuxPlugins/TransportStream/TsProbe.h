#pragma once
// The probe of the transport stream demuxer: packet size, programs and
// streams from the PAT and PMT, stream details from the codec plug-ins,
// start times and durations.
#include <cstdint>

#include "DecoderHub/CodecParsers.h"
#include "MediaInfo.h"
#include "StreamReader.h"
#include "ReaderView.h"

// One row of the program-map stream types this demuxer knows.
struct TsStreamType {
  int streamType;
  uint32_t fourcc;
  AV_STREAM_TYPE kind;  // 0: no stream is made
  const char* name;
  const char* description;
};

// The first row for a program-map stream_type, or null.
const TsStreamType* FindStreamType(int streamType);

// Appends the stream of a program-map entry (nothing for unknown types).
void AddStream(ProgramInfo* program, int streamType, int pid);

// 1 when every stream's parameters are complete (or cannot be completed).
int MediaInfoFinish(const MEDIA_FILE_INFO* info);

// A duration estimate (seconds) from the video bit rate over the first
// `seconds` of the file; 0 when there is no estimate.
double GetAvgLength(const ReaderView& reader, const MEDIA_FILE_INFO* info, int packetSize,
                    int startOffset, double seconds, int* unused);

// The record of a transport stream file, or null; the codec parsers give
// the streams' details. On success the packet size and start offset go
// through the pointers, and the reader stands at the first packet.
MEDIA_FILE_INFO* TSGetFileInfo(const STREAM_READER* reader, const CodecParsers& parsers,
                               int* packetSize, int* startOffset);
MEDIA_FILE_INFO* TSGetFileInfo(const STREAM_READER* reader, const CodecParsers& parsers);
