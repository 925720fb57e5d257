#pragma once
// SpreadsheetEngine on LibreOffice Calc: soffice runs headless with a
// private profile and a pipe connection; a small Python helper talks UNO to
// it and takes every path and cell text as JSON data on its stdin.
#include "desk/orders/spreadsheet_engine.h"

#include <QLockFile>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <memory>

class QJsonObject;
class QWidget;

namespace desk {

namespace calc {
class ProcessGroup;
}
class MessageBoxes;

// Before any work for LibreOffice Calc: when none is installed, tells the
// agent so in plain words and gives true.
bool tellIfNoLibreOffice(MessageBoxes& boxes, QWidget* parent);

struct CalcEngineSettings {
  QString soffice;  // empty: the installed LibreOffice's (Linux: "soffice" on PATH)
  // Empty: the interpreter that has LibreOffice's UNO bindings (Linux: the
  // system's, with python3-uno; Windows: LibreOffice's own python.exe).
  QString python;
  // Empty: the desk's own profile in the user's cache folder, reused from
  // one export to the next (creating and removing a profile costs about
  // 0.4 s), or a fresh temporary one while another export holds it.
  QString profileDir;
  int startTimeoutMs = 60000;            // soffice up and connected
  int stepTimeoutMs = 30000;             // any other step
};

class CalcSpreadsheetEngine final : public SpreadsheetEngine {
 public:
  explicit CalcSpreadsheetEngine(CalcEngineSettings settings = {});
  ~CalcSpreadsheetEngine() override;
  CalcSpreadsheetEngine(const CalcSpreadsheetEngine&) = delete;
  CalcSpreadsheetEngine& operator=(const CalcSpreadsheetEngine&) = delete;

  bool start() override;
  bool newWorkbook() override;
  bool openWorkbook(const QString& path) override;
  bool setCellAsTyped(const QString& cell, const QString& text) override;
  bool setTexts(const QString& topLeft, const QList<QStringList>& rows, const QList<int>& numberColumns) override;
  bool nameSheet(const QString& name) override;
  bool placeImage(const QString& cell, const QString& imagePath, double widthMm, double heightMm) override;
  bool saveAs(const QString& path) override;
  bool closeWorkbook() override;
  void quit() override;

  // The soffice process id while it runs (0 otherwise); its process group
  // has the same id.
  qint64 sofficeProcessId() const;
  // Why the last step failed, for logs and tests.
  QString lastError() const { return lastError_; }

 private:
  bool request(const QJsonObject& message, int timeoutMs);
  bool fail(const QString& why);
  void stopHelper();
  void stopSoffice();
  QString chooseProfile();

  CalcEngineSettings settings_;
  std::unique_ptr<QTemporaryDir> temporaryProfile_;
  std::unique_ptr<QLockFile> sharedProfileLock_;
  QString sharedProfile_;  // set while the shared profile is in use
  QProcess soffice_;
  QProcess helper_;
  std::unique_ptr<calc::ProcessGroup> sofficeGroup_;
  bool connected_ = false;
  QString lastError_;
};

}  // namespace desk
