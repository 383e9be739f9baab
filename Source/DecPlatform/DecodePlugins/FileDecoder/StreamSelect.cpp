/*
 * Maps a decoder request onto the cached media description. A program is chosen by id, falling
 * back to the first. A video or audio stream of that program is then chosen by id with the same
 * fallback. Sub-picture streams have no fallback.
 */
#include "StreamSelect.h"

#include "CacheClient.h"

ProgramInfo* SelectProgram(MEDIA_FILE_INFO* info, const DecParam* param) {
  if (!info || !info->pPrograms || info->nProgramCount <= 0) return nullptr;
  // A null request asks for id 0, so without a program 0 the first is taken; negative ids become
  // large unsigned values.
  const uint32_t wanted = param ? uint32_t(param->nProgramID) : 0;
  for (int i = 0; i < info->nProgramCount; ++i)
    if (info->pPrograms[i].dwProgramID == wanted) return &info->pPrograms[i];
  return &info->pPrograms[0];
}

StreamInfo* SelectStream(ProgramInfo* program, int type, const DecParam* param) {
  if (!program) return nullptr;
  StreamInfo* streams = type == AV_STREAM_TYPE_VIDEO ? program->pVideoStreams : program->pAudioStreams;
  const int count = type == AV_STREAM_TYPE_VIDEO ? program->nVideoCount : program->nAudioCount;
  if (!streams || count <= 0) return nullptr;
  const uint32_t wanted = param ? uint32_t(param->nStreamID) : 0;
  for (int i = 0; i < count; ++i)
    if (streams[i].dwStreamID == wanted) return &streams[i];
  return &streams[0];
}

SubPicStreamInfo* SelectSubPicStream(ProgramInfo* program, const DecParam* param) {
  // A null request means no overlay, as does an id that no sub-picture stream carries.
  if (!program || !param || !program->pSubPicStreams) return nullptr;
  for (int i = 0; i < program->nSubPicCount; ++i)
    if (program->pSubPicStreams[i].dwStreamID == uint32_t(param->nSubPicStreamID))
      return &program->pSubPicStreams[i];
  return nullptr;
}

StreamInfo* SelectFileStream(const wchar_t* path, const DecParam* param, int type, MediaInfoPtr& info,
                             ProgramInfo** program) {
  info.reset(CacheGetMediaInfo(path, 0));
  *program = SelectProgram(info.get(), param);
  return SelectStream(*program, type, param);
}
