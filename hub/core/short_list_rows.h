#pragma once
// A short order list's rows (a range under two days), newest first, each
// with its buyer's name from BuyerNames. On a shop with an index on
// add_time the database gives the rows in that order as it reads them, and
// a row whose buyer's name is kept goes out at once unless one before it
// waits for its name. Without the index its statement has no ORDER BY: the
// database would sort the whole table's matches before sending the first,
// so the rows come in the table's order while it is read, the hub's work on
// them overlapping the scan, and are held and sorted here (rows of the same
// second in the order they came, as the database's own sort leaves them).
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
  // `ordered`: the rows come newest first. Each row goes to `append`,
  // ended by "\r\n".
  ShortListRows(BuyerNames& names, bool ordered, std::function<void(std::string_view)> append)
      : names_(names), ordered_(ordered), append_(std::move(append)) {}

  // Back to no rows (the rows are read again from the first).
  void clear();
  // `row`, whose buyer's name is set here from `userId`.
  void add(proto::OrderSummary& row, std::int64_t userId, std::int64_t addTime);
  // Reads the names still missing on `link` and gives the rows that wait,
  // in order, at once. False when the names could not be read: the rows
  // are no list then.
  bool finish(DatabaseLink& link);

 private:
  struct Row {
    std::int64_t addTime, userId;
    std::size_t at, nameAt, end;  // in text_
  };
  BuyerNames& names_;
  const bool ordered_;
  std::function<void(std::string_view)> append_;
  std::vector<Row> waiting_;
  std::string text_;  // the waiting rows without their names, one after another
  std::string line_;
};

}  // namespace hub
