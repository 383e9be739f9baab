/*
 * Creates a uniquely named build folder, readable only by its owner, under the given parent, or
 * else under TMPDIR or /tmp. Returns its path, or an empty string when creation fails.
 */
#include <QByteArray>
#include <cstdlib>
#include <sys/stat.h>
#include <vector>

#include "DvdBuilder.h"

QString CDvdBuilder::MakeBuildFolder(const QString& parent) {
  QString base = parent;
  if (base.isEmpty()) {
    const char* tmp = getenv("TMPDIR");
    base = QString::fromLocal8Bit(tmp && *tmp ? tmp : "/tmp");
  }
  while (base.size() > 1 && base.endsWith('/')) base.chop(1);
  const QByteArray templ = (base + "/Quenbrik_dvd_tmp.XXXXXX").toUtf8();
  std::vector<char> name(templ.constData(), templ.constData() + templ.size() + 1);
  if (!mkdtemp(name.data())) return QString();
  chmod(name.data(), 0700);
  return QString::fromUtf8(name.data());
}
