/*
 * Sits between the public file handle and PluginMgr, and brings each incoming frame to the format
 * the encoders were set up for. Create copies and normalises the settings, lets PluginMgr revise
 * them and open the encoders and muxer, then prepares picture fitting and the sound converter.
 * Video frames are deinterlaced and scaled into a reused target buffer when fitting is active,
 * then dropped or repeated to follow the target rate. Audio is converted and, unless the muxer
 * keeps timing, padded or trimmed against its timestamps. Substitute frames live in members and
 * stay valid only until the next call of the same kind.
 */
#include "MediaFile.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "Deinterlace.h"
#include "LogClient.h"
#include "PortTypes.h"
#include "PortUtils.h"
#include "PlaneLayout.h"
#include "ResizeGeometry.h"

namespace {

// Rates above this are taken as unusable and replaced by kFallbackFrameRate in Create.
constexpr double kMaxFrameRate = 200.0;
constexpr double kFallbackFrameRate = 30.0;
constexpr int kConverterCapacity = 262144;  // samples
// Largest gap piece handed on at once; WriteGap rounds it down to whole sample frames.
constexpr size_t kFillerBytes = 4096;
// Marks an unstamped frame, and is also the reset value of the last-time members.
constexpr int64_t kNoTime = -1;

// Compares position and size only, which is enough for SetupFit to tell that the mapping is an
// identity.
bool SameRect(const IMG_PARAM& a, const IMG_PARAM& b) {
  return a.x == b.x && a.y == b.y && a.cx == b.cx && a.cy == b.cy;
}

}  // namespace

// An object destroyed while open still finishes its file, without progress reports.
MediaFile::~MediaFile() { Close(nullptr, nullptr); }

void MediaFile::MakeConverter(int channels, int rate) {
  // Converts from the source layout to the target channels and rate. The output buffer starts at
  // the converter's capacity, and GetResampleFrame grows it when needed.
  m_pConverter.reset(new CAudioConverter(channels, m_EncParam.audio.nChannels, rate,
                                         m_EncParam.audio.nSampleRate, kConverterCapacity));
  m_convBuffer.assign(size_t(kConverterCapacity), 0);
}

int MediaFile::Create(const wchar_t* path, const EncodeParam* p, const xVideoInfo* video, const xAudioInfo* audio) {
  if (!path || !p || p->dwFileFormat == 0) return 0;
  // Any earlier file is finished first, so one object can be created again.
  Close(nullptr, nullptr);
  m_EncParam = *p;
  m_SourceVideo = xVideoInfo{};
  if (video) {
    m_SourceVideo = *video;
    // A zero target rate (within 0.001) means the source rate is taken.
    if (m_EncParam.video.dFrameRate > -0.001 && m_EncParam.video.dFrameRate < 0.001)
      m_EncParam.video.dFrameRate = video->dFrameRate;
  }
  if (m_EncParam.video.dFrameRate > kMaxFrameRate) m_EncParam.video.dFrameRate = kFallbackFrameRate;
  if (m_SourceVideo.dFrameRate > kMaxFrameRate) m_SourceVideo.dFrameRate = kFallbackFrameRate;
  // PluginMgr::Create may change m_EncParam: encoders revise it, and a muxer without a codec list
  // sets bNoAudio or bNoVideo. The checks below see the revised values.
  if (!m_PluginMgr.Create(path, &m_EncParam)) {
    char name[2048] = {0};
    WtoUTF8(path, -1, name, sizeof(name), 0);
    LogEx(L"PFile::Create Failed [%s]\r\n", name);
    Close(nullptr, nullptr);
    return 0;
  }
  m_bOpen = true;
  if (!m_EncParam.bNoAudio && audio) {
    // Only 16-bit input is handled, and the settings must agree, because the converter and
    // encoders read int16 samples.
    if (m_EncParam.audio.nBitsPerSample != audio->nBitsPerSample) {
      Log(L"PFile::Create \"m_EncParam.audio.nBitsPerSample != pAudInfo->bitspersample\"\r\n");
      Close(nullptr, nullptr);
      return 0;
    }
    if (audio->nBitsPerSample != 16) {
      Log(L"PFile::Create \"16 != pAudInfo->bitspersample\"\r\n");
      Close(nullptr, nullptr);
      return 0;
    }
    // Made here only when the source layout is known to differ; otherwise GetResampleFrame makes
    // it from the first frame if needed.
    if (audio->nChannels != m_EncParam.audio.nChannels || audio->nSampleRate != m_EncParam.audio.nSampleRate)
      MakeConverter(audio->nChannels, audio->nSampleRate);
  }
  // Bytes in one 16-bit sample frame, kept within 2..64 so it fits m_lastSample. Stereo gives 4
  // and six channels give 12.
  m_nSampleFrameBytes = std::min(64, std::max(2, 16 * m_EncParam.audio.nChannels / 8));
  // Frames that arrive later with another size are fitted again in WriteVideoFrame.
  if (!m_EncParam.bNoVideo && video && video->nWidth > 0 && video->nHeight > 0) SetupFit(video->nWidth, video->nHeight);
  return 1;
}

bool MediaFile::SetupFit(int W, int H) {
  m_fitWidth = W;
  m_fitHeight = H;
  const int w = m_EncParam.video.nWidth;
  const int h = m_EncParam.video.nHeight;
  const int mode = m_EncParam.video.nResizeMode;
  // With no target size, or the same size and no resize mode, pictures pass unchanged.
  if (w <= 0 || h <= 0 || (W == w && H == h && mode == 0)) {
    m_picture.clear();
    return false;
  }
  const int ax = m_SourceVideo.nAspectX;
  const int ay = m_SourceVideo.nAspectY;
  tagRECT S{0, 0, W, H};
  tagRECT T{0, 0, w, h};
  // Crop fill adjusts the source rectangle S, not the target, using w by cy. For example, h 240,
  // aspect 1:1 and a 640x480 source give cy 240*480/640 = 180.
  if (mode == IMAGE_RESIZE_CROP_FILL) {
    int cy = h;
    if (ax != 0 && ay != 0) {
      // Aspect values come from files: keep the result an int.
      const double v = std::floor(double(h) * ax / ay * H / W + 0.5);
      cy = int(std::max(-2147483647.0, std::min(2147483647.0, v)));
    }
    ResizeRect(&S, w, cy, IMAGE_RESIZE_FIT);
  } else if (ax != 0 && ay != 0) {
    ResizeRect(&T, ax, ay, mode);
  } else {
    ResizeRect(&T, W, H, mode);
  }
  DescribePlane(m_srcY, W, H, S);
  DescribePlane(m_dstY, w, h, T);
  // Same size and the same area on both sides would make scaling a plain copy, so it is skipped.
  if (W == w && H == h && SameRect(m_srcY, m_dstY)) {
    m_picture.clear();
    return false;
  }
  const size_t bytes = Yv12Layout::Bytes(w, h);
  // The buffer holds the header, the YV12 planes and w spare bytes. The header makes the buffer
  // describe itself as a 12-bit YV12 bitmap of the target size.
  m_picture.assign(sizeof(tagBITMAPINFOHEADER) + bytes + size_t(w), 0);
  tagBITMAPINFOHEADER header{};
  header.biSize = sizeof(tagBITMAPINFOHEADER);
  header.biWidth = w;
  header.biHeight = h;
  header.biPlanes = 1;
  header.biBitCount = 12;
  header.biCompression = FourCC("YV12");
  header.biSizeImage = uint32_t(bytes);
  memcpy(m_picture.data(), &header, sizeof(header));
  return true;
}

const MEDIA_FRAME* MediaFile::GetResizeFrame(const MEDIA_FRAME* f) {
  const int w = m_EncParam.video.nWidth;
  const int h = m_EncParam.video.nHeight;
  // Black where the picture does not reach (letter and pillar boxes).
  const Yv12Layout layout(m_picture.data() + sizeof(tagBITMAPINFOHEADER), w, h);
  // Luma is set to 16 and chroma to 128. V and U lie back to back, so one memset from layout.v
  // covers both planes.
  memset(layout.y, 16, Yv12Layout::LumaBytes(w, h));
  memset(layout.v, 128, 2 * Yv12Layout::ChromaBytes(w, h));
  // Timing and flags come from the input; only the image is redirected.
  m_ResizeFrame = *f;
  YUVImage& out = m_ResizeFrame.video.image;
  const auto method = IMAGE_INTERPOLATION(m_EncParam.video.nInterpolation);
  // When scaling fails, the frame still points at the target buffer, so the encoder gets the blank
  // picture at the right size.
  if (!ResizeYv12Into(f->video.image, m_srcY, layout, m_dstY, method, out)) layout.PointAt(out);
  out.pA = nullptr;
  return &m_ResizeFrame;
}

const MEDIA_FRAME* MediaFile::Deinterlaced(const MEDIA_FRAME* f) {
  const int flags = f->video.nReserved;
  const YUVImage& in = f->video.image;
  // Progressive frames, and frames that keep their height, are returned untouched.
  if (!(flags & MEDIA_PICTURE_INTERLACED) || in.nHeight == m_EncParam.video.nHeight) return f;
  const int w = in.nWidth, h = in.nHeight, cw = (w + 1) / 2, ch = (h + 1) / 2;
  const size_t Y = size_t(w) * size_t(h), C = size_t(cw) * size_t(ch);
  // The planes are copied without their pitch, so the input frame is never altered. For example,
  // 720x480 needs 345600 luma bytes and twice 86400 chroma bytes.
  m_fields.resize(Y + 2 * C);
  uint8_t* y = m_fields.data();
  uint8_t* u = y + Y;
  uint8_t* v = u + C;
  for (int r = 0; r < h; ++r) memcpy(y + size_t(r) * w, in.pY + size_t(r) * in.nPitchY, size_t(w));
  for (int r = 0; r < ch; ++r) {
    memcpy(u + size_t(r) * cw, in.pU + size_t(r) * in.nPitchU, size_t(cw));
    memcpy(v + size_t(r) * cw, in.pV + size_t(r) * in.nPitchV, size_t(cw));
  }
  m_FieldsFrame = *f;
  YUVImage& out = m_FieldsFrame.video.image;
  out.pY = y;
  out.pU = u;
  out.pV = v;
  out.pA = nullptr;
  out.nPitchY = w;
  out.nPitchU = out.nPitchV = cw;
  // The first field is kept, the other interpolated from it.
  const bool topFirst = (flags & MEDIA_PICTURE_TOP_FIELD_FIRST) != 0;
  DeinterlaceImage(&m_FieldsFrame, topFirst ? DEINTERLACE_BLEND_ODD : DEINTERLACE_BLEND_EVEN);
  // The flags are cleared so that later steps treat the frame as progressive.
  m_FieldsFrame.video.nReserved = 0;
  return &m_FieldsFrame;
}

int MediaFile::_WriteVideoFrame(const MEDIA_FRAME* f) {
  const int result = m_PluginMgr.WriteVideoFrame(f);
  // Set whether or not the muxer accepted the frame; the rate check in WriteVideoFrame measures
  // from here.
  m_llLastVideoTime = f->llTimeStamp;
  return result;
}

int MediaFile::WriteVideoFrame(const MEDIA_FRAME* f) {
  if (!f || !m_bOpen) return 0;
  // COPY passes frames unchanged, with no format check, fitting or rate handling.
  if (m_EncParam.dwFileFormat == FourCC("COPY")) {
    ++m_nFramesReceived;
    ++m_nFramesWritten;
    return _WriteVideoFrame(f);
  }
  if (!IsYV12Picture(f)) return 0;
  // A picture of another size than described gets its own fitting: the
  // encoders read target-sized planes.
  const YUVImage& img = f->video.image;
  if (img.nWidth != m_fitWidth || img.nHeight != m_fitHeight) SetupFit(img.nWidth, img.nHeight);
  // Deinterlacing happens only on this path, as part of resizing.
  if (!m_picture.empty()) f = GetResizeFrame(Deinterlaced(f));
  const double rate = m_EncParam.video.dFrameRate;
  int result = 0;
  if (m_PluginMgr.KeepsTiming()) {
    // When the muxer keeps timing, frames are only dropped. Unless the target rate is faster, a
    // frame less than one target step (1e7/rate, in 100 ns units) after the last written one is
    // skipped. At 24 fps the step is 416666, so from 30 fps stamps 0, 333333 and 666666 the second
    // is dropped and the third kept.
    const bool faster = rate - m_SourceVideo.dFrameRate >= 0.001;
    const int64_t step = rate > 0 ? int64_t(1e7 / rate) : 0;
    if (faster || m_llLastVideoTime == kNoTime || f->llTimeStamp == kNoTime ||
        f->llTimeStamp >= m_llLastVideoTime + step) {
      result += _WriteVideoFrame(f);
      ++m_nFramesWritten;
    }
  } else {
    // An unstamped frame takes the next output position.
    int64_t n = 1;
    // n is the frame's target position, round(PTS seconds × rate), plus one, minus the frames
    // written so far. At 24 fps a PTS of 1 s is position 24, so after 20 written frames this frame
    // is written 5 times. A frame already behind (n ≤ 0) is dropped.
    if (f->llPTS != kNoTime && rate > 0)
      n = 1 - int64_t(m_nFramesWritten) + int64_t(std::trunc(double(f->llPTS) / 1e7 * rate + 0.5));
    for (int64_t i = 0; i < n; ++i) {
      result += _WriteVideoFrame(f);
      ++m_nFramesWritten;
    }
  }
  // Counted whether the frame was written, dropped or repeated.
  ++m_nFramesReceived;
  return result;
}

const MEDIA_FRAME* MediaFile::GetResampleFrame(const MEDIA_FRAME* f) {
  if (!f) return nullptr;
  const MEDIA_AUDIO_SAMPLES& a = f->audio;
  // A converter made here stays in use for the rest of the file, even for frames that already
  // match.
  if (!m_pConverter && (a.nChannels != m_EncParam.audio.nChannels || a.nSampleRate != m_EncParam.audio.nSampleRate))
    MakeConverter(a.nChannels, a.nSampleRate);
  if (!m_pConverter) return f;
  // Frames that are not 16-bit, or have no valid layout, cannot be converted and are refused.
  if (a.nBitsPerSample != 16 || a.nChannels <= 0 || a.nSampleRate <= 0) return nullptr;
  // The input layout may change between frames, and the converter follows it.
  m_pConverter->ChangeInput(a.nChannels, a.nSampleRate);
  // Put counts int16 samples, so the byte size is halved.
  m_pConverter->Put(reinterpret_cast<const int16_t*>(a.pData), a.nDataSize / 2);
  // The buffer follows what one frame converts to.
  const int valid = m_pConverter->GetValidSize();
  if (size_t(valid) > m_convBuffer.size()) m_convBuffer.resize(size_t(valid));
  // Get returns a sample count; the sizes below double it back to bytes.
  const int samples = m_pConverter->Get(m_convBuffer.data(), int(m_convBuffer.size()));
  m_ResampleFrame = *f;
  m_ResampleFrame.audio.pData = reinterpret_cast<uint8_t*>(m_convBuffer.data());
  m_ResampleFrame.audio.nDataSize = samples * 2;
  m_ResampleFrame.audio.nBufferSize = int32_t(m_convBuffer.size() * 2);
  m_ResampleFrame.audio.nSampleRate = m_EncParam.audio.nSampleRate;
  m_ResampleFrame.audio.nChannels = m_EncParam.audio.nChannels;
  m_ResampleFrame.audio.nBitsPerSample = m_EncParam.audio.nBitsPerSample;
  return &m_ResampleFrame;
}

int MediaFile::_WriteAudioData(const MEDIA_FRAME* g) {
  const int result = m_PluginMgr.WriteAudioData(g);
  const int size = g->audio.nDataSize;
  m_llLastAudioTime = g->llTimeStamp;
  // Counted even when the muxer refuses the data, because the gap and overlap arithmetic uses it
  // as the stream's output position.
  m_llAudioBytes += size;
  const int keep = m_nSampleFrameBytes;
  // The last sample frame is kept so that WriteGap can repeat it.
  if (size >= keep) {
    memcpy(m_lastSample, g->audio.pData + (size - keep), size_t(keep));
  } else if (size > 0) {
    // A frame shorter than one sample frame: only its own bytes are read.
    memmove(m_lastSample, m_lastSample + size, size_t(keep - size));
    memcpy(m_lastSample + (keep - size), g->audio.pData, size_t(size));
  }
  return result;
}

int MediaFile::WriteGap(const MEDIA_FRAME* g, int64_t bytes, double B) {
  if (m_filler.empty()) m_filler.assign(kFillerBytes, 0);
  const int frame = m_nSampleFrameBytes;
  // Pieces hold whole sample frames only: with 12-byte frames, 4092 of the 4096 bytes are used.
  const size_t whole = kFillerBytes / size_t(frame) * size_t(frame);
  // Repeating the last sample frame holds the level across the gap. Before any audio has been
  // written, silence is used.
  if (m_llAudioBytes > 0) {
    for (size_t i = 0; i + size_t(frame) <= whole; i += size_t(frame)) memcpy(&m_filler[i], m_lastSample, size_t(frame));
  } else {
    std::fill(m_filler.begin(), m_filler.end(), 0);
  }
  // The gap starts where the written audio ends, in 100 ns units.
  int64_t time = int64_t(std::floor(double(m_llAudioBytes) / B * 1e7 + 0.5));
  int result = 0;
  MEDIA_FRAME piece = *g;
  piece.audio.pData = m_filler.data();
  piece.audio.nBufferSize = int32_t(m_filler.size());
  while (bytes > 0) {
    const int size = int(std::min<int64_t>(bytes, int64_t(whole)));
    piece.audio.nDataSize = size;
    piece.llTimeStamp = piece.llPTS = time;
    // For example, 4096 bytes at 176400 bytes per second last 232200 units.
    piece.nDuration = int32_t(std::trunc(size / B * 1e7 + 0.5));
    result += _WriteAudioData(&piece);
    time += piece.nDuration;
    bytes -= size;
  }
  return result;
}

int MediaFile::WriteAudioData(const MEDIA_FRAME* f) {
  if (!f || !m_bOpen || f->audio.nDataSize <= 0 || !f->audio.pData) return 0;
  // The encoders take the format of the settings only.
  if (f->audio.nBitsPerSample != m_EncParam.audio.nBitsPerSample) return 0;
  const MEDIA_FRAME* g = GetResampleFrame(f);
  if (!g || g->audio.nDataSize <= 0) return 0;
  // Muxers that keep timing, and files without video, take the sound as it comes.
  if (m_PluginMgr.KeepsTiming() || m_EncParam.bNoVideo) return _WriteAudioData(g);
  const int rate = m_EncParam.audio.nSampleRate;
  const int channels = m_EncParam.audio.nChannels;
  const int bits = m_EncParam.audio.nBitsPerSample;
  // Bytes per second; for example, 2 channels at 44100 Hz and 16 bits give 176400.
  const double B = std::trunc(double(channels) * rate * bits / 8);
  if (B <= 0 || g->llPTS == kNoTime) return _WriteAudioData(g);  // unstamped: appended
  // The number of sample frames by which this frame starts after the audio written so far, plus
  // 0.5 for rounding.
  const double late = (double(g->llPTS) / 1e7 - double(m_llAudioBytes) / B) * rate + 0.5;
  // Rounded to the nearest sample frame on both sides, so that a frame that
  // starts early loses exactly its overlap.
  const int64_t d = int64_t(std::floor(std::max(-1e15, std::min(1e15, late)))) * channels;
  // The frame starts late, so filler goes first. For example, PTS 1.01 s after 176400 written
  // bytes gives late 441.5, floor 441, d 882 samples and a 1764-byte gap.
  if (d > 0) {
    const int result = WriteGap(g, d * bits / 8, B);
    return result + _WriteAudioData(g);
  }
  // The frame starts early, so its overlapping head is cut and its stamps move by the cut's
  // duration. A frame lying wholly inside the written audio is dropped.
  if (d < 0) {
    const int64_t cut = -d * bits / 8;
    if (cut >= g->audio.nDataSize) return 0;
    MEDIA_FRAME rest = *g;
    rest.audio.pData += cut;
    rest.audio.nDataSize -= int32_t(cut);
    rest.audio.nBufferSize -= int32_t(cut);
    const int64_t shift = int64_t(std::trunc(double(cut) / B * 1e7));
    rest.llTimeStamp += shift;
    rest.llPTS += shift;
    return _WriteAudioData(&rest);
  }
  return _WriteAudioData(g);
}

int MediaFile::Close(ENC_PROGRESS_CALLBACK callback, void* user) {
  // The file is finished first. Every member is then reset, and buffers are swapped for empty ones
  // so their memory is released.
  const int result = m_PluginMgr.Close(callback, user);
  m_bOpen = false;
  m_pConverter.reset();
  m_convBuffer = std::vector<int16_t>();
  m_picture = std::vector<uint8_t>();
  m_filler = std::vector<uint8_t>();
  m_fitWidth = m_fitHeight = 0;
  m_nFramesReceived = 0;
  m_nFramesWritten = 0;
  m_llAudioBytes = 0;
  m_llLastVideoTime = kNoTime;
  m_llLastAudioTime = kNoTime;
  return result;
}
