#include "hub/console_feed.h"

namespace hub {

ConsoleFeed::ConsoleFeed(QObject* parent) : QObject(parent) { qRegisterMetaType<RosterLines>(); }

void ConsoleFeed::logLine(const std::string& line) {
  emit lineLogged(QByteArray(line.data(), static_cast<qsizetype>(line.size())));
}

void ConsoleFeed::rosterChanged(const std::vector<RosterEntry>& entries) {
  RosterLines lines;
  lines.reserve(static_cast<qsizetype>(entries.size()));
  for (const auto& e : entries)
    lines.append({e.connection, QByteArray(e.userName.data(), static_cast<qsizetype>(e.userName.size()))});
  emit rosterRefreshed(lines);
}

void ConsoleFeed::reconnectPeriodChanged(int periodMs) { emit reconnectPeriodSet(periodMs); }

}  // namespace hub
