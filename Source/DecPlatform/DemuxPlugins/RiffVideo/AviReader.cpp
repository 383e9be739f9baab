/*
 * Reads samples of an AVI file through the indexes that CAVInfo builds, always in reader mode.
 * Each video frame is one index entry. Audio is read either as one byte stream, located by summing
 * chunk sizes, or as numbered chunks. Key-frame lookups binary-search the video index's key list,
 * which they get through KeyFramesOf. Decoding depends on m_inputFormat, m_outputFormat and the
 * initialised flag, and ResetData clears all three on Open, on Close and on each successful video
 * stream switch.
 */
#include "AviReader.h"

#include <algorithm>
#include <cstring>

#include "AviDib.h"

#include "LogClient.h"

// Opening an opened reader closes it first, and the reader-mode flag is set before CAVInfo::Open
// runs. A file that parses but has neither a video nor an audio decoder still counts as a failure.
bool CAVIReader::Open(const STREAM_READER& reader) {
  if (m_flags & kOpened) Close();
  ResetData();
  m_flags |= kReaderMode;
  if (!CAVInfo::Open(reader, 1)) return false;
  const bool video = vid_GetDecoder() != nullptr;
  const bool audio = aud_GetDecoder() != nullptr;
  return video || audio;
}

// Reads the whole sample or nothing, so a sample larger than capacity is refused rather than cut.
// The INT32_MAX bound keeps the size within the int that ReadUpToAt takes. The result is whatever
// ReadUpToAt returns.
int CAVIReader::ReadVideoSample(uint32_t frame, void* buffer, uint32_t capacity) {
  const CIndexList* list = VideoIndex();
  // The header length and the index count can disagree, so frame must be below both.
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

// Finds the chunk that holds bytePos by summing chunk sizes from the first chunk, then reads from
// there up to that chunk's end and never past it. For example, with sizes 100, 0, 50 and bytePos
// 120, the sum first passes 120 at the third chunk (150), so reading starts 20 bytes into that
// chunk and returns at most 30 bytes.
int CAVIReader::ReadAudioData(int64_t bytePos, void* buffer, uint32_t max) {
  const CIndexList* list = AudioIndex();
  if (!list || !aud_GetCount() || !buffer || bytePos < 0 || uint64_t(bytePos) >= list->Total())
    return 0;
  uint64_t sum = 0;
  size_t i = 0;
  while (i < list->Count() && sum < uint64_t(bytePos)) sum += (*list)[i++].dwSize;
  // Clamping max keeps the int casts below from overflowing.
  max = std::min<uint32_t>(max, uint32_t(INT32_MAX));
  // If sum is above bytePos, the position lies inside chunk i-1. If sum equals bytePos, the
  // position is the first byte of a later chunk: bytePos 100 in the example ends the loop with i
  // at the empty chunk, and the skip below moves on to the third chunk.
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

// Works by chunk number, not by byte, and reads the whole chunk or nothing. It returns -2 when the
// chunk is too large, which callers can tell apart from 0 (no index, no audio stream or bad
// index).
int CAVIReader::ReadAudioDataByIndex(int64_t index, void* buffer, uint32_t max) {
  const CIndexList* list = AudioIndex();
  if (!list || !aud_GetCount() || !buffer || index < 0 || uint64_t(index) >= list->Count())
    return 0;
  const SingleIndex& e = (*list)[size_t(index)];
  if (e.dwSize > max || e.dwSize > uint32_t(INT32_MAX)) return -2;
  return m_reader.ReadUpToAt(e.llPos, buffer, int(e.dwSize));
}

// Returns -1 without an audio index or audio stream. Otherwise it returns the number of chunks,
// empty ones included.
int CAVIReader::GetAudioBlockNum() const {
  const CIndexList* list = AudioIndex();
  return list && aud_GetCount() ? int(list->Count()) : -1;
}

int CAVIReader::GetAudioBlockSize(int index) const {
  const CIndexList* list = AudioIndex();
  if (!list || !aud_GetCount() || index < 0 || size_t(index) >= list->Count()) return -1;
  return int((*list)[size_t(index)].dwSize);
}

// Drops the decode state first, then clears the parsed file.
void CAVIReader::Close() {
  ResetData();
  Clear();
}

void CAVIReader::ResetData() {
  m_flags &= ~(kStopImmediately | kVCMInitialised);
  m_scratch.clear();
  m_inputFormat.clear();
  m_outputFormat.clear();
}

// The formats and scratch buffer belong to the old stream, so they are dropped only when the
// switch succeeded. A failed switch keeps them.
bool CAVIReader::vid_SelectStream(uint32_t id) {
  if (!CAVInfo::vid_SelectStream(id)) return false;
  ResetData();
  return true;
}

// Copies the key list and limits the usable frames to the smaller of the header length and the
// index count. It fails when there is no key entry, so every lookup below then answers -1. The
// binary searches on keys rely on the list being ascending.
bool CAVIReader::KeyFramesOf(std::vector<uint32_t>& keys, uint32_t& frames) const {
  const CIndexList* list = VideoIndex();
  if (!list || list->Keys().empty()) return false;
  keys = list->Keys();
  frames = uint32_t(std::min<uint64_t>(vid_GetLength(), list->Count()));
  return true;
}

int CAVIReader::GetOwnerKey(uint32_t pos) const {
  std::vector<uint32_t> keys;
  uint32_t frames = 0;
  if (!KeyFramesOf(keys, frames) || pos >= frames) return -1;
  // the last key entry at or before pos
  const auto after = std::upper_bound(keys.begin(), keys.end(), pos);
  // With keys {5, 10}, pos 7 gives 5 and pos 10 gives 10. Pos 3 gives 5, because no key precedes
  // it.
  return after == keys.begin() ? int(keys.front()) : int(*(after - 1));
}

int CAVIReader::GetKeyFrame(uint32_t pos, int direction) const {
  std::vector<uint32_t> keys;
  uint32_t frames = 0;
  if (!KeyFramesOf(keys, frames)) return -1;
  // Backward: returns -1 when no key lies below pos; otherwise returns the last key at or before
  // pos, which can be pos itself.
  if (direction < 0) return keys.front() >= pos ? -1 : GetOwnerKey(pos);
  if (direction > 0) {
    // Forward checks only the key list and not the frame count; it returns the first key strictly
    // after pos.
    if (keys.back() <= pos) return -1;
    const auto next = std::upper_bound(keys.begin(), keys.end(), pos);
    return next == keys.end() ? -1 : int(*next);
  }
  if (pos >= frames) return -1;
  const auto at = std::lower_bound(keys.begin(), keys.end(), pos);
  if (at != keys.end() && *at == pos) return int(pos);
  if (at == keys.end()) return int(keys.back());
  if (at == keys.begin()) return int(keys.front());
  // With keys {0, 10, 20}: pos 14 gives 10 (4 against 6), pos 15 gives 20 (a 5-to-5 tie), and pos
  // 25 gives 20 through the end case above.
  const uint32_t before = *(at - 1), after = *at;
  // ties go forward
  return pos - before < after - pos ? int(before) : int(after);
}

// When input and output share a bit depth, the sample is copied straight into bits and its length
// is recorded in the input header's biSizeImage (0 when nothing was read). Otherwise the sample is
// read into m_scratch and converted to 24-bit RGB. Both paths return 1 once the checks pass.
int CAVIReader::DecodeImage(uint32_t frame, void* bits) {
  if (!(m_flags & kVCMInitialised) || !bits || frame >= vid_GetLength()) return 0;
  if (m_inputFormat.size() < sizeof(BITMAPINFOHEADER) || m_outputFormat.size() < sizeof(BITMAPINFOHEADER))
    return 0;
  auto* input = reinterpret_cast<BITMAPINFO*>(m_inputFormat.data());
  auto* output = reinterpret_cast<BITMAPINFO*>(m_outputFormat.data());
  const uint32_t room = DibImageSize(output->bmiHeader);
  if (input->bmiHeader.biBitCount == output->bmiHeader.biBitCount) {
    const int got = ReadVideoSample(frame, bits, room);
    input->bmiHeader.biSizeImage = uint32_t(std::max(got, 0));
    return 1;
  }
  // The buffer must hold the largest sample of the stream and also an uncompressed input image.
  m_scratch.resize(std::max<size_t>(vid_GetMaxSampleSize(), DibImageSize(input->bmiHeader)));
  if (m_scratch.empty()) return 0;
  ReadVideoSample(frame, m_scratch.data(), uint32_t(m_scratch.size()));
  WriteToRgb24(input, m_scratch.data(), static_cast<unsigned char*>(bits));
  return 1;
}

// Always 0: no decoder is set up here.
int CAVIReader::InitVCM(BITMAPINFO*) { return 0; }

// Always 0, and nothing is sought.
int CAVIReader::SeekDecompress(uint32_t, void*) { return 0; }
