#include "AviReader.h"

#include <algorithm>

#include "LogClient.h"

bool CAVIReader::Open(const STREAM_READER& reader) {
  if (m_flags & kOpened) Close();
  m_flags |= kReaderMode;
  if (!CAVInfo::Open(reader, 1)) return false;
  const bool video = vid_GetDecoder() != nullptr;
  const bool audio = aud_GetDecoder() != nullptr;
  return video || audio;
}

int CAVIReader::ReadVideoSample(uint32_t frame, void* buffer, uint32_t capacity) {
  const CIndexList* list = VideoIndex();
  if (!list || !buffer || frame >= vid_GetLength() || frame >= list->Count()) return 0;
  const SingleIndex& e = (*list)[frame];
  if (e.dwSize == 0) return 0;
  if (e.dwSize > capacity || e.dwSize > uint32_t(INT32_MAX)) {
    LogEx(L"[dmpRiffVideo] frame %u of %u bytes exceeds the %u-byte block", frame, e.dwSize,
          capacity);
    return 0;
  }
  return m_reader.ReadUpToAt(e.llPos, buffer, int(e.dwSize));
}

int CAVIReader::ReadAudioData(int64_t bytePos, void* buffer, uint32_t max) {
  const CIndexList* list = AudioIndex();
  if (!list || !aud_GetCount() || !buffer || bytePos < 0 || uint64_t(bytePos) >= list->Total())
    return 0;
  uint64_t sum = 0;
  size_t i = 0;
  while (i < list->Count() && sum < uint64_t(bytePos)) sum += (*list)[i++].dwSize;
  max = std::min<uint32_t>(max, uint32_t(INT32_MAX));
  if (sum > uint64_t(bytePos)) {
    const SingleIndex& e = (*list)[i - 1];
    const uint64_t inside = uint64_t(bytePos) - (sum - e.dwSize);
    const uint32_t count = uint32_t(std::min<uint64_t>(sum - uint64_t(bytePos), max));
    return m_reader.ReadUpToAt(e.llPos + int64_t(inside), buffer, int(count));
  }
  // Empty chunks (a writer's placeholders) hold no byte of the stream: the
  // next byte is in the next chunk with data, not at the end.
  while (i < list->Count() && (*list)[i].dwSize == 0) ++i;
  if (max == 0 || i >= list->Count()) return 0;
  const SingleIndex& e = (*list)[i];
  return m_reader.ReadUpToAt(e.llPos, buffer, int(std::min<uint32_t>(e.dwSize, max)));
}

int CAVIReader::ReadAudioDataByIndex(int64_t index, void* buffer, uint32_t max) {
  const CIndexList* list = AudioIndex();
  if (!list || !aud_GetCount() || !buffer || index < 0 || uint64_t(index) >= list->Count())
    return 0;
  const SingleIndex& e = (*list)[size_t(index)];
  if (e.dwSize > max || e.dwSize > uint32_t(INT32_MAX)) return -2;
  return m_reader.ReadUpToAt(e.llPos, buffer, int(e.dwSize));
}

int CAVIReader::GetAudioBlockNum() const {
  const CIndexList* list = AudioIndex();
  return list && aud_GetCount() ? int(list->Count()) : -1;
}

int CAVIReader::GetAudioBlockSize(int index) const {
  const CIndexList* list = AudioIndex();
  if (!list || !aud_GetCount() || index < 0 || size_t(index) >= list->Count()) return -1;
  return int((*list)[size_t(index)].dwSize);
}
