/*
 * Implements the DVD project document. Titles live in `m_vecTitles` and title sets in
 * `m_vecTitlesets`, and the main menu and each title set keep pointers to those vectors, so the
 * vectors must stay owned by this object. Freed slots are marked through `bInUse` rather than
 * erased, so the next add reuses them and their indexes. Most setters also mirror their values
 * into the process-wide `g_UserParam`, which the encode-size estimate and the start-movie getter
 * read back.
 */
#include "DvdData.h"

#include <cmath>
#include <cwchar>

#include "DecodeFront/DecodeFront.h"

// A single instance shared by every document. Each `CDvdData` constructor resets it to defaults,
// so building a second document wipes the settings the first one stored here.
GLOBALUSER_PARAMETER g_UserParam;

CDvdData::CDvdData() : m_pMainMenu(new CMainMenuItem(&m_vecTitlesets, &m_vecTitles)) {
  g_UserParam = GLOBALUSER_PARAMETER();
}

CDvdData::~CDvdData() {
  m_pMainMenu.reset();
  m_vecTitlesets.clear();
  m_vecTitles.clear();
}

CDvdData& CDvdData::operator=(const CDvdData& other) {
  if (this == &other) return *this;
  m_vecTitles = other.m_vecTitles;
  m_vecTitlesets = other.m_vecTitlesets;
  // The copied title sets still point at `other`'s title vector. Rebinding them here keeps each
  // set reading this document's titles.
  for (CTitlesetItem& set : m_vecTitlesets) set.m_pTitles = &m_vecTitles;
  *m_pMainMenu = *other.m_pMainMenu;
  m_bEnableMain = other.m_bEnableMain;
  m_strStartMovie = other.m_strStartMovie;
  m_Layout = other.m_Layout;
  m_nWidth = other.m_nWidth;
  m_nHeight = other.m_nHeight;
  m_nNorm = other.m_nNorm;
  m_nAspect = other.m_nAspect;
  m_nMaxFramePerPage = other.m_nMaxFramePerPage;
  m_llDiscCapacity = other.m_llDiscCapacity;
  m_dMusicBegin = other.m_dMusicBegin;
  m_dMusicLength = other.m_dMusicLength;
  return *this;
}

// A value of zero or below leaves that bit rate unchanged.
void CDvdData::SetEncodeParam(int video, int audio) {
  if (video > 0) g_UserParam.nVideonBitrate = video;
  if (audio > 0) g_UserParam.nAudioBitrate = audio;
}

void CDvdData::ApplyCanvas(int w, int h) {
  m_nWidth = w;
  m_nHeight = h;
  g_UserParam.nWidth = w;
  g_UserParam.nHeight = h;
  m_Layout.SetCanvasParam(w, h);
  m_pMainMenu->m_nWidth = w;
  m_pMainMenu->m_nHeight = h;
}

void CDvdData::SetVideoParam(int norm, int aspect) {
  m_nNorm = norm;
  m_nAspect = aspect;
  g_UserParam.nNorm = norm;
  g_UserParam.nAspect = aspect;
  // Norm 2 gives a 720x480 canvas. Every other norm gives 720x576.
  ApplyCanvas(720, norm == 2 ? 480 : 576);
}

void CDvdData::SetSize(int w, int h) { ApplyCanvas(w, h); }

// Pushes the flag into every existing title set. Sets made later pick it up in `AddTitleset`.
void CDvdData::EnableMainMenu(unsigned on) {
  m_bEnableMain = on;
  for (CTitlesetItem& set : m_vecTitlesets) set.m_bEnableMainMenu = int32_t(on);
}

// Reuses the first slot whose `bInUse` is 0 and keeps that slot's index. A reused slot is only
// partly reset: with a null `descriptor` it keeps the previous title's conversion and edit info.
int CDvdData::AddTitle(const wchar_t* path, const TitleDescriptor* descriptor) {
  const std::wstring name = path ? path : L"";
  for (size_t i = 0; i < m_vecTitles.size(); ++i) {
    TITLE_ITEM& t = m_vecTitles[i];
    if (t.bInUse) continue;
    t.bInUse = 1;
    t.nIndex = int32_t(i);
    t.bUsed = 0;
    t.strFileName = name;
    if (descriptor) {
      t.ConvInfo = descriptor->ConvInfo;
      t.EditInfo = descriptor->EditInfo;
    }
    return int(i);
  }
  // No free slot was found, so the title is appended. For example, with three titles all in use it
  // gets index 3.
  TITLE_ITEM t;
  t.strFileName = name;
  t.bInUse = 1;
  t.nIndex = int32_t(m_vecTitles.size());
  if (descriptor) {
    t.ConvInfo = descriptor->ConvInfo;
    t.EditInfo = descriptor->EditInfo;
  }
  m_vecTitles.push_back(t);
  return t.nIndex;
}

// A reused slot keeps its old pages, size and enable flag. Only appended sets copy the document
// canvas and the main-menu flag. The returned pointer points into the vector, so a later append
// can invalidate it.
CTitlesetItem* CDvdData::AddTitleset() {
  for (size_t i = 0; i < m_vecTitlesets.size(); ++i) {
    CTitlesetItem& set = m_vecTitlesets[i];
    if (set.bInUse) continue;
    set.bInUse = 1;
    set.nId = int32_t(i);
    return &set;
  }
  CTitlesetItem set(&m_vecTitles);
  set.bInUse = 1;
  set.nId = int32_t(m_vecTitlesets.size());
  set.m_nWidth = m_nWidth;
  set.m_nHeight = m_nHeight;
  set.m_bEnableMainMenu = int32_t(m_bEnableMain);
  m_vecTitlesets.push_back(set);
  return &m_vecTitlesets.back();
}

int CDvdData::AddTitleToTitleset(int set, int title) {
  // `set` may equal the current count, which creates one new set. Anything beyond that is refused.
  if (set < 0 || size_t(set) > m_vecTitlesets.size()) return 0;
  if (size_t(set) == m_vecTitlesets.size()) AddTitleset();
  // AddTitleset may have reused a free slot instead of appending
  if (size_t(set) >= m_vecTitlesets.size()) return 0;
  CTitlesetItem& item = m_vecTitlesets[size_t(set)];
  // Always adds to page 0. It returns 1 even when `AddProgramToPage` refused the title as already
  // present.
  item.AddProgramToPage(0, title, tagRECT{0, 0, 0, 0});
  return 1;
}

// Frees the slot, then removes the title from the first page that lists it and stops. A page left
// empty is deleted, and a set left with no pages is erased. The result is 1 whether or not any
// page held the title.
int CDvdData::DelTitle(int i) {
  if (i < 0 || size_t(i) >= m_vecTitles.size()) return 0;
  m_vecTitles[size_t(i)].bInUse = 0;
  for (size_t s = 0; s < m_vecTitlesets.size(); ++s) {
    CTitlesetItem& set = m_vecTitlesets[s];
    for (int p = 0; p < set.GetPageCount(); ++p) {
      if (!set.DelProgramFromPage(p, i)) continue;
      if (set.GetProgramCount(p) > 0) return 1;
      set.DelPage(p);
      // Erasing shifts every later title set down one position, but their `nId` values stay as
      // they were.
      if (set.GetPageCount() == 0) m_vecTitlesets.erase(m_vecTitlesets.begin() + long(s));
      return 1;
    }
  }
  return 1;
}

// Only marks the slot free, so the set keeps its pages until `AddTitleset` reuses it.
int CDvdData::DelTitleset(int i) {
  if (i < 0 || size_t(i) >= m_vecTitlesets.size()) return 0;
  m_vecTitlesets[size_t(i)].bInUse = 0;
  return 1;
}

void CDvdData::ResetContent() {
  // The main menu object survives; only its pages go.
  m_pMainMenu->DeleteAllPages();
  m_vecTitlesets.clear();
  m_vecTitles.clear();
}

TITLE_ITEM* CDvdData::GetTitle(int i) {
  return i >= 0 && size_t(i) < m_vecTitles.size() ? &m_vecTitles[size_t(i)] : nullptr;
}

namespace {

// The whole text or nothing.
int CopyText(const std::wstring& text, wchar_t* out, int capacity) {
  if (!out || capacity <= 0) return 0;
  // The terminator needs room too. A 5-character text needs a capacity of 6, and with a capacity
  // of 5 the output is set to an empty string and 0 is returned.
  if (text.size() + 1 > size_t(capacity)) {
    out[0] = 0;
    return 0;
  }
  wmemcpy(out, text.c_str(), text.size() + 1);
  return 1;
}

}  // namespace

// Copies the converted output path `strOutFile`, not the source file name.
int CDvdData::GetTitle(int i, wchar_t* out, int capacity) {
  const TITLE_ITEM* t = GetTitle(i);
  return t ? CopyText(t->strOutFile, out, capacity) : 0;
}

CTitlesetItem* CDvdData::GetTitleset(int i) {
  return i >= 0 && size_t(i) < m_vecTitlesets.size() ? &m_vecTitlesets[size_t(i)] : nullptr;
}

// Treats titles as laid out in title-set order by the counts on each set's page 0. If set 0 has 2
// programs, set 1 resolves to `GetTitle(2)`, whatever ids its page actually lists.
TITLE_ITEM* CDvdData::GetTitlesetFirstTitle(int set) {
  int running = 0;
  for (size_t s = 0; s < m_vecTitlesets.size(); ++s) {
    const int count = m_vecTitlesets[s].GetProgramCount(0);
    if (int(s) == set) return count > 0 ? GetTitle(running) : nullptr;
    running += count;
  }
  return nullptr;
}

// Only in-use titles match. The comparison is exact, and the lowest index wins.
int CDvdData::GetIndex(const wchar_t* path) const {
  if (!path) return -1;
  for (size_t i = 0; i < m_vecTitles.size(); ++i) {
    if (m_vecTitles[i].bInUse && m_vecTitles[i].strFileName == path) return int(i);
  }
  return -1;
}

int CDvdData::GetStartMovie(wchar_t* out, int capacity) const {
  // Reads the global copy, not `m_strStartMovie`. A path shorter than 3 characters counts as
  // unset.
  if (g_UserParam.strStartMovie.size() < 3) return 0;
  return CopyText(g_UserParam.strStartMovie, out, capacity);
}

void CDvdData::SetStartMovie(const wchar_t* path) {
  m_strStartMovie = path ? path : L"";
  g_UserParam.strStartMovie = m_strStartMovie;
}

// Overwrites the ground audio of every page of every title set. The main menu's pages are left
// alone.
void CDvdData::SetDefautGroundAudio(const wchar_t* path) {
  g_UserParam.strDefautGroundAudio = path ? path : L"";
  for (CTitlesetItem& set : m_vecTitlesets) {
    for (MENUPAGE_ITEM& page : set.m_vecPages) page.strGroundAudio = g_UserParam.strDefautGroundAudio;
  }
}

// Fills each zero duration from the media description and keeps it in the title, so later calls
// skip the lookup. A title whose description has no length adds 0.
double CDvdData::CalculateTargetTime() {
  double total = 0;
  for (TITLE_ITEM& t : m_vecTitles) {
    if (t.ConvInfo.dDuration == 0) {
      if (MEDIA_FILE_INFO* info = GetMediaInfo(t.strFileName.c_str(), 0)) {
        // a description without a usable length leaves the title unknown
        if (std::isfinite(info->dDuration) && info->dDuration > 0)
          t.ConvInfo.dDuration = info->dDuration;
        ReleaseMediaInfo(info);
      }
    }
    total += t.ConvInfo.dDuration;
  }
  return total;
}

// Estimates the disc size from the sum of the two bit rates times the seconds, divided by 8. With
// 5000000 + 192000 and 100.4 s, `whole` is 100 and titles = 5192000 * 101 / 8 = 65549000.
int64_t CDvdData::CalculateTargetSize() {
  const int64_t rate = int64_t(g_UserParam.nVideonBitrate) + int64_t(g_UserParam.nAudioBitrate);
  const double seconds = CalculateTargetTime();
  // a damaged duration must not reach the integer arithmetic
  const int64_t whole = std::isfinite(seconds) && seconds > 0 && seconds < 1e12 ? int64_t(seconds) : 0;
  // The `+ 1` adds one extra second of margin.
  const int64_t titles = rate * (whole + 1) / 8;
  int64_t menus = 0;
  if (m_nMaxFramePerPage > 0)
    menus = rate * 60 * (int64_t(m_vecTitlesets.size()) / m_nMaxFramePerPage + 1) / 8;
  return titles + menus;
}
