#include "desk/orders/spreadsheet_calc_engine.h"

#include "desk/core/message_boxes.h"
#include "desk/orders/calc_process.h"
#include "desk/orders/spreadsheet_calc_fonts.h"
#include "platform/files.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcessEnvironment>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QUrl>
#include <QUuid>

namespace desk {

// spreadsheet_calc_helper.py, embedded at build time so the engine needs no
// file beside the program and the script cannot be swapped under it.
extern const char kCalcHelperScript[];

namespace {

constexpr int kPollMs = 50;
constexpr int kHelperExitMs = 5000;
constexpr int kSofficeExitMs = 10000;
constexpr int kKillWaitMs = 3000;

bool isCellName(const QString& cell) {
  static const QRegularExpression name("^[A-Z]{1,3}[1-9][0-9]{0,6}$");
  return name.match(cell).hasMatch();
}

// A sibling of `target` that the save goes to first, so a failed save never
// leaves half a file or destroys the one already there.
QString temporarySibling(const QString& target) {
  const QFileInfo info(target);
  return info.absoluteDir().filePath(QString(".~%1.%2.tmp")
                                         .arg(info.fileName())
                                         .arg(QRandomGenerator::global()->generate64(), 0, 16));
}

QString userInstallationArgument(const QString& profile) {
  return "-env:UserInstallation=" + QUrl::fromLocalFile(profile).toString(QUrl::FullyEncoded);
}

// soffice processes still running on `profile` after the desk that started
// them died. Calc forwards a new start on the same profile to such an
// instance and ends, so they must go before the profile can serve again.
void killLeftoverSoffice(const QString& profile) {
  calc::ProcessGroup::killLeftovers(userInstallationArgument(profile).toUtf8());
}

}  // namespace

bool tellIfNoLibreOffice(MessageBoxes& boxes, QWidget* parent) {
  if (!calc::installedSoffice().isEmpty()) return false;
  boxes.inform(parent, calc::missingLibreOfficeText());
  return true;
}

CalcSpreadsheetEngine::CalcSpreadsheetEngine(CalcEngineSettings settings)
    : settings_(std::move(settings)), sofficeGroup_(std::make_unique<calc::ProcessGroup>()) {}

CalcSpreadsheetEngine::~CalcSpreadsheetEngine() { quit(); }

qint64 CalcSpreadsheetEngine::sofficeProcessId() const {
  return soffice_.state() == QProcess::NotRunning ? 0 : soffice_.processId();
}

bool CalcSpreadsheetEngine::fail(const QString& why) {
  lastError_ = why;
  return false;
}

bool CalcSpreadsheetEngine::start() {
  if (soffice_.state() != QProcess::NotRunning) return fail("already started");
  const QString soffice = settings_.soffice.isEmpty() ? calc::installedSoffice() : settings_.soffice;
  if (soffice.isEmpty()) return fail(calc::missingLibreOfficeText());
  if (!QFileInfo(soffice).isExecutable()) return fail("no soffice at " + soffice);
  const QString python = settings_.python.isEmpty() ? calc::unoPython(soffice) : settings_.python;

  const QString profile = chooseProfile();
  if (profile.isEmpty()) return fail("no profile directory");
  const QString pipe = "orderdesk_" + QUuid::createUuid().toString(QUuid::Id128);

  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  QFile fonts(QDir(profile).filePath("fonts.conf"));
  if (QDir().mkpath(profile) && fonts.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
      fonts.write(windowsChineseFontAliases(environment.value("FONTCONFIG_FILE"))) > 0) {
    fonts.close();
    environment.insert("FONTCONFIG_FILE", fonts.fileName());
  }

  soffice_.setProcessEnvironment(environment);
  soffice_.setProgram(soffice);
  soffice_.setArguments({"--headless", "--invisible", "--norestore", "--nologo", "--nodefault", "--nolockcheck",
                         userInstallationArgument(profile),
                         "--accept=pipe,name=" + pipe + ";urp;"});
  soffice_.setStandardInputFile(QProcess::nullDevice());
  soffice_.setStandardOutputFile(QProcess::nullDevice());
  soffice_.setStandardErrorFile(QProcess::nullDevice());
  sofficeGroup_->prepare(soffice_);
  soffice_.start();
  if (!soffice_.waitForStarted()) return fail("soffice did not start: " + soffice_.errorString());
  sofficeGroup_->adopt(soffice_);

  // The helper loads its UNO bindings while soffice comes up. Its
  // complaints go to the desk's own stderr, not into a pipe nobody drains.
  helper_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  helper_.setProgram(python);
  helper_.setArguments({"-I", "-c", QString::fromUtf8(kCalcHelperScript)});
  helper_.start();
  if (!helper_.waitForStarted()) {
    fail("helper did not start: " + helper_.errorString());
    quit();
    return false;
  }
  connected_ = true;  // lets request() talk; cleared again on failure
  const bool up = request({{"op", "connect"}, {"pipe", pipe}, {"timeout", settings_.startTimeoutMs / 1000.0}},
                          settings_.startTimeoutMs + 5000);
  if (!up) {
    const QString why = lastError_;
    const QString broken = sharedProfile_;
    quit();
    // A shared profile that soffice could not start on is made anew next time.
    if (!broken.isEmpty()) QDir(broken).removeRecursively();
    return fail(why);
  }
  return true;
}

QString CalcSpreadsheetEngine::chooseProfile() {
  if (!settings_.profileDir.isEmpty()) return settings_.profileDir;
  const QString shared =
      QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + "/orderdesk/calc-profile";
  if (QDir().mkpath(shared)) {
    sharedProfileLock_ = std::make_unique<QLockFile>(shared + ".lock");
    // Stale only when its holder is gone, not after some age: an export may
    // take long on a slow PC.
    sharedProfileLock_->setStaleLockTime(0);
    if (sharedProfileLock_->tryLock(0)) {
      // Holding the lock, any soffice on this profile is a leftover.
      killLeftoverSoffice(shared);
      return sharedProfile_ = shared;
    }
    sharedProfileLock_.reset();
  }
  temporaryProfile_ = std::make_unique<QTemporaryDir>(QDir::tempPath() + "/orderdesk-calc-XXXXXX");
  return temporaryProfile_->isValid() ? temporaryProfile_->path() : QString();
}

bool CalcSpreadsheetEngine::request(const QJsonObject& message, int timeoutMs) {
  if (!connected_ || helper_.state() != QProcess::Running) return fail("not running");
  helper_.write(QJsonDocument(message).toJson(QJsonDocument::Compact) + '\n');
  const QDeadlineTimer deadline(timeoutMs);
  while (!helper_.canReadLine()) {
    // Without an event loop QProcess learns of an exit only when asked.
    soffice_.waitForFinished(0);
    const bool gone = helper_.state() != QProcess::Running || soffice_.state() != QProcess::Running;
    if (gone || deadline.hasExpired()) {
      // A helper that stopped answering cannot be trusted with the next step.
      connected_ = false;
      helper_.kill();
      helper_.waitForFinished(kKillWaitMs);
      return fail(gone ? "spreadsheet program ended" : "spreadsheet step timed out");
    }
    helper_.waitForReadyRead(kPollMs);
  }
  const QJsonObject reply = QJsonDocument::fromJson(helper_.readLine()).object();
  if (reply.value("ok").toBool()) return true;
  return fail(reply.value("error").toString("unreadable reply"));
}

bool CalcSpreadsheetEngine::newWorkbook() { return request({{"op", "new"}}, settings_.stepTimeoutMs); }

bool CalcSpreadsheetEngine::openWorkbook(const QString& path) {
  if (!QFileInfo(path).isFile()) return fail("no workbook at " + path);
  return request({{"op", "open"}, {"path", QFileInfo(path).absoluteFilePath()}}, settings_.stepTimeoutMs);
}

bool CalcSpreadsheetEngine::setCellAsTyped(const QString& cell, const QString& text) {
  if (!isCellName(cell)) return fail("not a cell name: " + cell);
  return request({{"op", "set"}, {"cell", cell}, {"text", text}}, settings_.stepTimeoutMs);
}

bool CalcSpreadsheetEngine::setTexts(const QString& topLeft, const QList<QStringList>& rows,
                                     const QList<int>& numberColumns) {
  if (!isCellName(topLeft)) return fail("not a cell name: " + topLeft);
  QJsonArray block;
  for (const QStringList& row : rows) block.append(QJsonArray::fromStringList(row));
  QJsonArray numbers;
  for (int column : numberColumns) numbers.append(column);
  return request({{"op", "texts"}, {"cell", topLeft}, {"rows", block}, {"numbers", numbers}}, settings_.stepTimeoutMs);
}

bool CalcSpreadsheetEngine::nameSheet(const QString& name) {
  return request({{"op", "sheet"}, {"name", name}}, settings_.stepTimeoutMs);
}

bool CalcSpreadsheetEngine::placeImage(const QString& cell, const QString& imagePath, double widthMm,
                                       double heightMm) {
  return request({{"op", "image"}, {"cell", cell}, {"path", imagePath}, {"width", widthMm}, {"height", heightMm}},
                 settings_.stepTimeoutMs);
}

bool CalcSpreadsheetEngine::closeWorkbook() { return request({{"op", "close"}}, settings_.stepTimeoutMs); }

bool CalcSpreadsheetEngine::saveAs(const QString& path) {
  if (path.isEmpty()) return fail("no file name");
  const QString target = QFileInfo(path).absoluteFilePath();
  const QString temporary = temporarySibling(target);
  const bool saved = request({{"op", "save"}, {"path", temporary}}, settings_.stepTimeoutMs);
  if (saved && platform::replaceFile(temporary.toStdU16String(), target.toStdU16String())) return true;
  QFile::remove(temporary);
  return saved ? fail("cannot replace " + target) : false;
}

void CalcSpreadsheetEngine::quit() {
  const bool toldToQuit = connected_ && request({{"op", "quit"}}, settings_.stepTimeoutMs);
  connected_ = false;
  stopHelper();
  if (toldToQuit) soffice_.waitForFinished(kSofficeExitMs);
  stopSoffice();
  temporaryProfile_.reset();
  sharedProfileLock_.reset();
  sharedProfile_.clear();
}

void CalcSpreadsheetEngine::stopHelper() {
  if (helper_.state() == QProcess::NotRunning) return;
  helper_.closeWriteChannel();
  if (!helper_.waitForFinished(kHelperExitMs)) {
    helper_.kill();
    helper_.waitForFinished(kKillWaitMs);
  }
}

void CalcSpreadsheetEngine::stopSoffice() {
  sofficeGroup_->end(soffice_, kKillWaitMs);
}

}  // namespace desk
