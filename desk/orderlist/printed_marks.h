#pragma once
// The orders whose waybill (paper form or electronic label) this desk has
// printed, by order number, kept in a file of the desk's own so the mark
// outlives a refill and a restart. The order list shows them in a column
// of its own after the 23.
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

namespace desk {

class PrintedMarks : public QObject {
  Q_OBJECT
 public:
  // Reads `file` (one order number a line); an empty path keeps the marks
  // for this run only.
  explicit PrintedMarks(QString file = {}, QObject* parent = nullptr);

  bool isMarked(const QString& orderNumber) const { return marked_.contains(orderNumber); }
  // Marks and appends to the file those not marked yet.
  void mark(const QStringList& orderNumbers);
  int size() const { return static_cast<int>(marked_.size()); }

 signals:
  void marked(const QStringList& orderNumbers);

 private:
  QString file_;
  QSet<QString> marked_;
};

}  // namespace desk
