#pragma once
// The in-memory DVD project: titles, the title sets that group them, the
// main menu, the disc geometry and the encode bit rates.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "DocFlags.h"
#include "Layout2D.h"
#include "MenuModel.h"
#include "TitleItem.h"
#include "UserParam.h"

class CDvdData {
 public:
  CDvdData();
  virtual ~CDvdData();
  // The document owns its main menu: no copies, but deep assignment.
  CDvdData(const CDvdData&) = delete;
  CDvdData& operator=(const CDvdData& other);

  virtual int SaveData(void* writer, void** parent);
  virtual int LoadData(void* reader, void** parent);

  static void SetEncodeParam(int video, int audio);
  void SetVideoParam(int norm, int aspect);
  void SetSize(int w, int h);
  void EnableMainMenu(unsigned on);
  unsigned IsMainMenuAble() const { return m_bEnableMain; }
  CMainMenuItem* GetMainMenu() { return m_bEnableMain ? m_pMainMenu.get() : nullptr; }

  int AddTitle(const wchar_t* path, const TitleDescriptor* descriptor);
  CTitlesetItem* AddTitleset();
  int AddTitleToTitleset(int set, int title);
  int DelTitle(int i);
  int DelTitleset(int i);
  void ResetContent();
  TITLE_ITEM* GetTitle(int i);
  // The converted file's path; 0 when out of range or it does not fit
  // `capacity` wide characters with its terminator.
  int GetTitle(int i, wchar_t* out, int capacity);
  CTitlesetItem* GetTitleset(int i);
  TITLE_ITEM* GetTitlesetFirstTitle(int set);
  int GetIndex(const wchar_t* path) const;
  int GetStartMovie(wchar_t* out, int capacity) const;
  void SetStartMovie(const wchar_t* path);
  void SetDefautGroundAudio(const wchar_t* path);
  double CalculateTargetTime();
  int64_t CalculateTargetSize();

  // 1 when the file was written; on failure the old file stays whole.
  int SaveToFile(const wchar_t* path);
  // 1 when the file was read; a missing or malformed file changes nothing.
  int LoadFromFile(const wchar_t* path);

  std::vector<TITLE_ITEM> m_vecTitles;
  std::vector<CTitlesetItem> m_vecTitlesets;
  unsigned m_bEnableMain = 0;
  std::wstring m_strStartMovie;
  std::unique_ptr<CMainMenuItem> m_pMainMenu;
  C2DLayout m_Layout;
  int32_t m_nWidth = 720;
  int32_t m_nHeight = 480;
  int32_t m_nNorm = 2;
  int32_t m_nAspect = 2;
  int32_t m_nMaxFramePerPage = 9;
  int64_t m_llDiscCapacity = 0;
  // The menu designer's background music start and length, seconds.
  double m_dMusicBegin = 0;
  double m_dMusicLength = 0;

 private:
  void ApplyCanvas(int w, int h);
};
