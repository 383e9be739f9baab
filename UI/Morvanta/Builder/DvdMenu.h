#pragma once
// One page of the main menu made into a DVD menu clip on the builder thread:
// the background with the entries' thumbnails playing in their frames and
// the page music (or silence) encoded like the titles, then the entry
// frames and navigation buttons added as a sub-picture by spuforge.
#include <QImage>
#include <QString>
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "EncoderHost.h"
#include "MenuModel.h"
#include "MsgEvent.h"

class QPainter;
class QRect;
class VideoDecoder;

class CDvdMenu {
 public:
  // The abort flag of all renderers: one for the whole process, cleared
  // when a build begins, set on abort and when a builder goes.
  static std::atomic<bool> m_bAbort;

  CDvdMenu() = default;
  ~CDvdMenu() = default;
  CDvdMenu(const CDvdMenu&) = delete;
  CDvdMenu& operator=(const CDvdMenu&) = delete;

  int Init(int width, int height);
  void Uninit() {}
  int SetTempDir(const wchar_t* dir);
  void SetProgressParam(int range, int base);
  void SetWindow(HWND window) { m_hWnd = window; }
  void SetPreview(void* view) { m_pPreview = view; }

  void SendMsg(unsigned code, uintptr_t value);
  void SendMsg(unsigned code, const QString& text);

  // 0 when the page's clip with its buttons is made (the page's
  // strMenuFile and vecSpuButtons then name it), else non-zero.
  int MakeMenu(MENUDATA_PARAM* page);
  int GeneratePng();
  int GenerateMpg();
  int GenerateMenu();
  int AddImgButton(const tagRECT& rect);
  int AddTextButton(const wchar_t* text, const tagRECT& rect);
  int AddFrame(int i, const tagRECT& rect);
  // 1 when the compiler ran to its end with a clip and no error line.
  int CallSpumux(const wchar_t* xml);
  void readyReadStandardError() {}

  // The page's buttons as the sub-picture description lists them.
  static std::vector<SPU_BUTTON> MakeSpuButtons(const MENUDATA_PARAM& page, int width, int height);
  static const wchar_t* ButtonText(int32_t type);
  // A text button's colours in the three layers: the text stands out from
  // the background under it, and the select and action colours from it.
  struct ButtonColours {
    uint32_t normal, select, action;
  };
  static ButtonColours TextButtonColours(const MENUDATA_PARAM& page, const QImage& background, const QRect& area);

  const std::wstring& SrcMpg() const { return m_strSrcMpg; }
  const std::wstring& OutMpg() const { return m_strOutMpg; }
  const QImage& Background() const { return m_imgBackground; }
  bool ImageBackground() const { return m_bImageBackground; }

 private:
  struct ClipSources;
  struct ClipFormat;
  bool Aborted() const { return m_bAbort.load(); }
  // The steps of GenerateMpg.
  void OpenMotionSources(ClipSources& src);
  static void DescribeClip(ClipFormat& f);
  void OpenMusic(ClipSources& src, ClipFormat& f);
  // The silence and the picture frame; false when they cannot be made.
  static bool PrepareFrames(ClipFormat& f);
  int64_t ClipLength(const ClipSources& src) const;
  // The audio of one step at `ta`; its duration, 0 when the music ended.
  int64_t WriteClipAudio(ClipSources& src, ClipFormat& f, HMEDIAFILE file, int64_t ta);
  // The background with every thumbnail's next picture, into the frame;
  // false when a source has no picture.
  bool ComposeMotion(ClipSources& src, MEDIA_FRAME* picture, long long& pts);
  void EncodeClip(ClipSources& src, ClipFormat& f, HMEDIAFILE file);
  void ReportProgress(int value);
  bool WriteDescription(const std::wstring& path, const std::vector<SPU_BUTTON>& buttons) const;

  void* m_pPreview = nullptr;
  std::wstring m_szTempDir;
  QImage m_imgBackground;
  QImage m_imgStill;
  QImage m_imgSelect;
  QImage m_imgHighlight;
  int32_t m_nWidth = 720;
  int32_t m_nHeight = 480;
  MENUDATA_PARAM* m_pParam = nullptr;
  HWND m_hWnd = nullptr;
  bool m_bImageBackground = false;
  std::wstring m_strSrcMpg;
  std::wstring m_strOutMpg;
  double m_dMpgShare = 0.8;
  double m_dSpuShare = 0.2;
  int32_t m_nProgressRange = 10000;
  int32_t m_nProgressCur = 0;
  int32_t m_nProgressBase = 0;
};

// Draws the source's next picture, with the frame's decoration and mask,
// into the rectangle; 0 when the source has no picture even from its start.
int MapNextFrame(QPainter& painter, const tagRECT& rect, VideoDecoder* v, long long& pts, const FRMAE_IMAGE& frame);
