#pragma once
// The controller over the discburner library and the mkisofs program.
#include <atomic>
#include <string>
#include <vector>

#include "CommonBurner.h"

class CQtThread;

class CMacBurner : public CCommonBurner {
 public:
  CMacBurner();
  ~CMacBurner() override;

  int Init() override;
  int Uninit() override;
  int SetDescription(const char* label, const char* second, const char* third) override;
  int SetCallback(HWND window, BURN_CALLBACK callback, unsigned user) override;
  int AddFile(const char* path) override;
  int AddDirectory(const char* path) override;
  int Clear() override;
  int BeginFindDisc(HWND window) override;
  int GetDiscCount() override;
  int GetDiscInfo(int index, DISC_INFO* out) override;
  int BeginGetStatus(int device) override;
  const BURN_DISC_STATUS* GetDiscStatus() override;
  int GetDiscStatusByIndex(int device, DISC_INFORMATION* out) override;
  int BurnVideoToIso(const char* isoPath, unsigned flags) override;
  int BurnVedioToDvd(int device, unsigned flags) override;
  int BurnIsoDvd(int device, const char* isoPath, unsigned flags) override;
  int BlankDisc(int device, bool full) override;
  int StartNewSession() override;
  int Abort() override;
  int WaitForEnd(unsigned long milliseconds) override;
  int GetStatus() override;

  // The worker procedure: runs the operation GetStatus names.
  static unsigned _MacBurnProc(void* burner);

  // The longest volume label the image program takes, in bytes.
  static constexpr size_t kMaxLabelBytes = 32;

 private:
  bool Busy() const;
  int Start(int operation);
  void Send(unsigned code, uintptr_t value = 0);
  void SendText(const char* text);

  void FindDisc();
  void ReadStatus();
  void Erase();
  void MakeIso();
  void BurnFolder();
  // Follows the running burn; true when it succeeded.
  bool BurnProcess();

  char m_szText[512] = {0};
  std::vector<std::string> m_vecFiles;
  std::vector<std::string> m_vecDirs;
  std::vector<DISC_INFO> m_vecDrives;
  int32_t m_nStatus = 0;
  // Read by the worker; BeginFindDisc may change it while one runs.
  std::atomic<HWND> m_hOwnerWnd{nullptr};
  BURN_CALLBACK m_pCallback = nullptr;
  unsigned m_nUser = 0;
  std::string m_strIsoPath;
  int32_t m_nDevice = 0;
  int32_t m_nDeviceCount = 0;
  BURN_DISC_STATUS m_discStatus{};
  CQtThread* m_pWorker = nullptr;
  char m_szVolumeLabel[512] = {0};
  char m_szDescription2[512] = {0};
  char m_szDescription3[512] = {0};
  int32_t m_nLastBurnState = 0;
  // Set by Abort, cleared by each start: ends a running ISO image.
  std::atomic<bool> m_bAbort{false};
};
