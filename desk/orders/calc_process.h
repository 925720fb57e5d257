#pragma once
// What the Calc engine needs of the system: where LibreOffice is, and a
// group around soffice that ends whole (its launcher starts soffice.bin on
// Linux; a process group there, a Job Object on Windows).
#include <QByteArray>
#include <QProcess>
#include <QString>

namespace desk::calc {

// soffice of the installed LibreOffice; empty when none is installed.
QString installedSoffice();
// The Python that has LibreOffice's UNO bindings, for that soffice.
QString unoPython(const QString& soffice);
// What the agent is told when no LibreOffice is installed.
QString missingLibreOfficeText();

class ProcessGroup {
 public:
  ProcessGroup() = default;
  ~ProcessGroup();
  ProcessGroup(const ProcessGroup&) = delete;
  ProcessGroup& operator=(const ProcessGroup&) = delete;

  // Before start(): the process will lead a group of its own.
  void prepare(QProcess& process);
  // After start(): the group holds it (and what it starts).
  void adopt(QProcess& process);
  // Asks the group to end, waits up to `waitMs`, then ends it by force.
  void end(QProcess& process, int waitMs);

  // soffice processes still running with `argument` (a profile) after the
  // desk that started them died.
  static void killLeftovers(const QByteArray& argument);

 private:
  void* job_ = nullptr;  // Windows: the Job Object
};

}  // namespace desk::calc
