#include "desk/orders/calc_process.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <csignal>
#include <unistd.h>

namespace desk::calc {

QString installedSoffice() {
  const QString onPath = QStandardPaths::findExecutable("soffice");
  return onPath.isEmpty() ? QStringLiteral("/usr/lib/libreoffice/program/soffice") : onPath;
}

QString unoPython(const QString&) { return QStringLiteral("/usr/bin/python3"); }

QString missingLibreOfficeText() {
  return QStringLiteral("没有找到 LibreOffice：出货单和 EXCEL 导出要用它，请先安装 libreoffice-calc 和 python3-uno");
}

ProcessGroup::~ProcessGroup() = default;

void ProcessGroup::prepare(QProcess& process) {
  // Its own process group: end() reaches soffice.bin too, not only the
  // launcher script that QProcess knows.
  process.setChildProcessModifier([] { ::setsid(); });
}

void ProcessGroup::adopt(QProcess&) {}

void ProcessGroup::end(QProcess& process, int waitMs) {
  if (process.state() == QProcess::NotRunning) return;
  // The launcher still runs, so its group id is still ours to signal.
  const pid_t group = static_cast<pid_t>(process.processId());
  ::kill(-group, SIGTERM);
  if (process.waitForFinished(waitMs)) return;
  ::kill(-group, SIGKILL);
  process.waitForFinished(waitMs);
}

void ProcessGroup::killLeftovers(const QByteArray& argument) {
  for (const QString& entry : QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    bool isPid = false;
    const pid_t pid = entry.toInt(&isPid);
    if (!isPid || pid == ::getpid()) continue;
    QFile cmdline("/proc/" + entry + "/cmdline");
    if (!cmdline.open(QIODevice::ReadOnly)) continue;
    if (cmdline.readAll().split('\0').contains(argument)) ::kill(pid, SIGKILL);
  }
}

}  // namespace desk::calc
