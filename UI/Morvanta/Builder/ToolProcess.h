#pragma once
// An outside program of the application folder run on the builder thread.
// Its output is taken line by line as it arrives, in waits of at most
// 100 ms, so that an abort ends the program at once.
#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <functional>

namespace toolprocess {

constexpr int kWaitStepMs = 100;

enum Outcome { kFinished, kAborted };

// The program `name` of the application folder; empty when that folder is
// not known.
QString AppProgram(const char* name);

// Starts the program with the arguments, as proc's channels are set, and
// closes its input; false when it is no executable file or did not start.
bool Start(QProcess& proc, const QString& program, const QStringList& args);

// Runs until the started program has ended and its last output was given to
// onLine, one line at a time without its end ("\n", "\r" or "\r\n"); the
// read channel of proc is the one read. When aborted() turns true the
// program is killed and no further line is given.
Outcome Relay(QProcess& proc, const std::function<bool()>& aborted,
              const std::function<void(const QByteArray& line)>& onLine);

// Whether the program ran to its end by itself with exit status 0.
bool EndedWell(const QProcess& proc);

}  // namespace toolprocess
