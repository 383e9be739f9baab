#include "ToolProcess.h"

#include <QFileInfo>

#include "AppPath.h"

namespace toolprocess {

namespace {

// Gives every whole line of pending; with `all` also the unfinished rest.
bool TakeLines(QByteArray& pending, bool all, const std::function<bool()>& aborted,
               const std::function<void(const QByteArray&)>& onLine) {
  int start = 0;
  for (;;) {
    int cut = -1;
    for (int i = start; i < pending.size(); ++i)
      if (pending[i] == '\n' || pending[i] == '\r') {
        cut = i;
        break;
      }
    // A "\r" at the very end may be the first half of "\r\n".
    if (cut >= 0 && cut == pending.size() - 1 && pending[cut] == '\r' && !all) cut = -1;
    if (cut < 0 && !(all && start < pending.size())) break;
    const int end = cut < 0 ? int(pending.size()) : cut;
    if (aborted()) return false;
    onLine(pending.mid(start, end - start));
    if (cut < 0) {
      start = int(pending.size());
      break;
    }
    start = cut + 1;
    if (pending[cut] == '\r' && start < pending.size() && pending[start] == '\n') ++start;
  }
  pending.remove(0, start);
  return true;
}

}  // namespace

QString AppProgram(const char* name) {
  wchar_t app[1024] = {0};
  GetAppPath(app, 1024);
  if (!*app) return QString();
  return QString::fromWCharArray(app) + QLatin1Char('/') + QLatin1String(name);
}

bool Start(QProcess& proc, const QString& program, const QStringList& args) {
  if (program.isEmpty() || !QFileInfo(program).isExecutable()) return false;
  proc.start(program, args, QIODevice::ReadWrite);
  if (!proc.waitForStarted(30000)) return false;
  proc.closeWriteChannel();
  return true;
}

Outcome Relay(QProcess& proc, const std::function<bool()>& aborted,
              const std::function<void(const QByteArray& line)>& onLine) {
  QByteArray pending;
  for (;;) {
    if (aborted()) break;
    const bool running = proc.state() != QProcess::NotRunning;
    if (running) proc.waitForReadyRead(kWaitStepMs);
    pending += proc.readAll();
    if (!TakeLines(pending, !running, aborted, onLine)) break;
    if (!running) return kFinished;
  }
  proc.kill();
  proc.waitForFinished(1000);
  return kAborted;
}

bool EndedWell(const QProcess& proc) {
  return proc.exitStatus() == QProcess::NormalExit && proc.exitCode() == 0;
}

}  // namespace toolprocess
