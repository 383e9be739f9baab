#pragma once
// Which program and stream of a file a decoder request means.
#include "DecoderInterfaces.h"
#include "Programs/MediaInfo.h"

// The program whose dwProgramID equals the request's, else the first; null
// when the record has none.
ProgramInfo* SelectProgram(MEDIA_FILE_INFO* info, const DecParam* param);
// The video (type 2) or audio (type 3) stream whose dwStreamID equals the
// request's, else the first; null when the program has none.
StreamInfo* SelectStream(ProgramInfo* program, int type, const DecParam* param);
// The sub-picture stream the request names; no fallback.
SubPicStreamInfo* SelectSubPicStream(ProgramInfo* program, const DecParam* param);
