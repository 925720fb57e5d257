#pragma once
// The orders that came by "neworder|" (live or from the backlog) and have
// not been opened yet, by order id, so a refill of the list keeps them
// marked. The main window's title and the tray tip carry their count.
#include <QObject>
#include <QSet>
#include <QString>

#include "desk/orderlist/desk_order.h"

namespace desk {

class NewOrderMarks : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;

  void mark(const DeskOrder& order);
  void opened(const DeskOrder& order);
  bool isMarked(const DeskOrder& order) const;
  int count() const { return static_cast<int>(ids_.size()); }

  // "Marlune", with the count when there is one.
  static QString titleFor(int count);

 signals:
  void countChanged(int count);

 private:
  QSet<QString> ids_;
};

}  // namespace desk
