#pragma once
// The read side of the desks' order requests: order lists, goods lists and
// searches, how each is read (a short list held and ordered here, a long
// one ordered by the database), the shared scans, the caches they share
// (buyers' names, whether add_time has an index, the
// searches' region names), and publishing a written
// list for each asking desk under a name of its own. Used by the read
// workers on any thread, each with a link of its own; the caches lock
// themselves.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "hub/core/buyer_names.h"
#include "hub/core/kept_region_names.h"
#include "hub/core/order_time_index.h"
#include "protocol/messages.h"

namespace hub {

class DatabaseLink;
class ExchangeDirectory;
class HubLog;
class ListFileWriter;
class OrderSearchIndex;
class RegionNames;

class OrderLists {
 public:
  OrderLists(ExchangeDirectory& exchange, HubLog& log);
  // Searches use it once loaded.
  void setSearchIndex(const OrderSearchIndex* index) { searchIndex_ = index; }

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
  // Lists of a range shorter than this (two days) may be held
  // (ShortListRows), their buyers' names from BuyerNames; longer ones are
  // ordered by the database and take every buyer's name from BuyerNames
  // first (joining ecs_users only on a shop of very many buyers), as their
  // rows are not held.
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
  // The shop-wide search: from the index once it is loaded, else findOrders.
  void findOrders(DatabaseLink& link, std::string_view text, ListFileWriter& out) const;

  ExchangeDirectory& exchange_;
  HubLog& log_;
  mutable BuyerNames buyers_;  // shared by the read workers; locks itself
  mutable KeptRegionNames searchRegions_;  // the same
  mutable OrderTimeIndex timeIndex_;  // the same
  const OrderSearchIndex* searchIndex_ = nullptr;
};

}  // namespace hub
