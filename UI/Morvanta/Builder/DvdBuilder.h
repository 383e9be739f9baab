#pragma once
// Turns the project document into a DVD-Video folder on one worker thread:
// titles converted to DVD MPEG-2, the main menu, then the author program.
// Progress and texts go to the build window as message 2306.
#include <QImage>
#include <QString>
#include <atomic>
#include <cstdint>
#include <string>

#include "AVEffect.h"
#include "BaseThread.h"
#include "ConvEngine.h"
#include "DvdData.h"
#include "EncodeParam.h"
#include "MediaRoutines.h"
#include "MsgEvent.h"

enum BUILD_EVENT_CODE {
  BUILD_EV_NONE = 0,
  BUILD_EV_BEGIN,
  BUILD_EV_FIT_BEGIN,
  BUILD_EV_FIT_PROGRESS,
  BUILD_EV_FIT_OK,
  BUILD_EV_FIT_FAILED,
  BUILD_EV_FIT_TEXT,
  BUILD_EV_CONVERT_BEGIN,
  BUILD_EV_CONVERT_PROGRESS,
  BUILD_EV_CONVERT_END,
  BUILD_EV_CONVERT_ERROR_TEXT,
  BUILD_EV_CONVERT_FILE_TEXT,
  BUILD_EV_MENU_BEGIN,
  BUILD_EV_MENU_PROGRESS,
  BUILD_EV_MENU_OK,
  BUILD_EV_MENU_FAILED,
  BUILD_EV_MENU_TEXT,
  BUILD_EV_AUTHOR_BEGIN,
  BUILD_EV_AUTHOR_PROGRESS,
  BUILD_EV_AUTHOR_OK,
  BUILD_EV_AUTHOR_FAILED,
  BUILD_EV_AUTHOR_TEXT,
  BUILD_EV_BURN_BEGIN,
  BUILD_EV_BURN_PROGRESS,
  BUILD_EV_BURN_OK,
  BUILD_EV_BURN_FAILED,
  BUILD_EV_BURN_TEXT,
  BUILD_EV_FINISHED,
};

class CMenuItem;

class CDvdBuilder : public BaseThread {
 public:
  CDvdBuilder();
  ~CDvdBuilder() override;

  // A fresh private build folder (mode 0700) below parent ($TMPDIR or /tmp
  // when empty); its path, or an empty text when it could not be made.
  static QString MakeBuildFolder(const QString& parent);

  int SetFolder(const wchar_t* folder);
  // Takes a folder made by MakeBuildFolder; creates nothing.
  int SetTempDir(const wchar_t* dir);
  void SetData(CDvdData* doc) { m_pDvdData = doc; }
  void SetMpgPreview(void* view) { m_pPreview = view; }
  int StartBuild(HWND window);
  int Abort();
  int WaitForEnd();
  // What BuildDvd returned, after WaitForEnd; -1 when no build ran.
  int GetResult() const { return m_nResult.load(); }
  int ClearData();

  void SendMsg(unsigned code, uintptr_t value);
  void SendMsg(unsigned code, const QString& text);

  int svc() override;
  int BuildDvd();
  int MakeDvdMenu(CMenuItem* menu);
  int ConvertMpgFiles();
  int ConvertFile(TITLE_ITEM* title);
  // 0 when the author XML was written; -1 (with a code 21 text) when the
  // document cannot be authored or the file could not be saved.
  int MakeMutiTitlesetXml();
  // 0 when vtsforge made the VIDEO_TS folder or the build was aborted.
  int CallDvdauthor();
  // The document's TV standard and aspect as the author XML names them.
  std::wstring GetNormString() const;
  std::wstring GetAspectString() const;
  // Other shapes of the author XML, saved to the same file; nothing in the
  // build calls them. 0 when saved. One title set for every title:
  int MakeSingleProgramXml();
  // One title set whose menus are the main menu's pages (else the first
  // title set's), a title per page:
  int MakeMutiProgramXml();
  // Title sets with menu pages of their own (their clips made beforehand):
  int MakeXMLParam();

  static void GetDvdEncParam(EncodeParam& out);
  static void mp3EncParam(EncodeParam& out);
  static int convertBackMusic() { return 0; }

  // Stored there by the engine callback.
  friend uint32_t _ConvertProc(void* user, uint32_t code, uint32_t value, uintptr_t info);

 private:
  bool Aborted() const;
  // Whether the build folder is the user's own private folder, not a link.
  bool TempDirIsSafe() const;
  // Why the author program cannot make this disc, or an empty text.
  QString AuthorRefusal();
  // Makes the target's VIDEO_TS folder; why it cannot, or an empty text.
  QString PrepareTarget();
  // The author XML's full path in the build folder.
  std::wstring ShapeXmlPath();
  // The author step's failure text shown and logged; -1.
  int AuthorFailed(const QString& text);
  // The end of the menu or author step: its full progress and OK code, or
  // its failure code with the result.
  void EndStep(int result, unsigned progressCode, unsigned okCode, unsigned failedCode);
  // Converts one source into the build folder's "mpgs/" + outName, with
  // its "Converting file" text numbered `number`.
  int ConvertOne(TITLE_ITEM& title, const std::wstring& outName, int number);
  // The steps of ConvertFile.
  // The title's sound through its volume, or silence from its first picture
  // (saying why when the source's sound cannot be decoded).
  void OpenTitleSound(const TITLE_ITEM& title, const StreamInfo& video, const EncodeParam& param);
  void ApplyTitleEdits(TITLE_ITEM& title, const StreamInfo& video);
  // Starts the engine and waits for it; 0 when the whole title was written.
  int RunConversion(TITLE_ITEM& title, const EncodeParam& param);
  void ReleaseConversion();

  std::wstring m_szFolder;
  CDvdData* m_pDvdData = nullptr;
  std::wstring m_strAuthorXml = L"vts_forge.xml";
  std::wstring m_szTempDir;
  VideoDecoder* m_pVideoDecoder = nullptr;
  AudioDecoder* m_pAudioDecoder = nullptr;
  HMCCONVERT m_hConvert = nullptr;
  void* m_pPreview = nullptr;
  VideoDecoder* m_pVideoProc = nullptr;
  AudioDecoder* m_pAudioProc = nullptr;
  bool m_bSilentAudio = false;  // m_pAudioProc is an AudioSimulation
  HWND m_hWnd = nullptr;
  std::atomic<int> m_bRunning{0};
  int32_t m_nTitleCount = 0;
  int32_t m_nProgressBase = 0;
  QImage m_imgWatermark;
  std::wstring m_strStartMovieOut;  // the converted start movie, or empty
  std::atomic<int> m_nEngineResult{-1};
  std::atomic<int> m_nResult{-1};
};

uint32_t _ConvertProc(void* user, uint32_t code, uint32_t value, uintptr_t info);
unsigned _DvdBuildThreadProc(void* builder);

// Message 2306 posted to the build window (nothing without one); a text
// goes to g_statusText first and the message carries 0.
void PostBuildEvent(HWND window, unsigned code, uintptr_t value);
void PostBuildText(HWND window, unsigned code, const QString& text);

// The folder with a "/" at its end ("/" for an empty one); one that ends
// with a backslash is kept as it is.
std::wstring EndWithSlash(std::wstring folder);

// Where a title's watermark goes, in fractions of the picture. refWidth and
// refHeight of 0 are taken from the source picture (srcWidth, srcHeight);
// imgWidth and imgHeight are the settings after their 0 was replaced by the
// picture's size.
tagFRECT WatermarkPlace(const VideoProcessInfo& edit, int refWidth, int refHeight, int srcWidth, int srcHeight,
                        int picWidth, int picHeight);
