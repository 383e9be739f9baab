// The controller's operations, on its worker thread.
#include <QFileInfo>
#include <QThread>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "BurnPoll.h"
#include "DeviceStatus.h"
#include "DiscBurner.h"
#include "MacBurner.h"
#include "StatusString.h"
#include "ToolLines.h"
#include "ToolRunner.h"

namespace {

// Reads a signed 32-bit field of a library record by copying it, so any offset works.
int32_t Int32At(const uint8_t* record, int offset) {
  int32_t v;
  memcpy(&v, record + offset, sizeof v);
  return v;
}

QString Quoted(const QString& text) { return "\"" + text + "\""; }

}  // namespace

// Runs on the worker thread. Start stores the operation in m_nStatus before the thread starts.
// Each case sends its own first message; an unknown code sends nothing at all.
unsigned CMacBurner::_MacBurnProc(void* burner) {
  auto* self = static_cast<CMacBurner*>(burner);
  switch (self->GetStatus()) {
    case BURN_OP_FIND_DISC: self->FindDisc(); break;
    case BURN_OP_DISC_STATUS: self->ReadStatus(); break;
    case BURN_OP_BLANK: self->Erase(); break;
    case BURN_OP_ISO: self->MakeIso(); break;
    case BURN_OP_BURN_DVD: self->BurnFolder(); break;
    default: break;
  }
  return 0;
}

void CMacBurner::Send(unsigned code, uintptr_t value) {
  // Reads the window at the moment of sending, so a window that BeginFindDisc sets during a run
  // receives the remaining messages.
  SendMessage(m_hOwnerWnd.load(), WM_BURNER_EVENT, code, value);
}

void CMacBurner::SendText(const char* text) {
  // Every text goes into the one buffer, and its pointer is what is sent, so each text overwrites
  // the previous one; g_statusText gets the same text first.
  CopyField(m_szText, sizeof m_szText, text, sizeof m_szText);
  g_statusText.setText(QString::fromUtf8(m_szText));
  Send(BURN_EV_TEXT, reinterpret_cast<uintptr_t>(m_szText));
}

void CMacBurner::FindDisc() {
  // Drops the previous scan's records before counting again.
  m_vecDrives.clear();
  Send(BURN_EV_SCAN_BEGIN);
  m_nDeviceCount = BDGetDRDeviceCount();
  // Announced records keep their addresses: the list never grows past this.
  m_vecDrives.reserve(static_cast<size_t>(m_nDeviceCount > 0 ? m_nDeviceCount : 0));
  for (int i = 0; i < m_nDeviceCount; ++i) {
    DISC_INFO drive;
    memset(&drive, 0, sizeof drive);
    drive.nIndex = i;
    // The drive record and this buffer start zeroed, so a name the library leaves unwritten is
    // copied as an empty string.
    char info[BD_DEVICE_INFO_SIZE] = {0};
    BDGetDeviceInfo(i, info);
    CopyField(drive.szName, sizeof drive.szName, info + BD_INFO_NAME, BD_INFO_NAME_CAPACITY);
    CopyField(drive.szSecondName, sizeof drive.szSecondName, info + BD_INFO_SECOND_NAME,
              BD_INFO_NAME_CAPACITY);
    m_vecDrives.push_back(drive);
    // The pointer points into m_vecDrives and stays valid until the next scan clears the list.
    Send(BURN_EV_DRIVE_FOUND, reinterpret_cast<uintptr_t>(&m_vecDrives.back()));
  }
  Send(BURN_EV_SCAN_END);
}

void CMacBurner::ReadStatus() {
  Send(BURN_EV_STARTED);
  // The status is cleared first, so a failed read leaves an all-zero status for GetDiscStatus.
  memset(&m_discStatus, 0, sizeof m_discStatus);
  DeviceStatus status;
  if (!ReadDeviceStatus(m_nDevice, &status)) {
    Send(BURN_EV_FAILED);
    return;
  }
  m_discStatus.bPresent = status.present;
  memcpy(m_discStatus.szMediumName, status.medium, sizeof m_discStatus.szMediumName);
  m_discStatus.bWritable = status.writable;
  m_discStatus.bErasable = status.erasable;
  m_discStatus.bBlank = status.blank;
  m_discStatus.nFreeBlocks = status.freeBlocks;
  m_discStatus.nReserved = 0;
  Send(BURN_EV_DONE);
}

void CMacBurner::Erase() {
  Send(BURN_EV_STARTED);
  // The library answers 0 for a finished erase; any other answer is reported as a failure.
  Send(BDEraseDisc(m_nDevice, 0, 0) == 0 ? BURN_EV_DONE : BURN_EV_FAILED);
}

void CMacBurner::MakeIso() {
  Send(BURN_EV_STARTED);
  // Only the first added folder goes into the image.
  if (m_vecDirs.empty()) {
    Send(BURN_EV_FAILED);
    return;
  }
  // genisoimage refuses longer labels; a cut one would name another disc.
  if (strlen(m_szVolumeLabel) > kMaxLabelBytes) {
    printf("volume label longer than %zu bytes: %s\n", kMaxLabelBytes, m_szVolumeLabel);
    Send(BURN_EV_FAILED);
    return;
  }
  const QString program = QString::fromStdString(toolrun::AppProgram("mkisofs"));
  const QString iso = QString::fromUtf8(m_strIsoPath.c_str());
  const QString folder = QString::fromUtf8(m_vecDirs.front().c_str());
  // args is the command that runs; shown is the same command with quotes added, used only for
  // printing.
  std::vector<std::string> args{"-dvd-video"};
  QString shown = Quoted(program) + " -dvd-video";
  // An empty label leaves out -V, so the arguments become -dvd-video, -o, the image path and the
  // folder.
  if (m_szVolumeLabel[0]) {
    args.insert(args.end(), {"-V", m_szVolumeLabel});
    shown += " -V " + Quoted(QString::fromUtf8(m_szVolumeLabel));
  }
  args.insert(args.end(), {"-o", m_strIsoPath, m_vecDirs.front()});
  shown += " -o " + Quoted(iso) + " " + Quoted(folder);
  SendText("startting build iso...");
  printf("%s\n", shown.toUtf8().constData());
  fflush(stdout);

  toolrun::ToolRunner run;
  run.SetRead(toolrun::ToolRunner::kReadStderr);
  if (!run.Start(program.toStdString(), args)) {
    SendText("Start building iso failed \r\n");
    Send(BURN_EV_FAILED);
    return;
  }
  int progress = 0;
  const toolrun::ToolRunner::Outcome outcome = run.RelayLines(
      [this] { return m_bAbort.load(); },
      [&](const std::string& line) {
        fwrite(line.data(), 1, line.size(), stdout);
        fputc('\n', stdout);
        // Every line advances progress, but only lines that GenisoimageLine does not classify as
        // empty become texts.
        if (toolrun::GenisoimageLine(line).kind != toolrun::ToolLine::kEmpty) SendText(line.c_str());
        progress = progress + 1 == 91 ? 88 : progress + 1;
        Send(BURN_EV_PROGRESS, static_cast<uintptr_t>(progress));
      });
  fflush(stdout);
  // A stopped image is half written: it is no disc.
  if (outcome == toolrun::ToolRunner::kAborted) remove(m_strIsoPath.c_str());
  // A failed or killed program, or no image, is no success.
  const QFileInfo image(iso);
  // An aborted run has had its image removed, so this check fails it as well.
  if (!run.EndedWell() || !image.isFile() || image.size() == 0) {
    printf("mkisofs failed: exit status %d\n", run.ExitCode());
    Send(BURN_EV_FAILED);
    return;
  }
  SendText("Generate iso success.");
  Send(BURN_EV_DONE);
}

void CMacBurner::BurnFolder() {
  Send(BURN_EV_STARTED);
  if (m_vecDirs.empty() ||
      BDBurnFolderEx(m_nDevice, 0, m_szVolumeLabel, m_vecDirs.front().c_str(), 0) != 0) {
    Send(BURN_EV_FAILED);
    return;
  }
  if (!BurnProcess()) {
    Send(BURN_EV_FAILED);
    return;
  }
  SendText("Burn to DVD success.");
  Send(BURN_EV_DONE);
}

bool CMacBurner::BurnProcess() {
  // The poll keeps its last state through m_nLastBurnState, so a later burn that begins in the
  // same state repeats no text.
  CBurnPoll poll(m_nLastBurnState);
  for (;;) {
    uint8_t record[BD_BURN_STATUS_SIZE] = {0};
    BDGetBurnStatus(0, record);
    const int state = Int32At(record, BD_BURN_STATE);
    double fraction;
    // The fraction is a double stored at its own offset, copied out rather than read in place.
    memcpy(&fraction, record + BD_BURN_FRACTION, sizeof fraction);
    printf("\r\n   ... %.02f%% ...\r\n", 100 * fraction);
    const BurnPollStep step = poll.Next(state, fraction);
    // For each reading the order is: progress, then text, then the closing 10000.
    if (step.sendProgress) Send(BURN_EV_PROGRESS, static_cast<uintptr_t>(step.progress));
    if (step.text) SendText(step.text);
    if (step.sendDone) Send(BURN_EV_PROGRESS, 10000);
    if (step.end != BURN_POLL_GOING) {
      fflush(stdout);
      return step.end == BURN_POLL_SUCCEEDED;
    }
    // The poll chooses the wait: 100 ms between active readings and 1000 ms while idle.
    QThread::msleep(static_cast<unsigned long>(step.sleepMs));
  }
}
