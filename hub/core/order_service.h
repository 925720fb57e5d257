#pragma once
// The desks' order requests: order list, goods list, confirm, ship,
// receipt, and deletion of fetched exchange files, for logged-in desks with
// well-formed requests. The changes (and the journal of those waiting) it
// makes on the change link, whose lock the caller holds; a change the
// database took leaves an announcement of the order as it now reads, for
// every desk, which the caller takes (on any thread) and sends with the
// roster's lock. A list is written by a read worker on a link of its
// own (writeList, on any thread), and each asking desk gets it under a name
// of its own (publish).
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "hub/core/buyer_names.h"
#include "hub/core/order_change_writer.h"
#include "hub/core/order_time_index.h"
#include "hub/core/shop_settings.h"
#include "hub/core/shop_shipment.h"
#include "protocol/messages.h"

namespace hub {

class DatabaseLink;
class ExchangeDirectory;
class HubLog;
class ListFileWriter;
class RegionNames;
class WaitingJournal;

class OrderService {
 public:
  // The journal's file in the exchange directory; each entry a desk's
  // request as it came, digest included, with its user and time.
  static constexpr std::string_view kJournalName = "orderchanges.journal";

  OrderService(DatabaseLink& db, ExchangeDirectory& exchange, WaitingJournal& journal, HubLog& log);

  // SHOPLOG: the shop's history row and times with every change.
  void setShopLog(bool on) { writer_.setShopLog(on); }
  // SHOPSHIP: a shipment also writes what the back office's does (ShopShipment).
  void setShopShip(bool on) { shopShip_ = on; }

  // A list still to be written, and how its name is answered.
  struct ListQuery {
    proto::msg::DeskCommand command;  // CheckOrders, OrderInfo or FindOrders
    std::vector<std::string> pieces;  // of the request, checked
    std::string (*answer)(std::string_view fileName);
    // Requests with the same key get the same rows (same command, start,
    // end and state, or the same order).
    std::string key() const;
  };
  // The list's rows, each ended by "\r\n", read from `link` as they
  // arrive and written to `out`.
  void writeList(DatabaseLink& link, const ListQuery& query, ListFileWriter& out) const;
  // Lists with the same key here may be written together by writeLists: a
  // short order list on a shop without the add_time index (as last heard)
  // scans the whole table, and one scan serves every range of a state.
  // Nothing for other lists.
  std::optional<std::string> sharedScanKey(const ListQuery& query) const;
  // writeList for each query (all of one sharedScanKey) into the writer of
  // the same place, from one statement where it is one scan.
  void writeLists(DatabaseLink& link, const std::vector<const ListQuery*>& queries,
                  const std::vector<ListFileWriter*>& outs) const;
  // A written list for one desk; gives the answer naming its file.
  std::string publish(const ListQuery& query, const ListFileWriter& out, std::string_view userName);
  // A well-formed change, its request and pieces, and who sent it; the
  // answer for the desk, empty when none.
  std::string change(proto::msg::DeskCommand command, std::string_view request, const std::vector<std::string>& pieces,
                     std::string_view userName);
  // The "orderchanged" messages of the changes written since the last call,
  // in the order they were written: for every logged-in desk. Needs no
  // link lock.
  std::vector<std::string> takeAnnouncements();
  // A desk's "plsdel": the files it fetched.
  void removeFetched(std::string_view userName, std::string_view fileNames);

  // Writes the journal's changes to the database, oldest first, until it is
  // empty or the link fails again.
  void replayJournal();

  // Lists of a range shorter than this (two days) may be held
  // (ShortListRows), their buyers' names from BuyerNames; longer ones are
  // ordered by the database and join ecs_users, as their rows are not held.
  static constexpr std::int64_t kShortListSeconds = 2 * 86400;

  // The WHERE condition of a state code, nothing for a code that lists no orders.
  static std::optional<std::string_view> stateFilter(std::string_view stateCode);

 private:
  void listOrders(DatabaseLink& link, const std::vector<std::string>& pieces, ListFileWriter& out) const;
  // Short lists of one state, from one statement unless the database orders
  // them (then one each).
  struct ShortList {
    std::int64_t start, end;
    ListFileWriter* out;
  };
  void listShort(DatabaseLink& link, const RegionNames& regions, std::string_view filter,
                 const std::vector<ShortList>& lists) const;
  // The range of a short list's pieces, if it is one.
  static std::optional<std::pair<std::int64_t, std::int64_t>> shortRange(const std::vector<std::string>& pieces);
  void listGoods(DatabaseLink& link, const std::vector<std::string>& pieces, ListFileWriter& out) const;
  // Writes it; once the order's row shows it, its history row follows and
  // its announcement waits for takeAnnouncements(). False when the database
  // did not take it or the link went before the change was complete;
  // `refused` set (and nothing written) for a shipment of an order
  // cancelled, invalid or returned.
  bool write(const OrderChange& change, bool& refused);
  // Logs a change that the database refused or that could not be kept.
  void noteLostChange(std::string_view change);

  DatabaseLink& db_;
  ExchangeDirectory& exchange_;
  WaitingJournal& journal_;
  HubLog& log_;
  std::mutex announcementsLock_;  // taken last, held for no statement
  std::vector<std::string> announcements_;
  OrderChangeWriter writer_;
  ShopSettings shopSettings_;
  ShopShipment shipment_;
  bool shopShip_ = true;
  mutable BuyerNames buyers_;  // shared by the read workers; locks itself
  mutable OrderTimeIndex timeIndex_;  // the same
  bool replaying_ = false;
};

}  // namespace hub
