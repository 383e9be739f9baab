/*
 * Builds, copies and frees the media description records of MediaInfo.h with the C allocator, and
 * AVInfoCreate points pfnRelease at AVInfoRelease. Programs and streams are added by appending to
 * arrays that are reallocated on each change, so earlier pointers into an array no longer hold.
 * AVInfoRelease frees each program's arrays, then the program array and the record, and
 * AVInfoClone rebuilds a record through the same append calls.
 */
#include "MediaInfo.h"

#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

// Arrays grow by one record per append: callers keep pointers only until the
// next change, and the records stay plain C memory any library can free here.
template <typename T>
T* AppendCleared(T*& array, int32_t& count) {
  // Rejects a negative count and any count whose (count + 1) * sizeof(T) would pass int range; a
  // refused or failed append leaves the array and the count untouched.
  if (count < 0 || count >= INT_MAX / int(sizeof(T))) return nullptr;
  auto* grown = static_cast<T*>(calloc(size_t(count) + 1, sizeof(T)));
  if (!grown) return nullptr;
  if (array && count > 0) memcpy(grown, array, size_t(count) * sizeof(T));
  free(array);
  array = grown;
  // The new last record is already zeroed by calloc; the index uses the old count before it is
  // raised.
  return &array[count++];
}

template <typename T>
bool CopyArray(T*& dst, int32_t& dstCount, const T* src, int32_t srcCount) {
  // The destination is reset first, so an empty source or a failed malloc leaves null and 0 rather
  // than a stale pointer.
  dst = nullptr;
  dstCount = 0;
  if (!src || srcCount <= 0) return true;
  dst = static_cast<T*>(malloc(size_t(srcCount) * sizeof(T)));
  if (!dst) return false;
  memcpy(dst, src, size_t(srcCount) * sizeof(T));
  dstCount = srcCount;
  return true;
}

void FreeProgramArrays(ProgramInfo& program) {
  free(program.pVideoStreams);
  free(program.pAudioStreams);
  free(program.pSubPicStreams);
  free(program.pChapters);
  program.pVideoStreams = program.pAudioStreams = nullptr;
  program.pSubPicStreams = nullptr;
  program.pChapters = nullptr;
  program.nVideoCount = program.nAudioCount = program.nSubPicCount = program.nChapterCount = 0;
}

// Only types 2 and 3 have arrays; sub-picture, metadata and any other type give false.
bool StreamArrayOf(ProgramInfo* program, AV_STREAM_TYPE type, StreamInfo**& array,
                   int32_t*& count) {
  if (type == AV_STREAM_TYPE_VIDEO) {
    array = &program->pVideoStreams;
    count = &program->nVideoCount;
    return true;
  }
  if (type == AV_STREAM_TYPE_AUDIO) {
    array = &program->pAudioStreams;
    count = &program->nAudioCount;
    return true;
  }
  return false;
}

bool CloneStreams(ProgramInfo* program, AV_STREAM_TYPE type, const StreamInfo* src,
                  int32_t count) {
  for (int32_t i = 0; src && i < count; ++i) {
    // The array decides where the copy goes; the whole record then follows.
    StreamInfo* s = AVInfoAddStream(program, type, src[i].dwStreamID, src[i].dwFourCC);
    if (!s) return false;
    memcpy(s, &src[i], sizeof(StreamInfo));
  }
  return true;
}

}  // namespace

MV_CAPI MEDIA_FILE_INFO* AVInfoCreate() {
  auto* info = static_cast<MEDIA_FILE_INFO*>(calloc(1, sizeof(MEDIA_FILE_INFO)));
  if (info) info->pfnRelease = &AVInfoRelease;
  return info;
}

MV_CAPI void AVInfoRelease(MEDIA_FILE_INFO* info) {
  if (!info) return;
  for (int32_t i = 0; info->pPrograms && i < info->nProgramCount; ++i)
    FreeProgramArrays(info->pPrograms[i]);
  free(info->pPrograms);
  free(info);
}

MV_CAPI ProgramInfo* AVInfoAddProgram(MEDIA_FILE_INFO* info, uint32_t programNumber,
                                      uint32_t programID) {
  if (!info) return nullptr;
  ProgramInfo* program = AppendCleared(info->pPrograms, info->nProgramCount);
  if (!program) return nullptr;
  program->dwProgramNumber = programNumber;
  program->dwProgramID = programID;
  return program;
}

MV_CAPI StreamInfo* AVInfoAddStream(ProgramInfo* program, AV_STREAM_TYPE type,
                                    uint32_t streamID, uint32_t fourcc) {
  if (!program) return nullptr;
  StreamInfo** array = nullptr;
  int32_t* count = nullptr;
  if (!StreamArrayOf(program, type, array, count)) return nullptr;
  StreamInfo* stream = AppendCleared(*array, *count);
  if (!stream) return nullptr;
  stream->nType = type;
  stream->dwStreamID = streamID;
  stream->dwFourCC = fourcc;
  return stream;
}

MV_CAPI int AVInfoEraseStream(ProgramInfo* program, AV_STREAM_TYPE type, uint32_t streamID) {
  if (!program) return 0;
  StreamInfo** array = nullptr;
  int32_t* count = nullptr;
  // A type with no array reports 1 although nothing changes; an empty or null array reports 0.
  if (!StreamArrayOf(program, type, array, count)) return 1;
  if (*count <= 0 || !*array) return 0;
  if (*count == 1) {
    // A lone stream goes whatever its identifier.
    free(*array);
    *array = nullptr;
    *count = 0;
    return 1;
  }
  // Only the first matching id goes: ids {4, 8, 4} erasing 4 leave {8, 4}.
  int32_t victim = -1;
  for (int32_t i = 0; i < *count; ++i) {
    if ((*array)[i].dwStreamID == streamID) {
      victim = i;
      break;
    }
  }
  if (victim < 0) return 0;
  // A shorter array is built before the old one is freed, so a failed calloc leaves the streams as
  // they were and returns 0. Example: count 3, victim 1 copies record 0, then 3 - 1 - 1 = 1 record
  // from index 2 into slot 1.
  auto* shrunk = static_cast<StreamInfo*>(calloc(size_t(*count) - 1, sizeof(StreamInfo)));
  if (!shrunk) return 0;
  memcpy(shrunk, *array, size_t(victim) * sizeof(StreamInfo));
  memcpy(shrunk + victim, *array + victim + 1, size_t(*count - victim - 1) * sizeof(StreamInfo));
  free(*array);
  *array = shrunk;
  --*count;
  return 1;
}

MV_CAPI SubPicStreamInfo* AVInfoAddSubPicStream(ProgramInfo* program, SUPPIC_TYPE type,
                                                uint32_t streamID, uint32_t fourcc) {
  if (!program) return nullptr;
  SubPicStreamInfo* sub = AppendCleared(program->pSubPicStreams, program->nSubPicCount);
  if (!sub) return nullptr;
  sub->nType = type;
  sub->dwStreamID = streamID;
  sub->dwFourCC = fourcc;
  return sub;
}

MV_CAPI void AVInfoInitChapters(ProgramInfo* program, int count) {
  // Counts of 0 or less, and counts whose byte size would pass int range, leave the existing
  // chapters as they are.
  if (!program || count <= 0 || count >= INT_MAX / int(sizeof(ChapterInfo))) return;
  // Cleared, because the records later travel into cache files whole.
  auto* chapters = static_cast<ChapterInfo*>(calloc(size_t(count), sizeof(ChapterInfo)));
  if (!chapters) return;
  // The old array is freed only once the new one exists, so a failed calloc keeps the old chapters
  // and count.
  free(program->pChapters);
  program->pChapters = chapters;
  program->nChapterCount = count;
}

MV_CAPI MEDIA_FILE_INFO* AVInfoClone(const MEDIA_FILE_INFO* src) {
  if (!src) return nullptr;
  MEDIA_FILE_INFO* info = AVInfoCreate();
  if (!info) return nullptr;
  info->dwFourCC = src->dwFourCC;
  // The name arrays are copied whole, bytes past the terminator included; dwLibFourCC stays 0 from
  // AVInfoCreate.
  memcpy(info->szFormatName, src->szFormatName, sizeof(info->szFormatName));
  memcpy(info->szFormatDesc, src->szFormatDesc, sizeof(info->szFormatDesc));
  info->nBitrate = src->nBitrate;
  info->dDuration = src->dDuration;
  for (int32_t i = 0; src->pPrograms && i < src->nProgramCount; ++i) {
    const ProgramInfo& from = src->pPrograms[i];
    ProgramInfo* to = AVInfoAddProgram(info, from.dwProgramNumber, from.dwProgramID);
    bool ok = to != nullptr;
    if (ok) {
      to->dwReserved1 = from.dwReserved1;
      to->dwReserved2 = from.dwReserved2;
      to->dDuration = from.dDuration;
      to->nBitrate = from.nBitrate;
      to->dwAudioID = from.dwAudioID;
      // Video and audio records go through AVInfoAddStream, so each lands in the array for its
      // type; sub-pictures and chapters are plain byte copies. Any failure releases the partly
      // built copy and returns null.
      ok = CloneStreams(to, AV_STREAM_TYPE_VIDEO, from.pVideoStreams, from.nVideoCount) &&
           CloneStreams(to, AV_STREAM_TYPE_AUDIO, from.pAudioStreams, from.nAudioCount) &&
           CopyArray(to->pSubPicStreams, to->nSubPicCount, from.pSubPicStreams,
                     from.nSubPicCount) &&
           CopyArray(to->pChapters, to->nChapterCount, from.pChapters, from.nChapterCount);
    }
    if (!ok) {
      AVInfoRelease(info);
      return nullptr;
    }
  }
  return info;
}

MV_CAPI void* AVMalloc(int size) {
  if (size < 0) return nullptr;
  // A size of 0 still asks for one byte, so a block to free comes back.
  return malloc(size_t(size > 0 ? size : 1));
}

MV_CAPI void AVFree(void* block) { free(block); }

MV_CAPI EXTRA_DATA* AVMallocExtraData() {
  return static_cast<EXTRA_DATA*>(calloc(1, sizeof(EXTRA_DATA)));
}

MV_CAPI void AVReleaseExtraData(EXTRA_DATA* data) {
  if (!data) return;
  // All eight entries are freed; unused ones are null from calloc, and free(nullptr) does nothing.
  for (unsigned char* buffer : data->pData) free(buffer);
  free(data);
}
