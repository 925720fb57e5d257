#include "desk/orders/calc_process.h"

#include <windows.h>

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace desk::calc {

namespace {

QString programDirFromRegistry(const QString& key) {
  // LibreOffice's installer writes where its program folder is.
  QSettings settings(key, QSettings::NativeFormat);
  return QDir::fromNativeSeparators(settings.value(QStringLiteral(".")).toString());
}

}  // namespace

QString installedSoffice() {
  QStringList folders;
  for (const char* key : {"HKEY_LOCAL_MACHINE\\SOFTWARE\\LibreOffice\\UNO\\InstallPath",
                          "HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\LibreOffice\\UNO\\InstallPath",
                          "HKEY_CURRENT_USER\\SOFTWARE\\LibreOffice\\UNO\\InstallPath"}) {
    const QString folder = programDirFromRegistry(QString::fromLatin1(key));
    if (!folder.isEmpty()) folders << folder;
  }
  for (const char* variable : {"ProgramFiles", "ProgramW6432", "ProgramFiles(x86)"}) {
    const QString base = qEnvironmentVariable(variable);
    if (!base.isEmpty()) folders << QDir::fromNativeSeparators(base) + QStringLiteral("/LibreOffice/program");
  }
  for (const QString& folder : folders) {
    const QString soffice = QDir(folder).filePath(QStringLiteral("soffice.exe"));
    if (QFileInfo(soffice).isFile()) return soffice;
  }
  return QStandardPaths::findExecutable(QStringLiteral("soffice"));
}

// LibreOffice for Windows brings its own Python with the UNO bindings.
QString unoPython(const QString& soffice) {
  return soffice.isEmpty() ? QString() : QFileInfo(soffice).absoluteDir().filePath(QStringLiteral("python.exe"));
}

QString missingLibreOfficeText() {
  return QStringLiteral("没有找到 LibreOffice：出货单和 EXCEL 导出要用它，请先安装 LibreOffice (www.libreoffice.org)");
}

ProcessGroup::~ProcessGroup() {
  if (job_) CloseHandle(job_);
}

void ProcessGroup::prepare(QProcess&) {
  if (job_) return;
  job_ = CreateJobObjectW(nullptr, nullptr);
  if (!job_) return;
  // The job's last handle closing (the desk ending, even killed) ends
  // soffice too: no leftover holds the profile.
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  SetInformationJobObject(job_, JobObjectExtendedLimitInformation, &limits, sizeof limits);
}

void ProcessGroup::adopt(QProcess& process) {
  // Children started after this are in the job too. QProcess gives no way
  // to start the launcher suspended, so a soffice.bin it started before
  // joining would be outside; the launcher loads for a while before it
  // starts one, and this runs right after start().
  if (!job_ || process.state() == QProcess::NotRunning) return;
  const HANDLE child = OpenProcess(PROCESS_SET_QUOTA | PROCESS_TERMINATE, FALSE,
                                   static_cast<DWORD>(process.processId()));
  if (!child) return;
  AssignProcessToJobObject(job_, child);
  CloseHandle(child);
}

void ProcessGroup::end(QProcess& process, int waitMs) {
  if (process.state() == QProcess::NotRunning) return;
  process.terminate();  // WM_CLOSE to its windows; headless soffice has none
  if (process.waitForFinished(waitMs / 3)) return;
  if (job_) TerminateJobObject(job_, 1);
  else process.kill();
  process.waitForFinished(waitMs);
}

// A leftover would be in the job of the desk that died, which ended it.
void ProcessGroup::killLeftovers(const QByteArray&) {}

}  // namespace desk::calc
