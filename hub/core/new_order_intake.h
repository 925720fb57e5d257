#pragma once
// The web shop's new-order notices and the orders found without one: log
// them, pass each order's row to every logged-in desk or keep it in the
// backlog, or keep its number in the journal until its row can be read.
// Part of the hub state, under the hub lock; it reads no database itself:
// the NoticeReader reads the rows and hands them in.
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

class ExchangeDirectory;
class HubLog;
class OnlineDesks;
class WaitingJournal;

class NewOrderIntake {
 public:
  // The journal's file in the exchange directory: order numbers whose
  // notice came while the database link was down.
  static constexpr std::string_view kJournalName = "neworders.journal";

  NewOrderIntake(OnlineDesks& desks, ExchangeDirectory& exchange, WaitingJournal& journal, HubLog& log);

  // A notice's order number; nothing when the bytes are no notice.
  static std::optional<std::string> orderOfNotice(std::string_view bytes);
  // A notice of `orderSn` came (logged). Answered without a read: true
  // when it was announced already without its notice, or whether it was
  // kept in the journal behind orders waiting there; nothing when its row
  // is to be read.
  std::optional<bool> noticed(const std::string& orderSn);
  // An order the shop holds that may have come without its notice
  // (ShopWatcher): true when its row is to be read and announced like a
  // notice's, false when a notice (or this) announced it already; a notice
  // coming after it announces nothing more.
  bool found(const std::string& orderSn);
  // Order numbers remembered as announced, by notice and as found.
  static constexpr std::size_t kRememberedOrders = 20000;

  // A read row, to every desk logged in or into the backlog; false when the
  // backlog could not keep it.
  bool announceRead(const std::string& orderSn, const std::string& row);
  // Into the journal until its row can be read; false when it could not be
  // written (and then the shop must not hear "ok").
  bool keep(const std::string& orderSn);
  // The journal's first order, and its read row: announced and done, or
  // false when the backlog could not keep it (it stays first).
  std::optional<std::string> firstKept() const;
  bool announceFirstKept(const std::string& orderSn, const std::string& row);

  // The transport's word on announcements: a desk's TCP acknowledged them,
  // or its connection ended without. An order that no desk it went to
  // acknowledged is logged and announced again: to the desks logged in
  // now, or into the backlog for the next one.
  void acknowledged(const std::vector<std::uint64_t>& tags);
  void unacknowledged(const std::vector<std::uint64_t>& tags);

  // A notice connection from a sender not allowed: logged, at most once a
  // minute per address, so a misconfigured web server shows without a
  // stream of connections flooding the log.
  void noteRefused(const std::string& address);
  static constexpr std::int64_t kRefusedLogSeconds = 60;

  // New orders whose notices wait in the journal for the database.
  std::size_t keptCount() const;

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
