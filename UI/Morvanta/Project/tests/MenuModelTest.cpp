/*
 * Exercises the menu model of CDvdData. It covers how AutoAddHidePrograms splits entries into
 * pages and which navigation buttons each page gets, and how an unforced AutoLayoutPage keeps
 * moved rectangles while a forced one redoes them. It also covers single-page edits on a bare
 * CMenuItem, the underlay id lists of the main and title-set menus, and what an out-of-range
 * entries-per-page value does after a save and load. Each test builds its own document;
 * PageOperations also writes the global g_UserParam and clears it again.
 */
#include <gtest/gtest.h>

#include <vector>

#include "DvdData.h"
#include "TestFiles.h"

namespace {

// Lists button types in page order so that a whole page compares against one expected vector.
std::vector<int> Types(const MENUPAGE_ITEM& page) {
  std::vector<int> out;
  for (const BUTTON_ITEM& b : page.vecBtns) out.push_back(b.type);
  return out;
}

// An all-zero rectangle stands for one that was never laid out.
bool IsEmpty(const tagRECT& r) { return !r.left && !r.top && !r.right && !r.bottom; }

// Title set i gets one fresh title, so with no other titles present, title i belongs to set i.
void AddTitlesets(CDvdData& doc, int n) {
  for (int i = 0; i < n; ++i) {
    doc.AddTitleset();
    doc.AddTitleToTitleset(i, doc.AddTitle(L"/m/x.vob", nullptr));
  }
}

TEST(MenuModel, PagingAndButtons) {
  struct PagingCase {
    const char* what;
    bool titlesetMenu;
    unsigned mainMenuOn;
    int items;
    int perPage;
    std::vector<int> sizes;
    std::vector<std::vector<int>> buttons;
  };
  // Pages fill in order, so 20 entries at 9 per page give 9, 9 and 2. In the expected buttons,
  // MENU comes first when a title-set menu has the main menu on, PREV appears on every page after
  // the first, PLAY on all pages, and NEXT on all but the last.
  const PagingCase cases[] = {
      {"main menu, 20 title sets", false, 1, 20, 9, {9, 9, 2},
       {{BTN_PLAY, BTN_NEXT}, {BTN_PREV, BTN_PLAY, BTN_NEXT}, {BTN_PREV, BTN_PLAY}}},
      {"main menu, one page", false, 1, 3, 9, {3}, {{BTN_PLAY}}},
      {"title set menu, main menu on", true, 1, 5, 2, {2, 2, 1},
       {{BTN_MENU, BTN_PLAY, BTN_NEXT}, {BTN_MENU, BTN_PREV, BTN_PLAY, BTN_NEXT},
        {BTN_MENU, BTN_PREV, BTN_PLAY}}},
      {"title set menu, main menu off", true, 0, 3, 2, {2, 1},
       {{BTN_PLAY, BTN_NEXT}, {BTN_PREV, BTN_PLAY}}},
  };
  for (const PagingCase& c : cases) {
    SCOPED_TRACE(c.what);
    CDvdData doc;
    doc.EnableMainMenu(c.mainMenuOn);
    CMenuItem* menu = nullptr;
    if (c.titlesetMenu) {
      for (int i = 0; i < c.items; ++i) doc.AddTitle(L"/m/x.vob", nullptr);
      CTitlesetItem* set = doc.AddTitleset();
      set->m_nWidth = 720;
      set->m_nHeight = 480;
      menu = set;
    } else {
      AddTitlesets(doc, c.items);
      doc.SetVideoParam(2, 2);
      menu = doc.GetMainMenu();
      ASSERT_NE(menu, nullptr);
    }
    menu->SetProgramCountPerPage(c.perPage);
    ASSERT_EQ(menu->AutoAddHidePrograms(), 1);
    ASSERT_EQ(menu->GetPageCount(), int(c.sizes.size()));
    int next = 0;
    for (int p = 0; p < menu->GetPageCount(); ++p) {
      const MENUPAGE_ITEM& page = *menu->GetPage(p);
      EXPECT_EQ(menu->GetProgramCount(p), c.sizes[size_t(p)]) << p;
      // Entry indexes run on across pages, so page 1 of the first case starts at 9.
      for (int k = 0; k < menu->GetProgramCount(p); ++k) EXPECT_EQ(menu->GetProgramIndex(k, p), next++);
      EXPECT_EQ(Types(page), c.buttons[size_t(p)]) << p;
      // Rectangles, images and frame images run parallel to the slides, one of each per entry.
      ASSERT_EQ(page.vecRects.size(), page.vecSlides.size());
      EXPECT_EQ(page.vecImage.size(), page.vecSlides.size());
      EXPECT_EQ(page.vecFrameImages.size(), page.vecSlides.size());
      for (const tagRECT& r : page.vecRects) EXPECT_FALSE(IsEmpty(r));
      for (const BUTTON_ITEM& b : page.vecBtns) EXPECT_FALSE(IsEmpty(b.rc));
      EXPECT_EQ(page.argbSelect, 0x7D0A9143u);
      EXPECT_EQ(page.argbHighlight, 0x7D18C461u);
    }
    EXPECT_EQ(menu->IsHideProgramExist(), 0);
    // nothing is hidden any more: a second run adds no page
    menu->AutoAddHidePrograms();
    EXPECT_EQ(menu->GetPageCount(), int(c.sizes.size()));
  }
}

TEST(MenuModel, MovedRectangleSurvivesUnforcedLayout) {
  CDvdData doc;
  doc.EnableMainMenu(1);
  AddTitlesets(doc, 4);
  doc.SetVideoParam(2, 2);
  CMenuItem* menu = doc.GetMainMenu();
  menu->ResetMenuPage(720, 480);
  ASSERT_EQ(menu->GetPageCount(), 1);
  MENUPAGE_ITEM* page = menu->GetPage(0);
  const tagRECT laidOut = page->vecRects[1];
  // SetProgramRect moves entry 1 of page 0, and the first button is moved by hand, so both can be
  // checked after layout.
  const tagRECT moved{11, 12, 13, 14};
  ASSERT_EQ(menu->SetProgramRect(0, 1, moved), 1);
  page->vecBtns[0].rc = moved;
  // With the second argument 0 the layout keeps both moved rectangles. With 1 it puts back the
  // rectangle laid out earlier, and the button's left edge is no longer 11.
  EXPECT_EQ(menu->AutoLayoutPage(0, 0), 1);
  EXPECT_EQ(page->vecRects[1].left, 11);
  EXPECT_EQ(page->vecBtns[0].rc.left, 11);
  EXPECT_EQ(menu->AutoLayoutPage(0, 1), 1);
  EXPECT_EQ(page->vecRects[1].left, laidOut.left);
  EXPECT_EQ(page->vecRects[1].bottom, laidOut.bottom);
  EXPECT_NE(page->vecBtns[0].rc.left, 11);
  // A page index outside the single page returns 0.
  EXPECT_EQ(menu->AutoLayoutPage(1, 1), 0);
  EXPECT_EQ(menu->AutoLayoutPage(-1, 1), 0);
}

TEST(MenuModel, PageOperations) {
  // the record's own layer colours differ from those of a paged page
  const MENUDATA_PARAM data;
  EXPECT_EQ(data.argbStill, 0x01EEDAC2u);
  EXPECT_EQ(data.argbSelect, 0x7DB88E88u);
  EXPECT_EQ(data.argbHighlight, 0x7DB81700u);
  EXPECT_EQ(data.argbNormal, 0u);
  CMenuItem menu;
  const tagRECT r{1, 2, 3, 4};
  // A new page takes its audio from g_UserParam when it is created, so the value is set just
  // before the first add and cleared afterwards.
  g_UserParam.strDefautGroundAudio = L"/m/music.mp3";
  EXPECT_EQ(menu.AddProgramToPage(5, 7, r), 1);  // past the end: the next page
  EXPECT_EQ(menu.GetPageCount(), 1);
  EXPECT_EQ(menu.GetPage(0)->strGroundAudio, L"/m/music.mp3");
  EXPECT_EQ(menu.GetPage(0)->argbSelect, 0x7D0A9143u);
  g_UserParam.strDefautGroundAudio.clear();
  // Program 7 is already on page 0, so a duplicate add returns 0 and the count stays 1.
  EXPECT_EQ(menu.AddProgramToPage(0, 7, r), 0);
  EXPECT_EQ(menu.GetProgramCount(0), 1);
  EXPECT_EQ(menu.AddProgramToPage(0, 8, r), 1);
  EXPECT_EQ(menu.AddProgramToPage(-1, 9, r), 0);
  EXPECT_EQ(menu.ProgramIsExist(0, 8), 1);
  EXPECT_EQ(menu.ProgramIsExist(3, 8), 0);
  EXPECT_EQ(menu.GetProgramIndex(1, 0), 8);
  // Slot 2 is past the two entries and still returns 0, the same as a real index 0, so 0 does not
  // mark failure.
  EXPECT_EQ(menu.GetProgramIndex(2, 0), 0);
  EXPECT_EQ(menu.GetProgramIndex(0, -1), 0);
  EXPECT_EQ(menu.GetPage(1), nullptr);
  EXPECT_EQ(menu.GetPage(-1), nullptr);
  // Deleting removes 7 from the slides along with its rectangle and image, leaving only 8; a
  // second delete finds nothing.
  EXPECT_EQ(menu.DelProgramFromPage(0, 7), 1);
  EXPECT_EQ(menu.DelProgramFromPage(0, 7), 0);
  const MENUPAGE_ITEM& page = *menu.GetPage(0);
  EXPECT_EQ(page.vecSlides, std::vector<int32_t>{8});
  EXPECT_EQ(page.vecRects.size(), 1u);
  EXPECT_EQ(page.vecImage.size(), 1u);
  EXPECT_EQ(menu.SetProgramRect(0, 99, r), 0);
  // AutoAddBtns gives the one-entry page a PLAY button but no MENU button; after a second call
  // with 1 the page still has one button.
  EXPECT_EQ(menu.AutoAddBtns(0, 0), 1);
  EXPECT_EQ(menu.IsHaveBtnState(0, BTN_PLAY), 1);
  EXPECT_EQ(menu.IsHaveBtnState(0, BTN_MENU), 0);
  EXPECT_EQ(menu.AutoAddBtns(0, 1), 1);
  EXPECT_EQ(menu.GetPage(0)->vecBtns.size(), 1u);
  EXPECT_EQ(menu.DelPage(1), 0);
  EXPECT_EQ(menu.DelPage(0), 1);
  EXPECT_EQ(menu.GetPageCount(), 0);
  EXPECT_EQ(menu.IsTitlesAsChildren(), 1);
  EXPECT_EQ(menu.AddMenuBtn(), 0);
}

TEST(MenuModel, UnderlayIdsOfBothMenus) {
  CDvdData doc;
  AddTitlesets(doc, 3);
  // Three titles are in sets and this extra title is in none.
  doc.AddTitle(L"/m/extra.vob", nullptr);
  doc.EnableMainMenu(1);
  CMainMenuItem* main = doc.GetMainMenu();
  std::vector<DATA_ITEM> ids;
  // Without titles as children the main menu lists one id per title set, giving 3; with it, one
  // per title, giving 4.
  main->GetUnderlayIds(ids);
  EXPECT_EQ(ids.size(), 3u);
  ids.clear();
  main->SetTitlesAsChildren(1);
  main->GetUnderlayIds(ids);
  EXPECT_EQ(ids.size(), 4u);
  EXPECT_EQ(main->GetTotalPrograms(), 4);

  // a title set lists every title, with its used flag
  CTitlesetItem* set = doc.GetTitleset(0);
  // Title 2 is in set 2, yet set 0 still lists it together with its flag.
  doc.GetTitle(2)->bUsed = 1;
  ids.clear();
  set->GetUnderlayIds(ids);
  ASSERT_EQ(ids.size(), 4u);
  EXPECT_EQ(ids[2].bUsed, 1);
  EXPECT_EQ(ids[0].bUsed, 0);
  ids[3].bUsed = 1;
  set->SetUnderlayIds(ids);
  EXPECT_EQ(doc.GetTitle(3)->bUsed, 1);
  ids.pop_back();
  ids[0].bUsed = 1;
  set->SetUnderlayIds(ids);  // not one per title: ignored
  EXPECT_EQ(doc.GetTitle(0)->bUsed, 0);
}

TEST(MenuModel, EntriesPerPageFromAFileAreClamped) {
  struct ClampCase {
    int perPage;
    int pages;
  };
  // Entries per page are stored as given and read back unchanged. When paging 20 entries, though,
  // 0 or -5 make one page per entry and 1000 makes a single page.
  for (const ClampCase& c : {ClampCase{0, 20}, ClampCase{-5, 20}, ClampCase{1000, 1}}) {
    SCOPED_TRACE(c.perPage);
    const std::string path = mvtest::MakeTempDir() + "/p.xml";
    // Widens byte by byte, which keeps an ASCII path as it is.
    const std::wstring wpath(path.begin(), path.end());
    {
      CDvdData doc;
      AddTitlesets(doc, 20);
      doc.EnableMainMenu(1);
      doc.SetVideoParam(2, 2);
      doc.GetMainMenu()->SetProgramCountPerPage(c.perPage);
      // A zero rectangle on page 0 gives the forced layout below an entry to fill.
      doc.GetMainMenu()->AddProgramToPage(0, 0, tagRECT{0, 0, 0, 0});
      ASSERT_EQ(doc.SaveToFile(wpath.c_str()), 1);
    }
    CDvdData doc;
    ASSERT_EQ(doc.LoadFromFile(wpath.c_str()), 1);
    CMenuItem* menu = doc.GetMainMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->GetProgramCountPerPage(), c.perPage);
    EXPECT_EQ(menu->AutoLayoutPage(0, 1), 1);
    EXPECT_FALSE(IsEmpty(menu->GetPage(0)->vecRects[0]));
    EXPECT_EQ(menu->ResetMenuPage(720, 480), 1);
    EXPECT_EQ(menu->GetPageCount(), c.pages);
    for (int p = 0; p < menu->GetPageCount(); ++p) {
      for (const tagRECT& r : menu->GetPage(p)->vecRects) EXPECT_FALSE(IsEmpty(r));
    }
  }
}

}  // namespace
