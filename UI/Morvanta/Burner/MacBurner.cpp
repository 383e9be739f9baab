// The controller's requests from the GUI thread.
#include "MacBurner.h"

#include <cstring>

#include "DeviceStatus.h"
#include "DiscBurner.h"
#include "QtThread.h"

namespace {

// The text fields are 512 bytes, so a longer text is cut to 511 bytes plus the terminator.
void CopyText(char* field, const char* text) { CopyField(field, 512, text, 512); }

}  // namespace

CMacBurner::CMacBurner() = default;

CMacBurner::~CMacBurner() {
  // Waits for a running operation before deleting its thread, so releasing the controller lets
  // that operation finish.
  if (m_pWorker) m_pWorker->wait();
  delete m_pWorker;
}

int CMacBurner::Init() {
  BDInitAutoReleasePool();
  BDInit_listener();
  BDInit_burner();
  return 0;
}

int CMacBurner::Uninit() {
  BDUninit_listener();
  return 0;
}

int CMacBurner::SetDescription(const char* label, const char* second, const char* third) {
  // A null argument leaves that field as it was.
  if (label) CopyText(m_szVolumeLabel, label);
  if (second) CopyText(m_szDescription2, second);
  if (third) CopyText(m_szDescription3, third);
  return 1;
}

int CMacBurner::SetCallback(HWND window, BURN_CALLBACK callback, unsigned user) {
  m_hOwnerWnd = window;
  m_pCallback = callback;
  m_nUser = user;
  return 1;
}

int CMacBurner::AddFile(const char* path) {
  // A null path is stored as an empty string.
  m_vecFiles.emplace_back(path ? path : "");
  return 1;
}

int CMacBurner::AddDirectory(const char* path) {
  m_vecDirs.emplace_back(path ? path : "");
  return 1;
}

int CMacBurner::Clear() {
  m_vecFiles.clear();
  m_vecDirs.clear();
  return 1;
}

bool CMacBurner::Busy() const { return m_pWorker && m_pWorker->isRunning(); }

int CMacBurner::Start(int operation) {
  // Callers check Busy first, so the worker deleted here has already ended. The operation and the
  // cleared abort flag are set before the new thread starts, and _MacBurnProc reads them from
  // there.
  delete m_pWorker;
  m_nStatus = operation;
  m_bAbort = false;
  m_pWorker = new CQtThread;
  m_pWorker->startFun(&CMacBurner::_MacBurnProc, this);
  return 0;
}

int CMacBurner::BeginFindDisc(HWND window) {
  // The window is taken even when the scan is refused, so the running operation's remaining
  // messages go to it.
  m_hOwnerWnd = window;
  if (Busy()) return -1;
  return Start(BURN_OP_FIND_DISC);
}

int CMacBurner::GetDiscCount() { return m_nDeviceCount; }

int CMacBurner::GetDiscInfo(int index, DISC_INFO* out) {
  // A null output or an index outside the list answers 0 and writes nothing.
  if (!out || index < 0 || index >= static_cast<int>(m_vecDrives.size())) return 0;
  *out = m_vecDrives[static_cast<size_t>(index)];
  return 1;
}

int CMacBurner::BeginGetStatus(int device) {
  if (Busy()) return -1;
  m_nDevice = device;
  return Start(BURN_OP_DISC_STATUS);
}

const BURN_DISC_STATUS* CMacBurner::GetDiscStatus() { return &m_discStatus; }

int CMacBurner::GetDiscStatusByIndex(int device, DISC_INFORMATION* out) {
  DeviceStatus status;
  // Answers 1 even when the read fails. The caller's record is then untouched, because the status
  // is first read into a local.
  if (!out || !ReadDeviceStatus(device, &status)) return 1;
  out->bPresent = status.present;
  memcpy(out->szMediumName, status.medium, sizeof out->szMediumName);
  out->bWritable = status.writable;
  out->bErasable = status.erasable;
  out->bBlank = status.blank;
  // Blocks are widened to 64 bits before the multiply, so 3,000,000 blocks give 6,144,000,000
  // bytes.
  out->nFreeBytes = int64_t(status.freeBlocks) * 2048;
  out->nFreeBytes2 = out->nFreeBytes;
  out->nCapacityBytes = int64_t(status.capacityBlocks) * 2048;
  out->nUsedBytes = int64_t(status.usedBlocks) * 2048;
  return 1;
}

int CMacBurner::BurnVideoToIso(const char* isoPath, unsigned) {
  if (Busy()) return -1;
  m_strIsoPath = isoPath ? isoPath : "";
  return Start(BURN_OP_ISO);
}

int CMacBurner::BurnVedioToDvd(int device, unsigned) {
  if (Busy()) return -1;
  m_nDevice = device;
  return Start(BURN_OP_BURN_DVD);
}

int CMacBurner::BurnIsoDvd(int, const char*, unsigned) { return 0; }

int CMacBurner::BlankDisc(int device, bool) {
  if (Busy()) return -1;
  m_nDevice = device;
  return Start(BURN_OP_BLANK);
}

int CMacBurner::StartNewSession() { return 0; }
// Only the ISO image can be stopped: the disc operations run to their end.
int CMacBurner::Abort() {
  m_bAbort = true;
  return 0;
}

int CMacBurner::WaitForEnd(unsigned long) {
  if (m_pWorker) m_pWorker->wait();
  return 0;
}

// Holds the operation last started, and keeps that value after the operation ends.
int CMacBurner::GetStatus() { return m_nStatus; }
