#pragma once
// One order on the desk: the 25 fields of an OrderSummary, the texts decoded
// from GBK once and held in one string with offsets (100,000 orders fit in a
// few tens of megabytes), the three status codes as numbers. What the lists
// and the detail window show is made from it at display time.
#include <QString>
#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "desk/core/order_status.h"
#include "protocol/order_rows.h"

namespace desk {

class DeskOrder {
 public:
  DeskOrder() = default;
  // The 25 fields (GBK) beginning at gbkFields[first] (0 for list lines, 1
  // for "neworder|" messages and backlog lines). The caller has checked the
  // field count.
  static DeskOrder fromFields(const std::vector<std::string>& gbkFields, std::size_t first, RowSource source);
  static DeskOrder fromSummary(const proto::OrderSummary& summary, RowSource source = RowSource::List);

  // A text field; the three status fields read empty (see code()).
  QString text(proto::OrderField field) const;
  int code(StatusKind kind) const { return codes_[static_cast<std::size_t>(kind)]; }
  RowSource source() const { return source_; }

  void setCode(StatusKind kind, int code) { codes_[static_cast<std::size_t>(kind)] = code; }
  void setText(proto::OrderField field, const QString& text);

 private:
  static constexpr std::size_t kFields = proto::OrderSummary::kFieldCount;
  QString joined_;
  std::array<quint32, kFields + 1> starts_{};
  std::array<int, 3> codes_{kUnknownStatus, kUnknownStatus, kUnknownStatus};
  RowSource source_ = RowSource::List;
};

// The orders of an order-list exchange file's text: every line of exactly 25
// fields, in file order; other lines are skipped. Takes the text to free it
// early.
std::vector<DeskOrder> ordersOfListFile(std::string fileText);

// New-order message or backlog line split at "|": exactly 26 fields, the
// first the command word. False for any other count.
bool isNewOrderFields(const std::vector<std::string>& fields);

}  // namespace desk
