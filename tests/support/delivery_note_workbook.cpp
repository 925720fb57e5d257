/*
 * Inspects a saved workbook and the running processes from outside, through a Python reader, /proc
 * and the file's first bytes.
 */
#include "tests/support/delivery_note_workbook.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QProcess>

namespace desk::test {

QJsonObject readWorkbook(const QString& path) {
  QProcess reader;
  reader.start("/usr/bin/python3", {"-I", OD_XLS_READER, path});
  if (!reader.waitForFinished(30000) || reader.exitCode() != 0) {
    // Matters after the 30-second timeout, when the reader may still be running.
    reader.kill();
    return {};
  }
  return QJsonDocument::fromJson(reader.readAllStandardOutput()).object();
}

int processesMentioning(const QString& text) {
  const QByteArray needle = text.toUtf8();
  int count = 0;
  const QString self = QString::number(QCoreApplication::applicationPid());
  for (const QString& entry : QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    // The test's own command line could contain the text too, so it is left out.
    if (entry == self || !entry.front().isDigit()) continue;
    QFile cmdline("/proc/" + entry + "/cmdline");
    // A process that ends after the listing fails to open and is not counted.
    if (cmdline.open(QIODevice::ReadOnly) && cmdline.readAll().contains(needle)) ++count;
  }
  return count;
}

bool isCompoundFile(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) && file.read(4) == QByteArray("\xd0\xcf\x11\xe0", 4);
}

}  // namespace desk::test
