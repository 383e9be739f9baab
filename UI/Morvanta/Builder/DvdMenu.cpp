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

constexpr uint32_t kPlainBackground = 0xFF00007D;
constexpr int64_t kSilentClip = 200000000;  // 20 s without music
constexpr int kSilenceBytes = 4096;
constexpr double kMotionRate = 29.97;

// Sources, their processors and the music: released in one place whatever
// way the clip ends.
struct ClipSources {
  std::vector<VideoDecoder*> decoders;
  std::vector<VideoDecoder*> motion;
  AudioDecoder* musicDecoder = nullptr;
  AudioDecoder* music = nullptr;
  ~ClipSources() {
    for (VideoDecoder* p : motion)
      if (p) PCVideoRelease(p);
    for (VideoDecoder* d : decoders)
      if (d) VDRelease(d);
    if (music) PCAudioRelease(music);
    if (musicDecoder) ADRelease(musicDecoder);
  }
};

struct FrameHolder {
  MEDIA_FRAME* frame = nullptr;
  ~FrameHolder() {
    if (frame) ReleaseYV12Frame(frame);
  }
};

// The picture's rows top first into the frame's planes.
void ToPlanes(const QImage& argb, MEDIA_FRAME* frame) {
  YUVImage& img = frame->video.image;
  Rgb32_2_yuv420_Ex(img.pY, img.pU, img.pV, img.nPitchY, img.nPitchU, img.nPitchV, argb.constBits(), argb.width(),
                    argb.height(), int(argb.bytesPerLine()));
}

}  // namespace

int CDvdMenu::Init(int width, int height) {
  m_nWidth = width;
  m_nHeight = height;
  return 1;
}

int CDvdMenu::SetTempDir(const wchar_t* dir) {
  m_szTempDir = EndWithSlash(dir ? dir : L"");
  return 1;
}

void CDvdMenu::SetProgressParam(int range, int base) {
  m_nProgressRange = range;
  m_nProgressBase = base;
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
  static std::atomic<int> nMenu{0};
  const int n = nMenu++;
  m_strSrcMpg = m_szTempDir + L"srcmenu_" + std::to_wstring(n) + L".mpg";
  m_strOutMpg = m_szTempDir + L"outmenu_" + std::to_wstring(n) + L".mpg";
  m_pParam = page;
  m_bImageBackground = false;
  if (!page) return -1;
  if (Aborted()) return 0;
  int result = GeneratePng();
  if (result != 0 || Aborted()) return result;
  result = GenerateMpg();
  if (result != 0 || Aborted()) return result;
  return GenerateMenu();
}

int CDvdMenu::GeneratePng() {
  SendMsg(BUILD_EV_MENU_TEXT, QStringLiteral("Generating Png images... "));
  m_imgBackground = QImage(m_nWidth, m_nHeight, QImage::Format_ARGB32);
  m_imgBackground.fill(kPlainBackground);
  m_imgStill = QImage(m_nWidth, m_nHeight, QImage::Format_ARGB32);
  m_imgStill.fill(0u);
  m_imgHighlight = m_imgStill.copy();
  m_imgSelect = m_imgStill.copy();
  if (m_imgBackground.isNull() || m_imgStill.isNull() || m_imgHighlight.isNull() || m_imgSelect.isNull()) return -1;
  const QString ground = QString::fromStdWString(m_pParam->strGroundImg);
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

int CDvdMenu::GenerateMpg() {
  SendMsg(BUILD_EV_MENU_TEXT, QStringLiteral("Generating Menu mpg files... "));
  const MENUDATA_PARAM& page = *m_pParam;
  ClipSources src;
  if (!page.vecRects.empty() && page.vecMotionSources.size() == page.vecRects.size()) {
    for (const std::wstring& path : page.vecMotionSources) {
      VideoDecoder* d = path.empty() ? nullptr : VDInit(path.c_str(), nullptr, nullptr, 0);
      if (!d) SendMsg(BUILD_EV_MENU_TEXT, QStringLiteral("open mpg file failed."));
      src.decoders.push_back(d);
      src.motion.push_back(d ? PCVideoInit(d, nullptr, kMotionRate, false) : nullptr);
    }
  }
  const bool motion = std::any_of(src.motion.begin(), src.motion.end(), [](VideoDecoder* p) { return p; });

  EncodeParam param{};
  CDvdBuilder::GetDvdEncParam(param);
  xVideoInfo video{};
  video.nWidth = param.video.nWidth;
  video.nHeight = param.video.nHeight;
  video.dFrameRate = 1.0;
  video.dwCompression = param.video.dwInputFormat;
  video.nBitCount = param.video.nBitCount;
  xAudioInfo audio{};
  audio.nSampleRate = param.audio.nSampleRate;
  audio.nChannels = param.audio.nChannels;
  audio.nBitsPerSample = param.audio.nBitsPerSample;
  audio.nBytesPerSecond = audio.nSampleRate * audio.nChannels * audio.nBitsPerSample / 8;

  if (page.strGroundAudio.size() >= 3) {
    src.musicDecoder = ADInit(page.strGroundAudio.c_str(), nullptr, nullptr, 0);
    if (src.musicDecoder)
      src.music = PCAudioInit(src.musicDecoder, param.audio.nSampleRate, param.audio.nChannels,
                              param.audio.nBitsPerSample, 0);
    const StreamInfo* info = src.music ? src.music->GetStreamInfo() : nullptr;
    if (src.music && info && info->audioInfo.nBytesPerSecond > 0) {
      audio = info->audioInfo;
      src.music->Seek(page.dMusicBegin);
    } else if (src.music) {
      // A sound that cannot be described cannot be timed: silence instead.
      PCAudioRelease(src.music);
      src.music = nullptr;
    }
  }

  HMEDIAFILE file = EWCreateMediaFile(m_strSrcMpg.c_str(), &param, &video, &audio);
  if (!file) {
    SendMsg(BUILD_EV_MENU_TEXT, QStringLiteral("Create mpg file failed."));
    Log(L"Create mpg file failed.\r\n");
    return -1;
  }

  std::vector<uint8_t> silence(kSilenceBytes, 0);
  MEDIA_FRAME silent{};
  silent.nType = MEDIA_FRAME_AUDIO;
  silent.audio.nSampleRate = audio.nSampleRate;
  silent.audio.nChannels = 2;
  silent.audio.nBitsPerSample = audio.nBitsPerSample;
  silent.audio.pData = silence.data();
  silent.audio.nDataSize = kSilenceBytes;
  silent.audio.nBufferSize = kSilenceBytes;
  const int64_t silentBytesPerSecond = int64_t(audio.nSampleRate) * 2 * audio.nBitsPerSample / 8;
  silent.nDuration = silentBytesPerSecond > 0 ? int32_t(int64_t(kSilenceBytes) * 10000000 / silentBytesPerSecond) : 0;

  FrameHolder picture;
  picture.frame = CreateYV12Frame(param.video.nWidth, param.video.nHeight, false, true);
  if (!picture.frame || silent.nDuration <= 0) {
    EWCloseMediaFile(file, nullptr, nullptr);
    return -1;
  }
  const int64_t frameDuration = int64_t(1e7 / param.video.dFrameRate + 0.5);
  picture.frame->nDuration = int32_t(frameDuration);

  int64_t length = kSilentClip;
  if (src.music) {
    double seconds = page.dMusicLength;
    if (!(seconds > 0)) {
      const StreamInfo* info = src.music->GetStreamInfo();
      seconds = info ? info->dDuration : 0;
    }
    length = int64_t(seconds * 1e7 + 0.5);
  }
  const int64_t musicBytesPerSecond = int64_t(audio.nSampleRate) * audio.nChannels * audio.nBitsPerSample / 8;
  const int encodeShare = int(m_nProgressRange * m_dMpgShare);

  // Without motion every picture is the same: converted once.
  if (!motion) ToPlanes(m_imgBackground, picture.frame);
  long long pts = 0;
  int64_t ta = 0, tv = 0;
  for (;;) {
    if (Aborted()) break;
    if (length > 0) ReportProgress(m_nProgressBase + int(std::min(ta, length) * encodeShare / length));
    if (ta > length) break;
    if (src.music) {
      MEDIA_FRAME* f = src.music->GetNextFrame();
      if (!f || f->audio.nDataSize <= 0 || musicBytesPerSecond <= 0) break;
      MEDIA_FRAME copy = *f;
      copy.llTimeStamp = copy.llPTS = ta;
      copy.nDuration = int32_t(int64_t(f->audio.nDataSize) * 10000000 / musicBytesPerSecond);
      if (copy.nDuration <= 0) break;
      EWWriteAudioData(file, &copy);
      ta += copy.nDuration;
      if (page.dMusicLength > 0.01 && src.music->GetOffset() >= page.dMusicBegin + page.dMusicLength)
        src.music->Seek(page.dMusicBegin);
    } else {
      silent.llTimeStamp = silent.llPTS = ta;
      EWWriteAudioData(file, &silent);
      ta += silent.nDuration;
    }
    if (ta < tv) continue;
    if (motion) {
      QImage canvas = m_imgBackground.copy();
      bool ended = false;
      {
        QPainter painter(&canvas);
        for (size_t i = 0; i < src.motion.size() && !ended; ++i) {
          VideoDecoder* p = src.motion[i];
          if (!p) continue;
          const FRMAE_IMAGE frame = i < page.vecFrameImages.size() ? page.vecFrameImages[i] : FRMAE_IMAGE();
          if (!MapNextFrame(painter, page.vecRects[i], p, pts, frame)) {
            ended = true;
            break;
          }
          if (p->Forward(1) <= 0) p->Seek(0.0, 1);
        }
      }
      if (ended) break;
      ToPlanes(canvas, picture.frame);
      BuilderShowYUVImage(m_pPreview, &picture.frame->video.image);
    }
    picture.frame->nType = MEDIA_FRAME_VIDEO;
    picture.frame->llTimeStamp = picture.frame->llPTS = tv;
    EWWriteVideoFrame(file, picture.frame);
    tv += frameDuration;
  }
  // A clip that did not finish cannot be a menu.
  if (!EWCloseMediaFile(file, nullptr, nullptr) && !Aborted()) {
    SendMsg(BUILD_EV_MENU_TEXT, QStringLiteral("Create mpg file failed."));
    Log(L"Close mpg file failed.\r\n");
    return -1;
  }
  return 0;
}

int MapNextFrame(QPainter& painter, const tagRECT& rect, VideoDecoder* v, long long& pts, const FRMAE_IMAGE& frame) {
  if (!v) return 0;
  MEDIA_FRAME* f = v->GetFrame();
  if (!IsYV12Picture(f)) {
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
  if (w + 1 < img.nWidth && h + 1 < img.nHeight) {
    const int sw = (w + 1) & ~1, sh = (h + 1) & ~1;
    shrunk.resize(Yv12Layout::Bytes(sw, sh));
    const IMG_PARAM from{nullptr, img.nWidth, img.nHeight, 0, 8, 0, 0, img.nWidth, img.nHeight};
    const IMG_PARAM to{nullptr, sw, sh, 0, 8, 0, 0, sw, sh};
    ResizeYv12Into(img, from, Yv12Layout(shrunk.data(), sw, sh), to, IMAGE_INTERPOLATION_BILINEAR, img);
  }
  QImage source(img.nWidth, img.nHeight, QImage::Format_ARGB32);
  if (source.isNull()) return 0;
  tagBITMAPINFOHEADER header{};
  GetBitmapInfo(&header, source);
  Yuv420_2_Argb(&header, source.bits(), img.pY, img.pU, img.pV, img.nPitchY, img.nPitchU, img.nPitchV);
  QImage composed(w, h, QImage::Format_ARGB32);
  if (composed.isNull()) return 0;
  composed.fill(0u);
  {
    QPainter p(&composed);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(QRect(0, 0, w, h), source);
    if (!frame.imgFrame.isNull()) p.drawImage(QRect(0, 0, w, h), frame.imgFrame);
  }
  if (!frame.imgMask.isNull()) {
    const QImage mask = frame.imgMask.scaled(w, h, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    composed.setAlphaChannel(mask);
  }
  painter.drawImage(rect.left, rect.top, composed);
  return 1;
}
