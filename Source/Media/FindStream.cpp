/*
 * Finds a stream by identifier across a record's programs. The non-const overload runs the const
 * search and casts the result back.
 */
#include "FindStream.h"

const StreamInfo* FindStream(const MEDIA_FILE_INFO* info, unsigned short id) {
  if (!info || !info->pPrograms) return nullptr;
  for (int32_t p = 0; p < info->nProgramCount; ++p) {
    const ProgramInfo& program = info->pPrograms[p];
    // Programs whose stream arrays are null are passed over, whatever their counts say.
    if (program.pVideoStreams)
      for (int32_t i = 0; i < program.nVideoCount; ++i)
        if (program.pVideoStreams[i].dwStreamID == id) return &program.pVideoStreams[i];
    if (program.pAudioStreams)
      for (int32_t i = 0; i < program.nAudioCount; ++i)
        if (program.pAudioStreams[i].dwStreamID == id) return &program.pAudioStreams[i];
  }
  return nullptr;
}

StreamInfo* FindStream(MEDIA_FILE_INFO* info, unsigned short id) {
  // The cast only removes const that the record itself never had.
  return const_cast<StreamInfo*>(FindStream(static_cast<const MEDIA_FILE_INFO*>(info), id));
}
