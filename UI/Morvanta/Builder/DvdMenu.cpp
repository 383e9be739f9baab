// The menu page's background and its clip: the background picture (or plain
// dark blue) with the entries' thumbnails playing in their frames, and the
// page music looped over its stretch or silence, encoded with the DVD
// settings of the titles.
#include "DvdMenu.h"

#include <QFileInfo>
#include <QPainter>
#include <algorithm>
#include <cstring>
#include <memory>

#include "ColorConvert.h"
#include "DecodeFront/DecodeFront.h"
#include "DvdBuilder.h"
#include "EncoderHost.h"
#include "ImageResize.h"
#include "PlaneLayout.h"
#include "LogClient.h"
#include "PreviewCalls.h"

std::atomic<bool> CDvdMenu::m_bAbort{false};

namespace {

// The opaque background of a page without a usable picture; the text buttons' colours are judged
// against it too.
constexpr uint32_t kPlainBackground = 0xFF00007D;
// Clip times here are in 100-nanosecond units, 10000000 to a second, as ClipLength's seconds * 1e7
// shows.
constexpr int64_t kSilentClip = 200000000;  // 20 s without music
// One silent audio step; PrepareFrames times it: at 48000 Hz, 16 bits and two channels (192000
// bytes a second) it lasts 4096 * 10000000 / 192000 = 213333.
constexpr int kSilenceBytes = 4096;
// The rate at which each thumbnail source is read by its processor.
constexpr double kMotionRate = 29.97;

// Owns a frame from CreateYV12Frame and releases it when destroyed, so every way out of
// GenerateMpg frees it.
struct FrameHolder {
  MEDIA_FRAME* frame = nullptr;
  ~FrameHolder() {
    if (frame) ReleaseYV12Frame(frame);
  }
};

// The picture's rows top first into the frame's planes.
void ToPlanes(const QImage& argb, MEDIA_FRAME* frame) {
  // The conversion takes the picture's own width, height and row length with the frame's pitches,
  // so the frame must hold a picture of that size.
  YUVImage& img = frame->video.image;
  Rgb32_2_yuv420_Ex(img.pY, img.pU, img.pV, img.nPitchY, img.nPitchU, img.nPitchV, argb.constBits(), argb.width(),
                    argb.height(), int(argb.bytesPerLine()));
}

}  // namespace

// Sources, their processors and the music: released in one place whatever
// way the clip ends.
struct CDvdMenu::ClipSources {
  // One slot per menu rectangle in both vectors, null where the source could not be opened, so
  // index i in either matches the page's vecRects[i].
  std::vector<VideoDecoder*> decoders;
  std::vector<VideoDecoder*> motion;
  // musicDecoder reads the file; music is the processor opened on it, and the clip reads from
  // music.
  AudioDecoder* musicDecoder = nullptr;
  AudioDecoder* music = nullptr;
  // True when at least one thumbnail has a processor; otherwise the clip is the still background.
  bool Motion() const {
    return std::any_of(motion.begin(), motion.end(), [](VideoDecoder* p) { return p; });
  }
  // Each processor is released before the decoder it was opened on.
  ~ClipSources() {
    for (VideoDecoder* p : motion)
      if (p) PCVideoRelease(p);
    for (VideoDecoder* d : decoders)
      if (d) VDRelease(d);
    if (music) PCAudioRelease(music);
    if (musicDecoder) ADRelease(musicDecoder);
  }
};

// What the clip is made of: the encode settings, the pictures' and the
// sound's descriptions, the picture and the silence written.
struct CDvdMenu::ClipFormat {
  // param holds the DVD encode settings; video and audio describe the streams to
  // EWCreateMediaFile, and audio may be replaced by the music's own description.
  EncodeParam param{};
  xVideoInfo video{};
  xAudioInfo audio{};
  int64_t frameDuration = 0;
  int64_t musicBytesPerSecond = 0;
  // Backs silent.audio.pData, so it must live as long as silent is written.
  std::vector<uint8_t> silence;
  MEDIA_FRAME silent{};
  FrameHolder picture;
};

int CDvdMenu::Init(int width, int height) {
  m_nWidth = width;
  m_nHeight = height;
  return 1;
}

int CDvdMenu::SetTempDir(const wchar_t* dir) {
  // A null folder counts as empty; the slash at the end lets file names be appended straight on.
  m_szTempDir = EndWithSlash(dir ? dir : L"");
  return 1;
}

void CDvdMenu::SetProgressParam(int range, int base) {
  m_nProgressRange = range;
  m_nProgressBase = base;
  // Progress restarts at base, so ReportProgress drops any value at or below it.
  m_nProgressCur = base;
}

void CDvdMenu::SendMsg(unsigned code, uintptr_t value) { PostBuildEvent(m_hWnd, code, value); }

void CDvdMenu::SendMsg(unsigned code, const QString& text) { PostBuildText(m_hWnd, code, text); }

// The menu progress only grows: a page's values lie in its own share.
void CDvdMenu::ReportProgress(int value) {
  if (value <= m_nProgressCur) return;
  m_nProgressCur = value;
  SendMsg(BUILD_EV_MENU_PROGRESS, uintptr_t(value));
}

int CDvdMenu::MakeMenu(MENUDATA_PARAM* page) {
  // Shared by every CDvdMenu in the process and atomic, so each call gets its own numbered pair
  // (srcmenu_0.mpg and outmenu_0.mpg, then _1); the names are set even when the page is null.
  static std::atomic<int> nMenu{0};
  const int n = nMenu++;
  m_strSrcMpg = m_szTempDir + L"srcmenu_" + std::to_wstring(n) + L".mpg";
  m_strOutMpg = m_szTempDir + L"outmenu_" + std::to_wstring(n) + L".mpg";
  m_pParam = page;
  // Cleared here because GeneratePng sets it only when a picture loads.
  m_bImageBackground = false;
  if (!page) return -1;
  // An abort returns 0 without making anything or setting the page's strMenuFile, so a caller
  // tells an abort by the flag, not by the result.
  if (Aborted()) return 0;
  int result = GeneratePng();
  // Each step stops the chain on its own error; an abort after a successful step returns that
  // step's 0.
  if (result != 0 || Aborted()) return result;
  result = GenerateMpg();
  if (result != 0 || Aborted()) return result;
  return GenerateMenu();
}

int CDvdMenu::GeneratePng() {
  SendMsg(BUILD_EV_MENU_TEXT, QStringLiteral("Generating Png images... "));
  // No files are made here: the background starts plain and the three button layers start fully
  // transparent (0); GenerateMenu saves the layers as PNG.
  m_imgBackground = QImage(m_nWidth, m_nHeight, QImage::Format_ARGB32);
  m_imgBackground.fill(kPlainBackground);
  m_imgStill = QImage(m_nWidth, m_nHeight, QImage::Format_ARGB32);
  m_imgStill.fill(0u);
  // copy() gives each layer its own pixels, so drawing into one leaves the others alone.
  m_imgHighlight = m_imgStill.copy();
  m_imgSelect = m_imgStill.copy();
  // A null image could not be made, such as with a zero width or height.
  if (m_imgBackground.isNull() || m_imgStill.isNull() || m_imgHighlight.isNull() || m_imgSelect.isNull()) return -1;
  const QString ground = QString::fromStdWString(m_pParam->strGroundImg);
  // The picture counts only when it is an existing file that decodes; otherwise the plain
  // background stays and m_bImageBackground stays false, which makes GenerateMenu draw text
  // buttons.
  if (!ground.isEmpty() && QFileInfo(ground).isFile()) {
    QImage picture(ground);
    if (!picture.isNull()) {
      m_imgBackground = picture.scaled(m_nWidth, m_nHeight, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                            .convertToFormat(QImage::Format_ARGB32);
      m_bImageBackground = true;
    }
  }
  return 0;
}

void CDvdMenu::OpenMotionSources(ClipSources& src) {
  const MENUDATA_PARAM& page = *m_pParam;
  // Thumbnails play only when every rectangle has a source entry; with no rectangles or mismatched
  // counts nothing is opened and the clip is a still background.
  if (page.vecRects.empty() || page.vecMotionSources.size() != page.vecRects.size()) return;
  for (const std::wstring& path : page.vecMotionSources) {
    // An empty or unopenable path still takes a null slot (and posts a text), keeping the indices
    // matched with the rectangles.
    VideoDecoder* d = path.empty() ? nullptr : VDInit(path.c_str(), nullptr, nullptr, 0);
    if (!d) SendMsg(BUILD_EV_MENU_TEXT, QStringLiteral("open mpg file failed."));
    src.decoders.push_back(d);
    src.motion.push_back(d ? PCVideoInit(d, nullptr, kMotionRate, false) : nullptr);
  }
}

void CDvdMenu::DescribeClip(ClipFormat& f) {
  CDvdBuilder::GetDvdEncParam(f.param);
  f.video.nWidth = f.param.video.nWidth;
  f.video.nHeight = f.param.video.nHeight;
  // The description gives a rate of 1.0, while pictures are timed by param.video.dFrameRate in
  // PrepareFrames.
  f.video.dFrameRate = 1.0;
  f.video.dwCompression = f.param.video.dwInputFormat;
  f.video.nBitCount = f.param.video.nBitCount;
  f.audio.nSampleRate = f.param.audio.nSampleRate;
  f.audio.nChannels = f.param.audio.nChannels;
  f.audio.nBitsPerSample = f.param.audio.nBitsPerSample;
  // For example 48000 Hz, 2 channels and 16 bits give 192000.
  f.audio.nBytesPerSecond = f.audio.nSampleRate * f.audio.nChannels * f.audio.nBitsPerSample / 8;
}

void CDvdMenu::OpenMusic(ClipSources& src, ClipFormat& f) {
  const MENUDATA_PARAM& page = *m_pParam;
  // A path shorter than three characters counts as no music.
  if (page.strGroundAudio.size() < 3) return;
  src.musicDecoder = ADInit(page.strGroundAudio.c_str(), nullptr, nullptr, 0);
  if (src.musicDecoder)
    src.music = PCAudioInit(src.musicDecoder, f.param.audio.nSampleRate, f.param.audio.nChannels,
                            f.param.audio.nBitsPerSample, 0);
  const StreamInfo* info = src.music ? src.music->GetStreamInfo() : nullptr;
  // This runs before EWCreateMediaFile, so a clip with music is created with the music's own audio
  // description; playback starts at dMusicBegin.
  if (src.music && info && info->audioInfo.nBytesPerSecond > 0) {
    f.audio = info->audioInfo;
    src.music->Seek(page.dMusicBegin);
  } else if (src.music) {
    // A sound that cannot be described cannot be timed: silence instead.
    PCAudioRelease(src.music);
    // musicDecoder stays open; ClipSources releases it.
    src.music = nullptr;
  }
}

bool CDvdMenu::PrepareFrames(ClipFormat& f) {
  f.silence.assign(kSilenceBytes, 0);
  MEDIA_FRAME& silent = f.silent;
  silent.nType = MEDIA_FRAME_AUDIO;
  silent.audio.nSampleRate = f.audio.nSampleRate;
  // The silence is always two channels and timed for two, whatever f.audio.nChannels says, while
  // musicBytesPerSecond below uses the real channel count.
  silent.audio.nChannels = 2;
  silent.audio.nBitsPerSample = f.audio.nBitsPerSample;
  silent.audio.pData = f.silence.data();
  silent.audio.nDataSize = kSilenceBytes;
  silent.audio.nBufferSize = kSilenceBytes;
  const int64_t silentBytesPerSecond = int64_t(f.audio.nSampleRate) * 2 * f.audio.nBitsPerSample / 8;
  silent.nDuration = silentBytesPerSecond > 0 ? int32_t(int64_t(kSilenceBytes) * 10000000 / silentBytesPerSecond) : 0;
  f.musicBytesPerSecond = int64_t(f.audio.nSampleRate) * f.audio.nChannels * f.audio.nBitsPerSample / 8;
  f.picture.frame = CreateYV12Frame(f.param.video.nWidth, f.param.video.nHeight, false, true);
  // Also false when the sample rate or sample size is 0: the silent step would have no length and
  // the clip loop could never move on.
  if (!f.picture.frame || silent.nDuration <= 0) return false;
  // Rounded to the nearest 100 ns: 25 frames a second give 400000.
  f.frameDuration = int64_t(1e7 / f.param.video.dFrameRate + 0.5);
  f.picture.frame->nDuration = int32_t(f.frameDuration);
  return true;
}

int64_t CDvdMenu::ClipLength(const ClipSources& src) const {
  if (!src.music) return kSilentClip;
  double seconds = m_pParam->dMusicLength;
  // A length of 0, negative or NaN falls back to the stream's duration, and to 0 when it has none.
  if (!(seconds > 0)) {
    const StreamInfo* info = src.music->GetStreamInfo();
    seconds = info ? info->dDuration : 0;
  }
  // For example 12.5 s gives 125000000. A length of 0 still yields one picture: EncodeClip writes
  // one audio step and a picture at 0 before ta passes 0.
  return int64_t(seconds * 1e7 + 0.5);
}

int64_t CDvdMenu::WriteClipAudio(ClipSources& src, ClipFormat& f, HMEDIAFILE file, int64_t ta) {
  if (!src.music) {
    f.silent.llTimeStamp = f.silent.llPTS = ta;
    EWWriteAudioData(file, &f.silent);
    return f.silent.nDuration;
  }
  MEDIA_FRAME* music = src.music->GetNextFrame();
  if (!music || music->audio.nDataSize <= 0 || f.musicBytesPerSecond <= 0) return 0;
  MEDIA_FRAME copy = *music;
  // Stamped at ta rather than the music's own time, so the clip's audio runs on without a gap
  // after each seek back to dMusicBegin.
  copy.llTimeStamp = copy.llPTS = ta;
  // Duration from the byte count: 4608 bytes at 192000 bytes a second last 240000.
  copy.nDuration = int32_t(int64_t(music->audio.nDataSize) * 10000000 / f.musicBytesPerSecond);
  if (copy.nDuration <= 0) return 0;
  EWWriteAudioData(file, &copy);
  const MENUDATA_PARAM& page = *m_pParam;
  // The music loops over its stretch only when dMusicLength is above 0.01 s; otherwise it plays on
  // until a frame is missing or empty, which ends the clip.
  if (page.dMusicLength > 0.01 && src.music->GetOffset() >= page.dMusicBegin + page.dMusicLength)
    src.music->Seek(page.dMusicBegin);
  return copy.nDuration;
}

bool CDvdMenu::ComposeMotion(ClipSources& src, MEDIA_FRAME* picture, long long& pts) {
  const MENUDATA_PARAM& page = *m_pParam;
  // A fresh copy of the background for each picture, so earlier thumbnails leave nothing behind.
  QImage canvas = m_imgBackground.copy();
  {
    QPainter painter(&canvas);
    for (size_t i = 0; i < src.motion.size(); ++i) {
      VideoDecoder* p = src.motion[i];
      if (!p) continue;
      // A rectangle without a decoration entry gets an empty one: its picture is drawn without
      // frame or mask.
      const FRMAE_IMAGE frame = i < page.vecFrameImages.size() ? page.vecFrameImages[i] : FRMAE_IMAGE();
      if (!MapNextFrame(painter, page.vecRects[i], p, pts, frame)) return false;
      // Each source moves on one picture per output picture and starts again from 0 at its end, so
      // the thumbnails loop.
      if (p->Forward(1) <= 0) p->Seek(0.0, 1);
    }
  }
  // Converted only after the painter's scope has closed and its drawing is finished.
  ToPlanes(canvas, picture);
  BuilderShowYUVImage(m_pPreview, &picture->video.image);
  return true;
}

// Audio leads: each pass writes one audio step, then a picture only once the audio has reached
// that picture's time. With 213333-long silent steps and 400000-long pictures, ta 213333 writes
// picture 0, ta 426666 writes the next at 400000, and ta 639999 writes none.
void CDvdMenu::EncodeClip(ClipSources& src, ClipFormat& f, HMEDIAFILE file) {
  const int64_t length = ClipLength(src);
  // The encoding's part of the page's progress: 0.8 of a range of 10000 is 8000, the rest left for
  // the sub-picture step.
  const int encodeShare = int(m_nProgressRange * m_dMpgShare);
  const bool motion = src.Motion();
  MEDIA_FRAME* picture = f.picture.frame;
  // Without motion every picture is the same: converted once.
  if (!motion) ToPlanes(m_imgBackground, picture);
  long long pts = 0;
  int64_t ta = 0, tv = 0;
  for (;;) {
    if (Aborted()) break;
    // Halfway through, that range gives base + 4000; ta is capped at length because the last step
    // can pass it.
    if (length > 0) ReportProgress(m_nProgressBase + int(std::min(ta, length) * encodeShare / length));
    // The last audio step may carry the clip past length by less than one step.
    if (ta > length) break;
    const int64_t written = WriteClipAudio(src, f, file, ta);
    // 0 means the music ended or gave unusable data: the clip ends there, shorter than planned.
    if (written <= 0) break;
    ta += written;
    if (ta < tv) continue;
    // Without motion the planes converted before the loop are written again each time.
    if (motion && !ComposeMotion(src, picture, pts)) break;
    picture->nType = MEDIA_FRAME_VIDEO;
    picture->llTimeStamp = picture->llPTS = tv;
    EWWriteVideoFrame(file, picture);
    tv += f.frameDuration;
  }
}

int CDvdMenu::GenerateMpg() {
  SendMsg(BUILD_EV_MENU_TEXT, QStringLiteral("Generating Menu mpg files... "));
  ClipSources src;
  OpenMotionSources(src);
  ClipFormat f;
  // Music is opened after the description and before the file is created, because it may replace
  // f.audio.
  DescribeClip(f);
  OpenMusic(src, f);
  HMEDIAFILE file = EWCreateMediaFile(m_strSrcMpg.c_str(), &f.param, &f.video, &f.audio);
  if (!file) {
    SendMsg(BUILD_EV_MENU_TEXT, QStringLiteral("Create mpg file failed."));
    Log(L"Create mpg file failed.\r\n");
    return -1;
  }
  if (!PrepareFrames(f)) {
    EWCloseMediaFile(file, nullptr, nullptr);
    return -1;
  }
  EncodeClip(src, f, file);
  // A clip that did not finish cannot be a menu.
  if (!EWCloseMediaFile(file, nullptr, nullptr) && !Aborted()) {
    SendMsg(BUILD_EV_MENU_TEXT, QStringLiteral("Create mpg file failed."));
    Log(L"Close mpg file failed.\r\n");
    return -1;
  }
  // After an abort a failed close is ignored and 0 returned; MakeMenu then stops on the flag.
  return 0;
}

int MapNextFrame(QPainter& painter, const tagRECT& rect, VideoDecoder* v, long long& pts, const FRMAE_IMAGE& frame) {
  if (!v) return 0;
  MEDIA_FRAME* f = v->GetFrame();
  if (!IsYV12Picture(f)) {
    // A source with no picture is rewound once; still none gives 0, which ends the clip.
    v->Seek(0.0, 1);
    f = v->GetFrame();
    if (!IsYV12Picture(f)) return 0;
  }
  pts = f->llTimeStamp;
  const int w = rect.right - rect.left, h = rect.bottom - rect.top;
  if (w <= 0 || h <= 0) return 1;  // nothing to show, the source goes on
  YUVImage img = f->video.image;
  // A picture larger than its frame is first shrunk in YUV: only what shows
  // is converted, for every thumbnail of every output picture.
  std::vector<uint8_t> shrunk;
  // Only when both sides exceed the rectangle by more than one pixel. The size is rounded up to
  // even, as 4:2:0 planes halve both sides: a 161 x 91 rectangle gives 162 x 92.
  if (w + 1 < img.nWidth && h + 1 < img.nHeight) {
    const int sw = (w + 1) & ~1, sh = (h + 1) & ~1;
    shrunk.resize(Yv12Layout::Bytes(sw, sh));
    const IMG_PARAM from{nullptr, img.nWidth, img.nHeight, 0, 8, 0, 0, img.nWidth, img.nHeight};
    const IMG_PARAM to{nullptr, sw, sh, 0, 8, 0, 0, sw, sh};
    ResizeYv12Into(img, from, Yv12Layout(shrunk.data(), sw, sh), to, IMAGE_INTERPOLATION_BILINEAR, img);
  }
  // Sized to the picture, shrunk or not; the drawing below stretches it to the rectangle.
  QImage source(img.nWidth, img.nHeight, QImage::Format_ARGB32);
  if (source.isNull()) return 0;
  tagBITMAPINFOHEADER header{};
  GetBitmapInfo(&header, source);
  Yuv420_2_Argb(&header, source.bits(), img.pY, img.pU, img.pV, img.nPitchY, img.nPitchU, img.nPitchV);
  QImage composed(w, h, QImage::Format_ARGB32);
  if (composed.isNull()) return 0;
  // Starts transparent, so a decoration or mask with holes lets the page show through.
  composed.fill(0u);
  {
    QPainter p(&composed);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(QRect(0, 0, w, h), source);
    if (!frame.imgFrame.isNull()) p.drawImage(QRect(0, 0, w, h), frame.imgFrame);
  }
  if (!frame.imgMask.isNull()) {
    const QImage mask = frame.imgMask.scaled(w, h, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    // The mask, stretched to the rectangle, replaces the alpha, so it decides the thumbnail's
    // shape.
    composed.setAlphaChannel(mask);
  }
  // Drawn at the rectangle's corner and blended over the canvas by its alpha.
  painter.drawImage(rect.left, rect.top, composed);
  return 1;
}
