#pragma once
// Which program and stream of a file a decoder request means.
#include "DecoderInterfaces.h"
#include "HostHandles.h"
#include "Programs/MediaInfo.h"

// The program whose dwProgramID equals the request's, else the first; null
// when the record has none.
ProgramInfo* SelectProgram(MEDIA_FILE_INFO* info, const DecParam* param);
// The video (type 2) or audio (type 3) stream whose dwStreamID equals the
// request's, else the first; null when the program has none.
StreamInfo* SelectStream(ProgramInfo* program, int type, const DecParam* param);
// The sub-picture stream the request names; no fallback.
SubPicStreamInfo* SelectSubPicStream(ProgramInfo* program, const DecParam* param);
// What a decoder object opens: the file's description from the cache into
// info, the program the request names (into *program) and its stream of the
// given type; null when any of them is missing.
StreamInfo* SelectFileStream(const wchar_t* path, const DecParam* param, int type, MediaInfoPtr& info,
                             ProgramInfo** program);
