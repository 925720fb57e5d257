#pragma once
// The web shop's new-order notice: log it, read the order, pass it to every
// logged-in desk or keep it in the backlog. Part of the hub state, under
// the hub lock; what reads the database is given the main link, so the
// main link's lock is held too.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <deque>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace hub {

class DatabaseLink;
class ExchangeDirectory;
class HubLog;
class OnlineDesks;
class OrderSearchIndex;
class WaitingJournal;

class NewOrderIntake {
 public:
  // The journal's file in the exchange directory: order numbers whose
  // notice came while the database link was down.
  static constexpr std::string_view kJournalName = "neworders.journal";

  NewOrderIntake(OnlineDesks& desks, ExchangeDirectory& exchange, WaitingJournal& journal, HubLog& log);

  // The bytes of one notice; true when it is answered "ok": the order went
  // to the desks or into the backlog, or into the journal until the
  // database is back.
  bool handleNotice(DatabaseLink& db, std::string_view bytes);
  // Announces the orders whose notices came while the database link was
  // down, in arrival order, as far as the link now allows.
  void announceKept(DatabaseLink& db);
  // An order the shop holds that may have come without its notice
  // (ShopWatcher): announced like a notice's order unless a notice (or this)
  // announced it already; a notice coming after it announces nothing more.
  void announceFound(DatabaseLink& db, const std::string& orderSn);
  // Order numbers remembered as announced, by notice and as found.
  static constexpr std::size_t kRememberedOrders = 20000;

  // The transport's word on announcements: a desk's TCP acknowledged them,
  // or its connection ended without. An order that no desk it went to
  // acknowledged is logged and announced again: to the desks logged in
  // now, or into the backlog for the next one.
  void acknowledged(const std::vector<std::uint64_t>& tags);
  void unacknowledged(const std::vector<std::uint64_t>& tags);

  // The OrderSummary row of an order number; a number that matches no order
  // gives a row of empty texts and zeros; nothing when the link is down.
  std::optional<std::string> summaryRow(DatabaseLink& db, const std::string& orderSn);

  // A notice connection from a sender not allowed: logged, at most once a
  // minute per address, so a misconfigured web server shows without a
  // stream of connections flooding the log.
  void noteRefused(const std::string& address);
  static constexpr std::int64_t kRefusedLogSeconds = 60;

  // New orders whose notices wait in the journal for the database.
  std::size_t keptCount() const;
  // Every new order read is put in it.
  void setSearchIndex(OrderSearchIndex* index) { searchIndex_ = index; }

 private:
  // To every desk logged in, or into the backlog when none takes it; false
  // when the backlog could not keep it.
  bool announce(const std::string& orderSn, const std::string& message);

  struct Announced {
    std::string orderSn;
    std::string message;
    std::size_t waiting;  // desks that took it and have not failed it
  };
  std::unordered_map<std::uint64_t, Announced> announced_;  // by tag
  std::uint64_t nextTag_ = 1;
  OnlineDesks& desks_;
  ExchangeDirectory& exchange_;
  HubLog& log_;

  WaitingJournal& journal_;
  bool announcing_ = false;
  OrderSearchIndex* searchIndex_ = nullptr;
  // The last orders noticed and those found without notice, oldest first.
  struct Remembered {
    std::deque<std::string> order;
    std::unordered_set<std::string> set;
    bool has(const std::string& sn) const { return set.count(sn) != 0; }
    void add(const std::string& sn);
  };
  Remembered noticed_, found_;
  std::map<std::string, std::int64_t> refusedLogged_;  // address -> clock count of its last line
};

}  // namespace hub
