#pragma once
// A short order list's rows (a range under two days), held as the database
// sends them, in the table's order: its statement has no ORDER BY, so the
// rows come while the table is read rather than after a sort of them all,
// and the hub's work on them overlaps the database's. finish() gives them
// newest first, rows of the same second in the order they came (as the
// database's own sort leaves them), each with its buyer's name.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/order_rows.h"

namespace hub {

class BuyerNames;
class DatabaseLink;

class ShortListRows {
 public:
  explicit ShortListRows(BuyerNames& names) : names_(names) {}

  // Back to no rows (the rows are read again from the first).
  void clear();
  // `row`, whose buyer's name is set here, from `userId`, at finish().
  void add(proto::OrderSummary& row, std::int64_t userId, std::int64_t addTime);
  // Gives the rows, each ended by "\r\n", newest first, to `append` at
  // once. False when the names could not be read: the rows are no list then.
  bool finish(DatabaseLink& link, const std::function<void(std::string_view)>& append);

 private:
  struct Row {
    std::int64_t addTime, userId;
    std::size_t at, nameAt, end;  // in text_
  };
  BuyerNames& names_;
  std::vector<Row> rows_;
  std::string text_;  // the rows without their names, one after another
};

}  // namespace hub
