/*
 * Runs a DVD build on a worker thread. StartBuild starts the thread, and svc runs BuildDvd: fit
 * the video bitrate to the disc, convert the titles, render the main menu pages, write the author
 * XML and run the author program. Each stage reports through WM_DVD_BUILD_EVENT messages posted to
 * m_hWnd. Abort raises both the thread's stop and CDvdMenu's static flag, and the destructor does
 * the same and then waits. The setters and ClearData prepare members the thread reads, so
 * ClearData refuses while a build runs.
 */
#include "DvdBuilder.h"

#include <QDir>
#include <sys/stat.h>
#include <unistd.h>

#include "DvdMenu.h"
#include "StatusString.h"

CDvdBuilder::CDvdBuilder() = default;

// The thread must end before the members it reads are destroyed, so the destructor aborts and then
// waits without limit.
CDvdBuilder::~CDvdBuilder() {
  CDvdMenu::m_bAbort = true;
  BaseThread::Abort();
  Wait(WAIT_INFINITE);
  Stop();
}

// A failed mkpath is ignored; the call always returns 1.
int CDvdBuilder::SetFolder(const wchar_t* folder) {
  m_szFolder = folder ? folder : L"";
  if (!m_szFolder.empty()) QDir().mkpath(QString::fromStdWString(m_szFolder));
  return 1;
}

// EndWithSlash turns a null or empty dir into "/", which TempDirIsSafe later rejects, so BuildDvd
// fails with -1.
int CDvdBuilder::SetTempDir(const wchar_t* dir) {
  m_szTempDir = EndWithSlash(dir ? dir : L"");
  return 1;
}

// Returns 0 without titles or while a build runs. m_bRunning is set before Start, so a second call
// during startup is refused, and it is reset if the thread cannot start. svc clears it when the
// build ends.
int CDvdBuilder::StartBuild(HWND window) {
  if (!m_pDvdData || m_pDvdData->m_vecTitles.empty()) return 0;
  if (m_bRunning) return 0;
  m_hWnd = window;
  m_bRunning = 1;
  if (!Start()) {
    m_bRunning = 0;
    return 0;
  }
  return 1;
}

// Only signals the build to stop; it does not wait, so pair it with WaitForEnd.
int CDvdBuilder::Abort() {
  CDvdMenu::m_bAbort = true;
  BaseThread::Abort();
  return 1;
}

int CDvdBuilder::WaitForEnd() { return Wait(WAIT_INFINITE); }

int CDvdBuilder::ClearData() {
  if (m_bRunning) return 0;
  m_szFolder.clear();
  m_szTempDir.clear();
  m_pPreview = nullptr;
  m_hWnd = nullptr;
  m_pDvdData = nullptr;
  return 1;
}

void PostBuildEvent(HWND window, unsigned code, uintptr_t value) {
  if (window) PostMessage(window, WM_DVD_BUILD_EVENT, code, value);
}

// The text travels in g_statusText rather than in the message, whose value is 0.
void PostBuildText(HWND window, unsigned code, const QString& text) {
  if (!window) return;
  g_statusText.setText(text);
  PostMessage(window, WM_DVD_BUILD_EVENT, code, 0);
}

// Either slash counts as an ending: "a\\" is kept and "a" becomes "a/".
std::wstring EndWithSlash(std::wstring folder) {
  if (folder.empty() || (folder.back() != L'/' && folder.back() != L'\\')) folder += L'/';
  return folder;
}

void CDvdBuilder::SendMsg(unsigned code, uintptr_t value) { PostBuildEvent(m_hWnd, code, value); }

void CDvdBuilder::SendMsg(unsigned code, const QString& text) { PostBuildText(m_hWnd, code, text); }

// Counts as stopped when there is no stop event, or when an immediate Wait on it returns 0.
bool CDvdBuilder::Aborted() const { return !m_hStopEvent || m_hStopEvent->Wait(0) == 0; }

int CDvdBuilder::svc() {
  SendMsg(BUILD_EV_BEGIN, uintptr_t(0));
  const int result = BuildDvd();
  // m_nResult is stored before FINISHED is posted. m_bRunning is cleared only after that, so
  // StartBuild and ClearData stay refused until the final message is out.
  m_nResult = result;
  SendMsg(BUILD_EV_FINISHED, uintptr_t(intptr_t(result)));
  m_bRunning = 0;
  return 0;
}

unsigned _DvdBuildThreadProc(void* builder) {
  if (builder) static_cast<CDvdBuilder*>(builder)->svc();
  return 0;
}

// Trailing slashes are trimmed, except for the root itself. lstat does not follow a link, so the
// path must itself be a directory owned by the effective user with no group or other permission
// bits.
bool CDvdBuilder::TempDirIsSafe() const {
  std::wstring dir = m_szTempDir;
  while (dir.size() > 1 && dir.back() == L'/') dir.pop_back();
  if (dir.empty() || dir == L"/") return false;
  struct stat st {};
  if (lstat(QString::fromStdWString(dir).toUtf8().constData(), &st) != 0) return false;
  return S_ISDIR(st.st_mode) && st.st_uid == geteuid() && (st.st_mode & 077) == 0;
}

int CDvdBuilder::BuildDvd() {
  CDvdMenu::m_bAbort = false;
  if (!m_pDvdData || !TempDirIsSafe()) return -1;

  // Each pass sets the bitrate to base * factor, lowering the factor by 0.02 from 0.98: a base of
  // 8000000 first becomes 7840000. The global g_UserParam keeps the reduced value. After 47
  // reductions the factor falls below 0.05 and the fit fails.
  if (m_pDvdData->m_llDiscCapacity > 0) {
    SendMsg(BUILD_EV_FIT_BEGIN, uintptr_t(0));
    SendMsg(BUILD_EV_FIT_TEXT, QStringLiteral("Calculating encoding paramter... "));
    const double base = g_UserParam.nVideonBitrate;
    double factor = 0.98;
    int reductions = 0;
    int64_t size = m_pDvdData->CalculateTargetSize();
    while (size > m_pDvdData->m_llDiscCapacity) {
      g_UserParam.nVideonBitrate = int32_t(base * factor);
      ++reductions;
      SendMsg(BUILD_EV_FIT_PROGRESS, uintptr_t(200 * reductions));
      factor -= 0.02;
      if (factor < 0.05) {
        SendMsg(BUILD_EV_FIT_FAILED, uintptr_t(0));
        return -1;
      }
      size = m_pDvdData->CalculateTargetSize();
    }
    SendMsg(BUILD_EV_FIT_TEXT,
            QStringLiteral("Calculate end. Video Bitrate: %1 KB, Audio Bitrate: %2 KB  Taget Size: %3 MB")
                .arg(g_UserParam.nVideonBitrate / 1000.0, 0, 'g')
                .arg(g_UserParam.nAudioBitrate / 1000.0, 0, 'g')
                .arg(qlonglong(size / 1048576)));
    SendMsg(BUILD_EV_FIT_OK, uintptr_t(0));
  }

  int result = ConvertMpgFiles();
  if (result != 0) return result;
  if (Aborted()) return 0;

  CMainMenuItem* menu = m_pDvdData->IsMainMenuAble() ? m_pDvdData->GetMainMenu() : nullptr;
  if (menu) {
    SendMsg(BUILD_EV_MENU_BEGIN, uintptr_t(0));
    SendMsg(BUILD_EV_MENU_PROGRESS, uintptr_t(1));
    menu->m_nWidth = m_pDvdData->m_nWidth;
    menu->m_nHeight = m_pDvdData->m_nHeight;
    menu->AutoAddHidePrograms();
    menu->AutoValidateAllPrograms();
    result = MakeDvdMenu(menu);
  }
  // On abort no OK or FAILED step event is posted; svc still posts FINISHED.
  if (Aborted()) return result;
  EndStep(result, BUILD_EV_MENU_PROGRESS, BUILD_EV_MENU_OK, BUILD_EV_MENU_FAILED);
  // A disc without its menu clips is not the disc asked for.
  if (result != 0) return result;
  SendMsg(BUILD_EV_AUTHOR_BEGIN, uintptr_t(0));
  SendMsg(BUILD_EV_AUTHOR_PROGRESS, uintptr_t(1));
  // A disc the author program cannot make is refused before it runs.
  result = MakeMutiTitlesetXml();
  if (Aborted()) return result;
  if (result == 0) result = CallDvdauthor();
  if (Aborted()) return result;
  EndStep(result, BUILD_EV_AUTHOR_PROGRESS, BUILD_EV_AUTHOR_OK, BUILD_EV_AUTHOR_FAILED);
  return result;
}

void CDvdBuilder::EndStep(int result, unsigned progressCode, unsigned okCode, unsigned failedCode) {
  if (result == 0) {
    SendMsg(progressCode, uintptr_t(10000));
    SendMsg(okCode, uintptr_t(0));
  } else {
    SendMsg(failedCode, uintptr_t(intptr_t(result)));
  }
}

int CDvdBuilder::MakeDvdMenu(CMenuItem* menu) {
  if (!menu || !m_pDvdData) return 0;
  const int pages = menu->GetPageCount();
  if (pages <= 0) return 0;
  // The project file keeps an earlier build's clips: none may pass for this one's.
  for (int p = 0; p < pages; ++p) {
    menu->GetPage(p)->strMenuFile.clear();
    menu->GetPage(p)->vecSpuButtons.clear();
  }
  // Each page gets an equal slice of 10000. With 3 pages, share is 3333 at offsets 0, 3333 and
  // 6666.
  const int share = 10000 / pages;
  int offset = 0;
  const bool titles = menu->IsTitlesAsChildren() != 0;
  for (int p = 0; p < pages && !Aborted() && !CDvdMenu::m_bAbort; ++p) {
    CDvdMenu renderer;
    renderer.Init(m_pDvdData->m_nWidth, m_pDvdData->m_nHeight);
    renderer.SetTempDir(m_szTempDir.c_str());
    renderer.SetProgressParam(share, offset);
    offset += share;
    MENUPAGE_ITEM* page = menu->GetPage(p);
    // Rendering works on a copy, so the page's cleared clip and buttons stay empty unless this
    // render succeeds.
    MENUDATA_PARAM copy = *page;
    copy.vecMotionSources.clear();
    for (int32_t entry : copy.vecSlides) {
      // With titles as children the entry is a title id; otherwise it is a title set index whose
      // first title stands for it. An unconverted title falls back to its source file, and for a
      // title set an output name shorter than 4 characters counts as missing. An entry with no
      // title adds an empty path, which keeps vecMotionSources aligned with vecSlides.
      const TITLE_ITEM* title = titles ? m_pDvdData->GetTitle(entry) : m_pDvdData->GetTitlesetFirstTitle(entry);
      std::wstring path;
      if (title && titles)
        path = title->strOutFile.empty() ? title->strFileName : title->strOutFile;
      else if (title)
        path = title->strOutFile.size() < 4 ? title->strFileName : title->strOutFile;
      copy.vecMotionSources.push_back(path);
    }
    renderer.SetWindow(m_hWnd);
    renderer.SetPreview(m_pPreview);
    const int result = renderer.MakeMenu(&copy);
    // An abort during rendering returns 0, not an error.
    if (Aborted() || CDvdMenu::m_bAbort) return 0;
    if (result != 0) return result;
    page->strMenuFile = copy.strMenuFile;
    page->vecSpuButtons = copy.vecSpuButtons;
  }
  return 0;
}

