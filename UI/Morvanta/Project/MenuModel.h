#pragma once
// The DVD menus of a project: a menu is a list of pages; a page lists its
// entries (titles or title sets), one rectangle per entry, the navigation
// buttons and the page's rendering data.
#include <QImage>
#include <QString>
#include <cstdint>
#include <string>
#include <vector>

#include "Layout2D.h"
#include "PortTypes.h"
#include "TitleItem.h"

struct DATA_ITEM {
  int32_t bUsed;
  int32_t index;
};

enum { BTN_PLAY = 2, BTN_PREV = 3, BTN_NEXT = 4, BTN_MENU = 5 };

struct BUTTON_ITEM {
  int32_t type;
  tagRECT rc;
};
constexpr int kButtonItemBytes = 20;

// One button of a page's sub-picture, in the order spumux numbers them:
// the entries' rectangles first, then the navigation buttons. The menu
// renderer fills the list; the author XML writes its buttons from it, so
// the two tools pair them by name.
struct SPU_BUTTON {
  std::wstring strName;  // "b1", "b2", ...
  tagRECT rc{};          // y rounded to even rows
  int32_t nEntry = -1;   // index into vecSlides, or -1 for a navigation button
  int32_t nBtnType = 0;  // BTN_* for a navigation button, else 0
};

struct FRMAE_IMAGE {
  QImage imgFrame;
  QImage imgMask;
  QImage imgHover;
};

struct MENUDATA_PARAM {
  std::wstring strGroundImg;
  std::wstring strGroundAudio;
  double dMusicBegin = 0;
  double dMusicLength = 0;
  std::vector<int32_t> vecSlides;
  std::vector<tagRECT> vecRects;
  std::vector<QImage> vecImage;
  std::vector<FRMAE_IMAGE> vecFrameImages;
  std::vector<std::wstring> vecMotionSources;
  std::vector<BUTTON_ITEM> vecBtns;
  std::wstring strMenuFile;
  std::vector<SPU_BUTTON> vecSpuButtons;  // not saved: made with strMenuFile
  uint32_t argbNormal = 0;  // not saved
  uint32_t argbStill = 0x01EEDAC2;
  uint32_t argbSelect = 0x7DB88E88;
  uint32_t argbHighlight = 0x7DB81700;
};

struct MENUPAGE_ITEM : MENUDATA_PARAM {
  int32_t nIndex = 0;
  int32_t bExist = 0;
  int32_t nCorresItem = 0;

  // A page as paging and project load start it (other layer colours than
  // the constructor's).
  static MENUPAGE_ITEM NewPage();
  // One rectangle, picture and frame triple per entry: missing ones empty.
  void MatchEntries();
};

class CMenuItem {
 public:
  enum { kMaxProgramsPerPage = 28 };

  CMenuItem() = default;
  virtual ~CMenuItem() = default;

  virtual int SaveData(void* writer, void** parent);
  virtual int LoadData(void* reader, void** parent);
  virtual int IsTitlesAsChildren() { return 1; }
  virtual void GetUnderlayIds(std::vector<DATA_ITEM>&) {}
  virtual void SetUnderlayIds(std::vector<DATA_ITEM>&) {}
  virtual int AddMenuBtn() { return 0; }

  int GetPageCount() const { return int(m_vecPages.size()); }
  MENUPAGE_ITEM* GetPage(int p);
  int GetProgramCount(int p) const;
  int GetProgramIndex(int pos, int p) const;
  int ProgramIsExist(int p, int id) const;
  int AddProgramToPage(int p, int id, const tagRECT& rect);
  int DelProgramFromPage(int p, int id);
  int DelPage(int p);
  int SetProgramRect(int p, int id, const tagRECT& rect);
  int SetProgramCountPerPage(int n) {
    m_nProgramCountPerPage = n;
    return 1;
  }
  int GetProgramCountPerPage() const { return m_nProgramCountPerPage; }
  int GetTotalPrograms();
  int IsHideProgramExist();
  void SetUserData(uint32_t w) { m_dwUserData = w; }
  uint32_t GetUserData() const { return m_dwUserData; }
  int AutoAddHidePrograms();
  int AutoValidateAllPrograms();
  int AutoAddBtns(int p, int reset);
  int AutoLayoutPage(int p, int force);
  int UpdateMenuPage(int w, int h);
  int ResetMenuPage(int w, int h);
  int IsHaveBtnState(int p, int type) const;
  void DeleteAllPages() { m_vecPages.clear(); }

  std::vector<MENUPAGE_ITEM> m_vecPages;
  int32_t bInUse = 0;
  int32_t nId = 0;
  int32_t m_nProgramCountPerPage = 9;
  int32_t m_nWidth = 0;
  int32_t m_nHeight = 0;
  C2DLayout m_Layout;
  uint32_t m_dwUserData = 0;

 protected:
  // Entries per page as paging uses them: a file can carry any value.
  int ProgramsPerPage() const;
  // Marks the listed items that some page shows.
  void MarkPlaced(std::vector<DATA_ITEM>& ids) const;
};

class CTitlesetItem : public CMenuItem {
 public:
  explicit CTitlesetItem(std::vector<TITLE_ITEM>* titles = nullptr) : m_pTitles(titles) {}

  int SaveData(void* writer, void** parent) override;
  int LoadData(void* reader, void** parent) override;
  void GetUnderlayIds(std::vector<DATA_ITEM>& out) override;
  void SetUnderlayIds(std::vector<DATA_ITEM>& ids) override;
  int AddMenuBtn() override { return m_bEnableMainMenu; }

  int32_t TitlesetID = 0;
  QString Name;
  std::vector<TITLE_ITEM>* m_pTitles;  // the document's, not owned
  int32_t m_bEnableMainMenu = 0;
};

class CMainMenuItem : public CMenuItem {
 public:
  CMainMenuItem(std::vector<CTitlesetItem>* titlesets, std::vector<TITLE_ITEM>* titles)
      : m_pTitlesets(titlesets), m_pTitles(titles) {}
  CMainMenuItem(const CMainMenuItem&) = delete;
  // Copies the menu's contents; stays bound to its own document.
  CMainMenuItem& operator=(const CMainMenuItem& other);

  int SaveData(void* writer, void** parent) override;
  int LoadData(void* reader, void** parent) override;
  int IsTitlesAsChildren() override { return m_bTitlesAsChildren; }
  void GetUnderlayIds(std::vector<DATA_ITEM>& out) override;
  void SetTitlesAsChildren(int flag) { m_bTitlesAsChildren = flag; }

  std::vector<CTitlesetItem>* m_pTitlesets;  // the document's, not owned
  std::vector<TITLE_ITEM>* m_pTitles;
  int32_t m_bTitlesAsChildren = 0;
};
