// The controller's operations, on its worker thread.
#include <QByteArray>
#include <QFileInfo>
#include <QProcess>
#include <QStringList>
#include <QThread>

#include <cstdio>
#include <cstring>

#include "AppPath.h"
#include "BurnPoll.h"
#include "DeviceStatus.h"
#include "DiscBurner.h"
#include "MacBurner.h"
#include "StatusString.h"

namespace {

constexpr int kStartMs = 30000;
constexpr int kOutputMs = 30000;
constexpr int kEndMs = 3600000;

int32_t Int32At(const uint8_t* record, int offset) {
  int32_t v;
  memcpy(&v, record + offset, sizeof v);
  return v;
}

QString ImageProgram() {
  char app[4096];
  GetAppPathA(app, sizeof app);
  return QString::fromUtf8(app) + "/mkisofs";
}

QString Quoted(const QString& text) { return "\"" + text + "\""; }

}  // namespace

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
  SendMessage(m_hOwnerWnd.load(), WM_BURNER_EVENT, code, value);
}

void CMacBurner::SendText(const char* text) {
  CopyField(m_szText, sizeof m_szText, text, sizeof m_szText);
  g_statusText.setText(QString::fromUtf8(m_szText));
  Send(BURN_EV_TEXT, reinterpret_cast<uintptr_t>(m_szText));
}

void CMacBurner::FindDisc() {
  m_vecDrives.clear();
  Send(BURN_EV_SCAN_BEGIN);
  m_nDeviceCount = BDGetDRDeviceCount();
  // Announced records keep their addresses: the list never grows past this.
  m_vecDrives.reserve(static_cast<size_t>(m_nDeviceCount > 0 ? m_nDeviceCount : 0));
  for (int i = 0; i < m_nDeviceCount; ++i) {
    DISC_INFO drive;
    memset(&drive, 0, sizeof drive);
    drive.nIndex = i;
    char info[BD_DEVICE_INFO_SIZE] = {0};
    BDGetDeviceInfo(i, info);
    CopyField(drive.szName, sizeof drive.szName, info + BD_INFO_NAME, BD_INFO_NAME_CAPACITY);
    CopyField(drive.szSecondName, sizeof drive.szSecondName, info + BD_INFO_SECOND_NAME,
              BD_INFO_NAME_CAPACITY);
    m_vecDrives.push_back(drive);
    Send(BURN_EV_DRIVE_FOUND, reinterpret_cast<uintptr_t>(&m_vecDrives.back()));
  }
  Send(BURN_EV_SCAN_END);
}

void CMacBurner::ReadStatus() {
  Send(BURN_EV_STARTED);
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
  Send(BDEraseDisc(m_nDevice, 0, 0) == 0 ? BURN_EV_DONE : BURN_EV_FAILED);
}

void CMacBurner::MakeIso() {
  Send(BURN_EV_STARTED);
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
  const QString program = ImageProgram();
  const QString iso = QString::fromUtf8(m_strIsoPath.c_str());
  const QString folder = QString::fromUtf8(m_vecDirs.front().c_str());
  QStringList args{"-dvd-video"};
  QString shown = Quoted(program) + " -dvd-video";
  if (m_szVolumeLabel[0]) {
    args << "-V" << QString::fromUtf8(m_szVolumeLabel);
    shown += " -V " + Quoted(QString::fromUtf8(m_szVolumeLabel));
  }
  args << "-o" << iso << folder;
  shown += " -o " + Quoted(iso) + " " + Quoted(folder);
  SendText("startting build iso...");
  printf("%s\n", shown.toUtf8().constData());
  fflush(stdout);

  QProcess process;
  process.setProcessChannelMode(QProcess::ForwardedOutputChannel);
  process.setReadChannel(QProcess::StandardError);
  process.start(program, args);
  if (!process.waitForStarted(kStartMs)) {
    SendText("Start building iso failed \r\n");
    Send(BURN_EV_FAILED);
    return;
  }
  process.closeWriteChannel();
  int progress = 0;
  QByteArray pending;
  auto takeLines = [&](bool all) {
    pending += process.readAllStandardError();
    for (;;) {
      int end = pending.indexOf('\n');
      if (end < 0) {
        if (!all || pending.isEmpty()) return;
        end = pending.size();
      }
      QByteArray line = pending.left(end);
      pending.remove(0, end + 1);
      fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stdout);
      fputc('\n', stdout);
      while (line.endsWith('\r')) line.chop(1);
      if (!line.isEmpty()) SendText(line.constData());
      progress = progress + 1 == 91 ? 88 : progress + 1;
      Send(BURN_EV_PROGRESS, static_cast<uintptr_t>(progress));
    }
  };
  while (process.state() != QProcess::NotRunning) {
    if (process.waitForReadyRead(kOutputMs)) {
      takeLines(false);
    } else if (process.state() != QProcess::NotRunning) {
      // Quiet, or its error channel closed early: do not spin on it.
      process.waitForFinished(100);
    }
  }
  takeLines(true);
  if (!process.waitForFinished(kEndMs) && process.state() != QProcess::NotRunning) {
    process.kill();
    process.waitForFinished(kStartMs);
  }
  fflush(stdout);
  // A failed or killed program, or no image, is no success.
  const QFileInfo image(iso);
  if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0 || !image.isFile() ||
      image.size() == 0) {
    printf("mkisofs failed: exit status %d\n", process.exitCode());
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
  CBurnPoll poll(m_nLastBurnState);
  for (;;) {
    uint8_t record[BD_BURN_STATUS_SIZE] = {0};
    BDGetBurnStatus(0, record);
    const int state = Int32At(record, BD_BURN_STATE);
    double fraction;
    memcpy(&fraction, record + BD_BURN_FRACTION, sizeof fraction);
    printf("\r\n   ... %.02f%% ...\r\n", 100 * fraction);
    const BurnPollStep step = poll.Next(state, fraction);
    if (step.sendProgress) Send(BURN_EV_PROGRESS, static_cast<uintptr_t>(step.progress));
    if (step.text) SendText(step.text);
    if (step.sendDone) Send(BURN_EV_PROGRESS, 10000);
    if (step.end != BURN_POLL_GOING) {
      fflush(stdout);
      return step.end == BURN_POLL_SUCCEEDED;
    }
    QThread::msleep(static_cast<unsigned long>(step.sleepMs));
  }
}
