#pragma once
// What worker threads hand to the console: log lines, roster refreshes and
// the reconnect period. Each arrives as a signal the window receives queued,
// so the hub (often holding the hub lock) never waits for the window thread,
// and everything reaches the window in the order it was made.
#include <QByteArray>
#include <QList>
#include <QMetaType>
#include <QObject>

#include "hub/core/hub_log.h"
#include "hub/core/online_desks.h"

namespace hub {

struct RosterLine {
  qlonglong connection = 0;
  QByteArray userName;  // GBK, as the desk sent it
};
using RosterLines = QList<RosterLine>;

class ConsoleFeed final : public QObject, public LogSink, public RosterObserver {
  Q_OBJECT
 public:
  explicit ConsoleFeed(QObject* parent = nullptr);

  void logLine(const std::string& line) override;
  void rosterChanged(const std::vector<RosterEntry>& entries) override;
  void reconnectPeriodChanged(int periodMs);

 signals:
  void lineLogged(const QByteArray& gbkLine);
  void rosterRefreshed(const hub::RosterLines& lines);
  void reconnectPeriodSet(int periodMs);
};

}  // namespace hub

Q_DECLARE_METATYPE(hub::RosterLines)
