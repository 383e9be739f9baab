/*
 * Shares one CAVIReader per file stream handle between at most one video user and one audio user.
 * OpenAviReader first looks for an item with a free slot of the requested kind, otherwise it opens
 * a new one; CloseAviReader lowers a count and deletes the reader once both counts reach zero.
 * When a user that shares a reader picks another stream or decoder format, Split gives that user a
 * reader of its own, so callers must switch to the pointer these functions return. Every public
 * function holds ListLock while it touches g_AviReaderList. CAviReaderEx keeps that returned
 * pointer together with an audio byte position and a current frame number.
 */
#include "AviSharedReader.h"

#include <algorithm>
#include <cmath>
#include <mutex>

// A std::list, so pushing or erasing one item leaves pointers to the other items valid, which
// FindAVIReaderItem relies on.
std::list<AVI_READER_ITEM> g_AviReaderList;

namespace {

// Marks "no stream"; the item defaults in the header use the same value.
constexpr uint32_t kNone = 0xFFFFFFFFu;
constexpr double kDefaultFrameRate = 29.99700029997;

// A function-local static is created on first use, and C++11 makes that initialisation
// thread-safe.
std::mutex& ListLock() {
  static std::mutex lock;
  return lock;
}

struct FirstStreams {
  uint32_t video = kNone;
  uint32_t videoFcc = 0;
  uint32_t audio = kNone;
};

// Returns the ids of the first video and audio stream in the parsed info, or kNone for a missing
// kind. videoFcc is the compression of that first video stream.
FirstStreams FirstOf(const CAVIReader& reader) {
  FirstStreams f;
  if (const AVI_INFO* info = reader.Info()) {
    if (!info->vids.empty()) {
      f.video = info->vids[0].dwStream;
      f.videoFcc = info->vids[0].bih.biCompression;
    }
    if (!info->auds.empty()) f.audio = info->auds[0].dwStream;
  }
  return f;
}

// A linear search by pointer identity. The caller must hold ListLock.
std::list<AVI_READER_ITEM>::iterator Find(const CAVIReader* reader) {
  return std::find_if(g_AviReaderList.begin(), g_AviReaderList.end(), CFindReader{reader});
}

// Returns null when Open fails, which includes a file with no stream that has a decoder.
std::unique_ptr<CAVIReader> OpenOn(const STREAM_READER& stream) {
  auto reader = std::make_unique<CAVIReader>();
  if (!reader->Open(stream)) return nullptr;
  return reader;
}

// Erasing destroys the unique_ptr and so deletes the reader, and it also invalidates it.
void DropIfUnused(std::list<AVI_READER_ITEM>::iterator it) {
  if (it->nReferenceVideoCount <= 0 && it->nReferenceAudioCount <= 0) g_AviReaderList.erase(it);
}

// A reader of its own for the user of `kind` (and of the other kind when
// `type` has it too) of the item, set up by `prepare`; the old reader stays
// when the new one cannot be opened or prepared.
template <class Prepare>
CAVIReader* Split(std::list<AVI_READER_ITEM>::iterator it, bool video, OPEN_TYPE type, Prepare prepare) {
  // A failed open leaves everything as it was and hands back the old reader.
  std::unique_ptr<CAVIReader> fresh = OpenOn(it->reader);
  if (!fresh) return it->pReader.get();
  AVI_READER_ITEM item;
  item.reader = it->reader;
  // The requesting kind always moves. The other kind moves as well when the caller's type includes
  // it and the old item has a user of that kind. For example, an OT_VIDEO user moves alone and the
  // audio user stays on the old reader; an OT_VIDEO|OT_AUDIO user takes both, which empties the
  // old item.
  const bool moveVideo = video || ((type & OT_VIDEO) && it->nReferenceVideoCount > 0);
  const bool moveAudio = !video || ((type & OT_AUDIO) && it->nReferenceAudioCount > 0);
  if (moveVideo) {
    item.dwVideoID = it->dwVideoID;
    item.nReferenceVideoCount = 1;
    // The fresh reader starts on the old item's streams; prepare then changes the one that was
    // asked for.
    if (it->dwVideoID != kNone) fresh->vid_SelectStream(it->dwVideoID);
  }
  if (moveAudio) {
    item.dwAudioID = it->dwAudioID;
    item.nReferenceAudioCount = 1;
    if (it->dwAudioID != kNone) fresh->aud_SelectStream(it->dwAudioID);
  }
  // The FourCC belongs to the video side, so it only moves along with video.
  item.dwFourCC = moveVideo ? it->dwFourCC : 0;
  // On failure, fresh is destroyed here and the old item's counts are untouched.
  if (!prepare(*fresh, item)) return it->pReader.get();
  if (moveVideo && it->nReferenceVideoCount > 0) --it->nReferenceVideoCount;
  if (moveAudio && it->nReferenceAudioCount > 0) --it->nReferenceAudioCount;
  item.pReader = std::move(fresh);
  // The raw pointer is taken before item moves into the list. Moving the unique_ptr keeps the
  // object, so result stays valid.
  CAVIReader* result = item.pReader.get();
  // This must come after the decrements above. It may erase the old item, and it is not touched
  // again afterwards.
  DropIfUnused(it);
  g_AviReaderList.push_back(std::move(item));
  return result;
}

}  // namespace

CAVIReader* OpenAviReader(const STREAM_READER& reader, OPEN_TYPE type) {
  // Returns null for a null stream handle or a type with neither kind.
  if (!reader.hStream || !(type & (OT_VIDEO | OT_AUDIO))) return nullptr;
  std::lock_guard<std::mutex> hold(ListLock());
  // Only a single-kind request can join an existing item; a request for both kinds always opens a
  // new reader.
  const bool videoOnly = type == OT_VIDEO, audioOnly = type == OT_AUDIO;
  if (videoOnly || audioOnly) {
    for (AVI_READER_ITEM& item : g_AviReaderList) {
      if (item.reader.hStream != reader.hStream) continue;
      const FirstStreams first = FirstOf(*item.pReader);
      // An item whose video user moved off the first video stream or its FourCC is skipped, since
      // a new user expects the first streams.
      if (item.dwVideoID != kNone && !(item.dwVideoID == first.video && item.dwFourCC == first.videoFcc))
        continue;
      // The free video slot is taken and the shared reader goes back to the first video stream.
      // dwVideoID becomes kNone when the file has no video.
      if (videoOnly && item.nReferenceVideoCount == 0) {
        item.nReferenceVideoCount = 1;
        item.dwVideoID = first.video;
        if (first.video != kNone) item.pReader->vid_SelectStream(first.video);
        return item.pReader.get();
      }
      if (audioOnly && item.nReferenceAudioCount == 0) {
        item.nReferenceAudioCount = 1;
        item.dwAudioID = first.audio;
        if (first.audio != kNone) item.pReader->aud_SelectStream(first.audio);
        return item.pReader.get();
      }
    }
  }
  // A new item counts one user for each kind in type. dwFourCC takes the first video's compression
  // even for an audio-only user.
  AVI_READER_ITEM item;
  item.pReader = OpenOn(reader);
  if (!item.pReader) return nullptr;
  const FirstStreams first = FirstOf(*item.pReader);
  item.reader = reader;
  if (type & OT_VIDEO) {
    item.dwVideoID = first.video;
    item.nReferenceVideoCount = 1;
  }
  if (type & OT_AUDIO) {
    item.dwAudioID = first.audio;
    item.nReferenceAudioCount = 1;
  }
  item.dwFourCC = first.videoFcc;
  CAVIReader* result = item.pReader.get();
  g_AviReaderList.push_back(std::move(item));
  return result;
}

// An unknown reader is ignored. Once the last user closes, the reader is deleted and every pointer
// to it is dangling.
void CloseAviReader(CAVIReader* reader, OPEN_TYPE type) {
  std::lock_guard<std::mutex> hold(ListLock());
  const auto it = Find(reader);
  if (it == g_AviReaderList.end()) return;
  // a user that closes twice does not take another's count
  if ((type & OT_VIDEO) && it->nReferenceVideoCount > 0) --it->nReferenceVideoCount;
  if ((type & OT_AUDIO) && it->nReferenceAudioCount > 0) --it->nReferenceAudioCount;
  DropIfUnused(it);
}

AVI_READER_ITEM* FindAVIReaderItem(CAVIReader* reader) {
  std::lock_guard<std::mutex> hold(ListLock());
  const auto it = Find(reader);
  // The pointer is returned after the lock is released. The node stays put until DropIfUnused
  // erases it.
  return it == g_AviReaderList.end() ? nullptr : &*it;
}

CAVIReader* AviSelectVideoStream(CAVIReader* reader, unsigned id, OPEN_TYPE type) {
  std::lock_guard<std::mutex> hold(ListLock());
  const auto it = Find(reader);
  if (it == g_AviReaderList.end()) return reader;
  // A request for the id already selected changes nothing.
  if (it->dwVideoID == id) return reader;
  // The only video user switches in place; dwVideoID follows only on success, and the same pointer
  // comes back either way. In every other case the user moves to a split reader.
  if (it->nReferenceVideoCount == 1) {
    if (reader->vid_SelectStream(id)) it->dwVideoID = id;
    return reader;
  }
  return Split(it, true, type, [id](CAVIReader& fresh, AVI_READER_ITEM& item) {
    if (!fresh.vid_SelectStream(id)) return false;
    item.dwVideoID = id;
    return true;
  });
}

// This mirrors AviSelectVideoStream for the audio side, with the split carrying the audio user.
CAVIReader* AviSelectAudioStream(CAVIReader* reader, unsigned id, OPEN_TYPE type) {
  std::lock_guard<std::mutex> hold(ListLock());
  const auto it = Find(reader);
  if (it == g_AviReaderList.end()) return reader;
  if (it->dwAudioID == id) return reader;
  if (it->nReferenceAudioCount == 1) {
    if (reader->aud_SelectStream(id)) it->dwAudioID = id;
    return reader;
  }
  return Split(it, false, type, [id](CAVIReader& fresh, AVI_READER_ITEM& item) {
    if (!fresh.aud_SelectStream(id)) return false;
    item.dwAudioID = id;
    return true;
  });
}

CAVIReader* AviSetFourCCHandle(CAVIReader* reader, unsigned long fcc, OPEN_TYPE type, unsigned& ok) {
  // Cleared first, so every early return reports failure except an already matching FourCC.
  ok = 0;
  std::lock_guard<std::mutex> hold(ListLock());
  const auto it = Find(reader);
  if (it == g_AviReaderList.end()) return reader;
  if (it->dwFourCC == uint32_t(fcc)) {
    ok = 1;
    return reader;
  }
  // The current video header with only the compression replaced; all zero when the stream has no
  // header.
  BITMAPINFO format{};
  if (const BITMAPINFOHEADER* header = reader->vid_GetBitmapInfo()) format.bmiHeader = *header;
  format.bmiHeader.biCompression = uint32_t(fcc);
  // The only video user retries InitVCM on its own reader and records fcc only when it succeeds.
  if (it->nReferenceVideoCount == 1) {
    ok = reader->InitVCM(&format) ? 1 : 0;
    if (ok) it->dwFourCC = uint32_t(fcc);
    return reader;
  }
  // prepare always returns true, so the split happens even when InitVCM fails; ok reaches the
  // caller by reference.
  return Split(it, true, type, [&](CAVIReader& fresh, AVI_READER_ITEM& item) {
    item.dwVideoID = uint32_t(fresh.vid_GetID());
    ok = fresh.InitVCM(&format) ? 1 : 0;
    if (ok) item.dwFourCC = uint32_t(fcc);
    return true;
  });
}

CAviReaderEx::~CAviReaderEx() { Close(); }

// Releases any previous share first. m_frame restarts here, and Close resets m_audioPos.
int CAviReaderEx::Open(const STREAM_READER& reader, OPEN_TYPE type) {
  Close();
  m_pAviReader = OpenAviReader(reader, type);
  m_nOpenType = type;
  m_frame = 0;
  return m_pAviReader ? 1 : 0;
}

void CAviReaderEx::Close() {
  // Uses the stored open type, so the counts it lowers are the ones Open raised.
  if (m_pAviReader) CloseAviReader(m_pAviReader, OPEN_TYPE(m_nOpenType));
  m_pAviReader = nullptr;
  m_audioPos = 0;
}

// Requires audio in the open type. The reader may be replaced by a split, and the position
// restarts at byte 0. It returns 1 whether or not the selection succeeded.
int CAviReaderEx::aud_SelectStream(unsigned id) {
  if (!m_pAviReader || !(m_nOpenType & OT_AUDIO)) return 0;
  m_pAviReader = AviSelectAudioStream(m_pAviReader, id, OPEN_TYPE(m_nOpenType));
  m_audioPos = 0;
  return 1;
}

// A single call never crosses a chunk end, so callers loop until they get 0. For example, at byte
// 120 of chunks 100, 0, 50 a call yields at most 30 bytes. The position moves only by bytes
// actually read.
int CAviReaderEx::aud_ReadData(void* buffer, unsigned long max) {
  if (!m_pAviReader) return 0;
  const uint32_t limit = uint32_t(std::min<unsigned long>(max, 0x7FFFFFFFul));
  const int got = m_pAviReader->ReadAudioData(int64_t(m_audioPos), buffer, limit);
  if (got > 0) m_audioPos += uint64_t(got);
  return got;
}

// Clamps the time to [0, duration]; a NaN also becomes 0 through the negated comparison. The time
// is returned, not the byte position it became.
double CAviReaderEx::aud_Seek(double seconds) {
  if (!m_pAviReader) return 0.0;
  double t = std::min(seconds, aud_GetDuration());
  if (!(t > 0)) t = 0;
  // block formats by their blocks: the stored byte rate may be nominal
  const double position = std::trunc(t * m_pAviReader->aud_GetCodedByteRate());
  // The upper bound keeps the double-to-uint64 conversion within range.
  uint64_t pos = position > 0 && position < 1.8e19 ? uint64_t(position) : 0;
  const AviWaveFormat* wave = m_pAviReader->aud_GetWaveFormat();
  // For tag 1 (PCM), the position is rounded down to a whole sample frame. For example, 0.25 s at
  // 44100 bytes per second gives 11025, and with mono 16-bit frames of 2 bytes it becomes 11024.
  if (wave && wave->wFormatTag == 1) {
    const uint64_t frame = uint64_t(wave->nChannels) * wave->wBitsPerSample / 8;
    if (frame) pos -= pos % frame;
  }
  m_audioPos = pos;
  return t;
}

int CAviReaderEx::aud_IsEnd() const {
  if (!m_pAviReader) return 1;
  // The 0.001 slack absorbs rounding in duration times byte rate. Without a reader it always
  // reports the end.
  return double(m_audioPos) >= aud_GetDuration() * m_pAviReader->aud_GetCodedByteRate() - 0.001 ? 1 : 0;
}

double CAviReaderEx::aud_GetDuration() const { return m_pAviReader ? m_pAviReader->aud_GetLength() : 0.0; }
int CAviReaderEx::aud_GetID() const { return m_pAviReader ? m_pAviReader->aud_GetID() : -1; }
const AviWaveFormat* CAviReaderEx::aud_GetWaveFormat() {
  return m_pAviReader ? m_pAviReader->aud_GetWaveFormat() : nullptr;
}

// Requires video in the open type. Without a picture it tries once to set up the current stream,
// and it returns true regardless of that outcome.
bool CAviReaderEx::VideoReady() {
  if (!m_pAviReader || !(m_nOpenType & OT_VIDEO)) return false;
  // without a picture the decoder is set up first (which cannot succeed
  // here: the frame bookkeeping goes on without pictures)
  if (!m_qDibEx.bitmap_info()) vid_SelectStream(-1, 0);
  return true;
}

int CAviReaderEx::vid_SelectStream(int id, int decode) {
  if (!m_pAviReader || !(m_nOpenType & OT_VIDEO)) return 0;
  // A negative id means the stream already selected.
  const unsigned wanted = id < 0 ? unsigned(m_pAviReader->vid_GetID()) : unsigned(id);
  const int before = m_pAviReader->vid_GetID();
  m_pAviReader = AviSelectVideoStream(m_pAviReader, wanted, OPEN_TYPE(m_nOpenType));
  // Nothing more to do when the stream did not change and a picture already exists.
  if (m_pAviReader->vid_GetID() == before && m_qDibEx.bitmap_info()) return 1;
  const BITMAPINFOHEADER* input = m_pAviReader->vid_GetBitmapInfo();
  if (!input) return 0;
  BITMAPINFO output{};
  output.bmiHeader = *input;
  bool ready = false;
  // For YUV sources, YV12 is tried before YUY2, and InitVCM stops being called after the first
  // success.
  if (IsYUVEnable(input->biCompression)) {
    for (const uint32_t fcc : {FourCC("YV12"), FourCC("YUY2")}) {
      output.bmiHeader.biCompression = fcc;
      if (!ready) ready = m_pAviReader->InitVCM(&output) != 0;
    }
  }
  // The last try uses compression 0, the uncompressed format.
  if (!ready) {
    output.bmiHeader.biCompression = 0;
    ready = m_pAviReader->InitVCM(&output) != 0;
  }
  // m_pAviReader may already have changed even when this returns 0.
  if (!ready) return 0;
  if (decode) DecodeImage();
  return 1;
}

// Without exact, the frame snaps to the nearest key frame, and ties go forward. A frame outside
// the index finds no key and is kept as asked. It returns the frame reached.
int CAviReaderEx::vid_Seek(unsigned frame, int exact) {
  if (!VideoReady()) return 0;
  if (!exact) {
    const int key = m_pAviReader->GetKeyFrame(frame, 0);
    if (key >= 0) frame = unsigned(key);
  }
  m_frame = frame;
  DecodeImage();
  return int(m_frame);
}

// Without exact, a target that is not itself a key moves on to the next key after it. For example,
// with keys 0, 10, 20, a target of 12 goes to 20, not to the nearer 10. It returns n, not the
// distance actually moved.
int CAviReaderEx::vid_Forward(unsigned n, int exact) {
  if (!VideoReady()) return 0;
  const unsigned target = m_frame + n;
  unsigned frame = target;
  if (!exact) {
    const int nearest = m_pAviReader->GetKeyFrame(target, 0);
    if (nearest >= 0) frame = unsigned(nearest);
    if (nearest >= 0 && unsigned(nearest) != target) {
      const int next = m_pAviReader->GetKeyFrame(target, 1);
      if (next >= 0) frame = unsigned(next);
    }
  }
  m_frame = frame;
  DecodeImage();
  return int(n);
}

int CAviReaderEx::vid_Reverse(unsigned n, int exact) {
  if (!VideoReady()) return 0;
  // Stops at frame 0 instead of wrapping below it.
  const unsigned target = n > m_frame ? 0 : m_frame - n;
  unsigned frame = target;
  if (!exact) {
    const int nearest = m_pAviReader->GetKeyFrame(target, 0);
    if (nearest >= 0) frame = unsigned(nearest);
    if (nearest >= 0 && unsigned(nearest) != target) {
      // A non-key target falls back to the key at or before it. For example, with keys 0, 10, 20,
      // a target of 8 goes to 0 even though 10 is nearer.
      const int previous = m_pAviReader->GetKeyFrame(target, -1);
      if (previous >= 0) frame = unsigned(previous);
    }
  }
  m_frame = frame;
  DecodeImage();
  return int(n);
}

// Needs the dib's image buffer; CAVIReader::DecodeImage does the rest.
int CAviReaderEx::DecodeImage() {
  if (!m_pAviReader || !m_qDibEx.image_data()) return 0;
  return m_pAviReader->DecodeImage(m_frame, m_qDibEx.image_data());
}

// Returns 1 once the video is ready, whatever ok says. Only a successful setup updates the dib's
// compression and redecodes.
int CAviReaderEx::vid_SetFourCCHandle(unsigned long fcc) {
  if (!VideoReady()) return 0;
  unsigned ok = 0;
  m_pAviReader = AviSetFourCCHandle(m_pAviReader, fcc, OPEN_TYPE(m_nOpenType), ok);
  if (ok && m_qDibEx.bitmap_info()) {
    m_qDibEx.bitmap_info()->biCompression = uint32_t(fcc);
    DecodeImage();
  }
  return 1;
}

unsigned long CAviReaderEx::vid_GetFourCCHandle() const {
  return m_qDibEx.bitmap_info() ? m_qDibEx.bitmap_info()->biCompression : 0;
}

int CAviReaderEx::vid_GetID() const { return m_pAviReader ? m_pAviReader->vid_GetID() : -1; }

double CAviReaderEx::vid_GetFrameRate() const {
  // Without a reader it reports the default rate; with one it returns the reader's rate unchecked.
  if (!m_pAviReader) return kDefaultFrameRate;
  return m_pAviReader->vid_GetFrameRate();
}

unsigned CAviReaderEx::vid_GetTotalFrames() const { return m_pAviReader ? m_pAviReader->vid_GetLength() : 0; }

double CAviReaderEx::vid_GetDuration() const {
  if (!m_pAviReader) return 0.0;
  double rate = m_pAviReader->vid_GetFrameRate();
  // A zero, negative or NaN rate falls back to the default, so the division stays finite.
  if (!(rate > 0)) rate = kDefaultFrameRate;
  return m_pAviReader->vid_GetLength() / rate;
}

uint64_t CAviReaderEx::GetFileSize() const { return m_pAviReader ? m_pAviReader->GetFileSize() : 0; }

// Opens for audio only, then selects the requested audio stream.
int CAviAudioReader::Open(const STREAM_READER& reader, int id) {
  if (!CAviReaderEx::Open(reader, OT_AUDIO)) return 0;
  return aud_SelectStream(unsigned(id));
}

int CAviVideoReader::Open(const STREAM_READER& reader, int id) {
  if (!CAviReaderEx::Open(reader, OT_VIDEO)) return 0;
  // no decoder can be set up on this system: the stream is still selected
  vid_SelectStream(id, 1);
  return 1;
}
