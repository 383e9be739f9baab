/*
 * Implements the menu model. Each page keeps four parallel vectors, indexed by entry: slide ids,
 * rectangles, images and frame images. Edits call `MatchEntries` first so position i is valid in
 * all four. What a menu can show comes from the virtual `GetUnderlayIds`/`SetUnderlayIds`: a title
 * set lists its document's title slots, and the main menu lists titles or title sets. The
 * automatic steps put unplaced entries on new pages, then add buttons and lay out rectangles that
 * are still all zero.
 */
#include "MenuModel.h"

#include <algorithm>

#include "UserParam.h"

namespace {

// All-zero marks a rectangle as not yet placed. `AutoLayoutPage` fills only these unless forced.
bool IsEmpty(const tagRECT& r) { return !r.left && !r.top && !r.right && !r.bottom; }

}  // namespace

// Every page made by `AddProgramToPage` or `LoadPage` starts from these colours.
MENUPAGE_ITEM MENUPAGE_ITEM::NewPage() {
  MENUPAGE_ITEM page;
  page.argbStill = 0x01EEDAC2;
  page.argbSelect = 0x7D0A9143;
  page.argbHighlight = 0x7D18C461;
  return page;
}

// Pads the rectangles with all-zero entries and the images with defaults up to the slide count. It
// drops any extras beyond that count.
void MENUPAGE_ITEM::MatchEntries() {
  const size_t n = vecSlides.size();
  vecRects.resize(n, tagRECT{0, 0, 0, 0});
  vecImage.resize(n);
  vecFrameImages.resize(n);
}

MENUPAGE_ITEM* CMenuItem::GetPage(int p) {
  return p >= 0 && p < GetPageCount() ? &m_vecPages[size_t(p)] : nullptr;
}

int CMenuItem::GetProgramCount(int p) const {
  return p >= 0 && p < GetPageCount() ? int(m_vecPages[size_t(p)].vecSlides.size()) : 0;
}

// Out-of-range input returns 0, which is also a valid id.
int CMenuItem::GetProgramIndex(int pos, int p) const {
  if (p < 0 || p >= GetPageCount()) return 0;
  const std::vector<int32_t>& slides = m_vecPages[size_t(p)].vecSlides;
  return pos >= 0 && size_t(pos) < slides.size() ? slides[size_t(pos)] : 0;
}

int CMenuItem::ProgramIsExist(int p, int id) const {
  if (p < 0 || p >= GetPageCount()) return 0;
  const std::vector<int32_t>& slides = m_vecPages[size_t(p)].vecSlides;
  return std::find(slides.begin(), slides.end(), id) != slides.end() ? 1 : 0;
}

// An index past the end appends one page. With 2 pages, p = 5 creates page 2. The duplicate check
// covers only page p, and every add resets the page's ground audio to the global default.
int CMenuItem::AddProgramToPage(int p, int id, const tagRECT& rect) {
  if (p < 0 || ProgramIsExist(p, id)) return 0;
  // a page past the end is appended as the next page, whatever p says
  const bool existing = p < GetPageCount();
  if (!existing) m_vecPages.push_back(MENUPAGE_ITEM::NewPage());
  MENUPAGE_ITEM& page = existing ? m_vecPages[size_t(p)] : m_vecPages.back();
  // Aligning first keeps the four vectors the same length after the four appends.
  page.MatchEntries();
  page.vecSlides.push_back(id);
  page.vecRects.push_back(rect);
  page.vecImage.emplace_back();
  page.vecFrameImages.emplace_back();
  page.strGroundAudio = g_UserParam.strDefautGroundAudio;
  return 1;
}

// Removes the first occurrence of `id` from all four vectors at the same position.
int CMenuItem::DelProgramFromPage(int p, int id) {
  MENUPAGE_ITEM* page = GetPage(p);
  if (!page) return 0;
  page->MatchEntries();
  auto it = std::find(page->vecSlides.begin(), page->vecSlides.end(), id);
  if (it == page->vecSlides.end()) return 0;
  const size_t i = size_t(it - page->vecSlides.begin());
  page->vecSlides.erase(it);
  page->vecRects.erase(page->vecRects.begin() + long(i));
  page->vecImage.erase(page->vecImage.begin() + long(i));
  page->vecFrameImages.erase(page->vecFrameImages.begin() + long(i));
  return 1;
}

// Later pages shift down one index.
int CMenuItem::DelPage(int p) {
  if (p < 0 || p >= GetPageCount()) return 0;
  m_vecPages.erase(m_vecPages.begin() + p);
  return 1;
}

int CMenuItem::SetProgramRect(int p, int id, const tagRECT& rect) {
  MENUPAGE_ITEM* page = GetPage(p);
  if (!page) return 0;
  page->MatchEntries();
  for (size_t i = 0; i < page->vecSlides.size(); ++i) {
    if (page->vecSlides[i] == id) {
      page->vecRects[i] = rect;
      return 1;
    }
  }
  return 0;
}

// Counts the entries the menu could show, placed or not.
int CMenuItem::GetTotalPrograms() {
  std::vector<DATA_ITEM> ids;
  GetUnderlayIds(ids);
  return int(ids.size());
}

// Entry ids index the underlay list by position. Ids outside it are ignored.
void CMenuItem::MarkPlaced(std::vector<DATA_ITEM>& ids) const {
  for (const MENUPAGE_ITEM& page : m_vecPages) {
    for (int32_t id : page.vecSlides) {
      if (id >= 0 && size_t(id) < ids.size()) ids[size_t(id)].bUsed = 1;
    }
  }
}

// `bUsed` is cleared first, so only placement on a page counts here.
int CMenuItem::IsHideProgramExist() {
  std::vector<DATA_ITEM> ids;
  GetUnderlayIds(ids);
  for (DATA_ITEM& item : ids) item.bUsed = 0;
  MarkPlaced(ids);
  for (const DATA_ITEM& item : ids) {
    if (!item.bUsed) return 1;
  }
  return 0;
}

int CMenuItem::ProgramsPerPage() const {
  // For example, 0 becomes 1 and any value above `kMaxProgramsPerPage` becomes that maximum.
  return std::clamp<int>(m_nProgramCountPerPage, 1, kMaxProgramsPerPage);
}

// Unlike `IsHideProgramExist`, this keeps the `bUsed` the underlay reports, so titles already
// marked used are not added. Unplaced entries fill new pages after the existing ones, `per` to a
// page. With 2 pages, 4 per page and 6 entries, pages 2 and 3 get 4 and 2. Only those new pages
// get buttons and layout, and the marks are then written back.
int CMenuItem::AutoAddHidePrograms() {
  std::vector<DATA_ITEM> ids;
  GetUnderlayIds(ids);
  MarkPlaced(ids);
  std::vector<int32_t> hidden;
  for (DATA_ITEM& item : ids) {
    if (!item.bUsed) {
      hidden.push_back(item.index);
      item.bUsed = 1;
    }
  }
  const int first = GetPageCount();
  const int per = ProgramsPerPage();
  for (size_t k = 0; k < hidden.size(); ++k) {
    AddProgramToPage(first + int(k) / per, hidden[k], tagRECT{0, 0, 0, 0});
  }
  for (int p = first; p < GetPageCount(); ++p) {
    AutoAddBtns(p, 0);
    AutoLayoutPage(p, 0);
  }
  SetUnderlayIds(ids);
  return 1;
}

// Marks every placed id used without clearing older marks. Every page then gets its missing
// buttons and its unplaced rectangles laid out.
int CMenuItem::AutoValidateAllPrograms() {
  std::vector<DATA_ITEM> ids;
  GetUnderlayIds(ids);
  for (int p = 0; p < GetPageCount(); ++p) {
    for (int32_t id : m_vecPages[size_t(p)].vecSlides) {
      if (id >= 0 && size_t(id) < ids.size()) ids[size_t(id)].bUsed = 1;
    }
    AutoAddBtns(p, 0);
    AutoLayoutPage(p, 0);
  }
  SetUnderlayIds(ids);
  return 1;
}

int CMenuItem::IsHaveBtnState(int p, int type) const {
  if (p < 0 || p >= GetPageCount()) return 0;
  for (const BUTTON_ITEM& b : m_vecPages[size_t(p)].vecBtns) {
    if (b.type == type) return 1;
  }
  return 0;
}

// Without `reset`, only missing button types are added. A page that stops being the last keeps a
// Next button it already had.
int CMenuItem::AutoAddBtns(int p, int reset) {
  MENUPAGE_ITEM* page = GetPage(p);
  if (!page) return 0;
  if (reset) page->vecBtns.clear();
  auto add = [&](int type) {
    if (!IsHaveBtnState(p, type)) page->vecBtns.push_back(BUTTON_ITEM{type, tagRECT{0, 0, 0, 0}});
  };
  if (AddMenuBtn()) add(BTN_MENU);
  if (p > 0) add(BTN_PREV);
  add(BTN_PLAY);
  if (p != GetPageCount() - 1) add(BTN_NEXT);
  return 1;
}

int CMenuItem::AutoLayoutPage(int p, int force) {
  MENUPAGE_ITEM* page = GetPage(p);
  if (!page) return 0;
  page->MatchEntries();
  // zeroed first: the layout leaves rectangles it does not place untouched
  tagRECT rects[kMaxProgramsPerPage] = {};
  tagRECT buttons[4] = {};
  const int per = ProgramsPerPage();
  m_Layout.SetCanvasParam(m_nWidth, m_nHeight);
  // Rectangles are computed for `per` entries even when the page has fewer. The four button slots
  // are, left to right, menu, previous, play and next.
  if (!m_Layout.GetRectLayout(rects, per, buttons, 4)) return 0;
  // Entries beyond `per` get no rectangle from the layout.
  const size_t n = std::min(page->vecRects.size(), size_t(per));
  for (size_t i = 0; i < n; ++i) {
    if (force || IsEmpty(page->vecRects[i])) page->vecRects[i] = rects[i];
  }
  for (BUTTON_ITEM& b : page->vecBtns) {
    if (!force && !IsEmpty(b.rc)) continue;
    switch (b.type) {
      case BTN_MENU: b.rc = buttons[0]; break;
      case BTN_PREV: b.rc = buttons[1]; break;
      case BTN_PLAY: b.rc = buttons[2]; break;
      case BTN_NEXT: b.rc = buttons[3]; break;
      default: break;
    }
  }
  return 1;
}

// Stores the size first, because `AutoLayoutPage` lays out on `m_nWidth` x `m_nHeight`.
int CMenuItem::UpdateMenuPage(int w, int h) {
  m_nWidth = w;
  m_nHeight = h;
  AutoAddHidePrograms();
  return AutoValidateAllPrograms();
}

int CMenuItem::ResetMenuPage(int w, int h) {
  m_vecPages.clear();
  return UpdateMenuPage(w, h);
}

// Lists every title slot, freed ones included, with each title's own `bUsed`.
void CTitlesetItem::GetUnderlayIds(std::vector<DATA_ITEM>& out) {
  if (!m_pTitles) return;
  for (size_t i = 0; i < m_pTitles->size(); ++i) {
    out.push_back(DATA_ITEM{(*m_pTitles)[i].bUsed, int32_t(i)});
  }
}

void CTitlesetItem::SetUnderlayIds(std::vector<DATA_ITEM>& ids) {
  // If the list and the titles differ in size, nothing is written.
  if (!m_pTitles || ids.size() != m_pTitles->size()) return;
  for (size_t i = 0; i < ids.size(); ++i) (*m_pTitles)[i].bUsed = ids[i].bUsed;
}

CMainMenuItem& CMainMenuItem::operator=(const CMainMenuItem& other) {
  if (this != &other) {
    CMenuItem::operator=(other);
    m_bTitlesAsChildren = other.m_bTitlesAsChildren;
  }
  return *this;
}

// The entry count is the number of titles or title sets, chosen by `m_bTitlesAsChildren`. Entries
// always start unplaced.
void CMainMenuItem::GetUnderlayIds(std::vector<DATA_ITEM>& out) {
  const size_t n = m_bTitlesAsChildren ? (m_pTitles ? m_pTitles->size() : 0)
                                       : (m_pTitlesets ? m_pTitlesets->size() : 0);
  for (size_t i = 0; i < n; ++i) out.push_back(DATA_ITEM{0, int32_t(i)});
}
