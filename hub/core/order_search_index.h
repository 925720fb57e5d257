#pragma once
// The hub's own index of what agents search orders by: order number, buyer
// name, consignee, address, telephone and mobile (their digits only) and
// tracking number, so that a search reads only the matching orders' rows
// instead of scanning the order table under its table lock.
//
// The index is read whole from the database in chunks by primary key
// (load), kept current with the orders the hub reads anyway (put: new
// orders, changed ones), and read whole again now and then for edits that
// leave no trace. Loaded orders lie in two byte arenas in order id order,
// searched many bytes at a time, in blocks that know their newest order so
// that a search stops once no older block can make the newest 1,000; what
// came since the last load lies beside them (and hides the loaded copy).
// Thread-safe: searches run at once, a put or a finished load waits for them.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "hub/core/annotated_mutex.h"
#include "protocol/order_rows.h"

namespace hub {

class DatabaseLink;

// One order's searchable fields as the shop holds them (GBK).
struct IndexedOrder {
  std::uint32_t orderId = 0;
  std::uint32_t addTime = 0;
  std::string orderSn, userName, consignee, address, tel, mobile, invoiceNo;

  // From a row as the hub builds it ("无" standing for no tracking number).
  static std::optional<IndexedOrder> fromRow(const proto::OrderSummary& row);
};

class OrderSearchIndex {
 public:
  static constexpr std::size_t kLoadChunkRows = 10000;

  OrderSearchIndex();
  ~OrderSearchIndex();
  OrderSearchIndex(const OrderSearchIndex&) = delete;
  OrderSearchIndex& operator=(const OrderSearchIndex&) = delete;

  // Reads buyers and orders from `link`, each chunk one short statement,
  // and puts the result in place of the loaded orders; what was put since
  // the load began stays. False (the index as it was) when a statement failed.
  // `abandon`, when given and set, ends a load between two chunks (false).
  bool load(DatabaseLink& link, std::size_t chunkRows = kLoadChunkRows, const std::atomic<bool>* abandon = nullptr)
      EXCLUDES(lock_);
  bool loaded() const EXCLUDES(lock_);

  // An order as it now reads: a new one, or a changed one.
  void put(IndexedOrder order) EXCLUDES(lock_);

  // The ids of the orders with `text` in one of their fields (phones with
  // spaces and "-" ignored, letters of either case and width alike), newest
  // first (add_time, then order id), at most `limit`. Nothing until loaded.
  std::optional<std::vector<std::uint32_t>> find(std::string_view text, std::size_t limit) const EXCLUDES(lock_);

  // Orders loaded plus those put since (a changed one counted twice).
  std::size_t orderCount() const EXCLUDES(lock_);
  // Bytes held by the loaded arenas and what was put since.
  std::size_t memoryBytes() const EXCLUDES(lock_);

  struct Loaded;  // the arenas (order_search_index.cpp)

 private:
  struct Recent {
    std::uint32_t addTime = 0;
    std::string userName, text[4], phones[2];  // folded; phones as digits
    std::uint64_t generation = 0;
  };
  static Recent recentOf(const IndexedOrder& order, std::uint64_t generation);

  mutable SharedMutex lock_;
  std::unique_ptr<Loaded> loaded_ GUARDED_BY(lock_);
  std::unordered_map<std::uint32_t, Recent> recent_ GUARDED_BY(lock_);  // by order id
  std::uint64_t generation_ GUARDED_BY(lock_) = 0;  // of loads begun
};

}  // namespace hub
