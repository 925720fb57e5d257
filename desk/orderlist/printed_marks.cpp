#include "desk/orderlist/printed_marks.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace desk {

PrintedMarks::PrintedMarks(QString file, QObject* parent) : QObject(parent), file_(std::move(file)) {
  if (file_.isEmpty()) return;
  QFile f(file_);
  if (!f.open(QIODevice::ReadOnly)) return;
  for (const QByteArray& line : f.readAll().split('\n'))
    if (const QString sn = QString::fromUtf8(line).trimmed(); !sn.isEmpty()) marked_.insert(sn);
}

void PrintedMarks::mark(const QStringList& orderNumbers) {
  QStringList fresh;
  for (const QString& sn : orderNumbers)
    if (!sn.isEmpty() && !marked_.contains(sn)) {
      marked_.insert(sn);
      fresh << sn;
    }
  if (fresh.isEmpty()) return;
  if (!file_.isEmpty()) {
    QDir().mkpath(QFileInfo(file_).absolutePath());
    QFile f(file_);
    // Appended whole lines: a crash loses at most the last mark, never the file.
    if (f.open(QIODevice::WriteOnly | QIODevice::Append)) f.write((fresh.join(u'\n') + u'\n').toUtf8());
  }
  emit marked(fresh);
}

}  // namespace desk
