#pragma once
// One order on the desk: the 25 fields of an OrderSummary, the texts kept as
// the GBK bytes they came in, in one string with 16-bit offsets (a million
// orders fit in about 300 MB), the three status codes as numbers. Texts become
// UTF-16 only when shown: a refill copies bytes and converts nothing.
#include <QString>
#include <array>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "desk/orderlist/order_status.h"
#include "protocol/order_rows.h"

namespace desk {

class DeskOrder {
 public:
  DeskOrder() = default;
  DeskOrder(const DeskOrder& other);
  DeskOrder& operator=(const DeskOrder& other);
  DeskOrder(DeskOrder&&) noexcept = default;
  DeskOrder& operator=(DeskOrder&&) noexcept = default;
  // The 25 fields (GBK) beginning at gbkFields[first] (0 for list lines, 1
  // for "neworder|" messages and backlog lines). The caller has checked the
  // field count.
  static DeskOrder fromFields(const std::vector<std::string>& gbkFields, std::size_t first);
  // The 25 fields as views, as a list line is split where it stands.
  using FieldViews = std::array<std::string_view, proto::OrderSummary::kFieldCount>;
  static DeskOrder fromFields(const FieldViews& gbkFields);
  static DeskOrder fromSummary(const proto::OrderSummary& summary);

  // A text field, decoded from GBK; the three status fields read empty
  // (see code()).
  QString text(proto::OrderField field) const;
  // A field's GBK bytes as they came, without decoding (a search over every
  // order of the store).
  std::string_view gbk(proto::OrderField field) const;
  int code(StatusKind kind) const { return codes_[static_cast<std::size_t>(kind)]; }

  void setCode(StatusKind kind, int code) { codes_[static_cast<std::size_t>(kind)] = code; }
  void setText(proto::OrderField field, std::string_view gbk);

 private:
  static constexpr std::size_t kFields = proto::OrderSummary::kFieldCount;
  using Starts = std::array<quint32, kFields + 1>;
  std::size_t start(std::size_t field) const { return wide_ ? (*wide_)[field] : starts_[field]; }
  Starts starts() const;
  void setStarts(const Starts& starts);

  std::string joined_;
  // Where each field starts in joined_, and its end: 16 bits while the texts
  // fit in 64 KiB, as every order of a shop does; a longer one keeps them in
  // wide_.
  std::array<quint16, kFields + 1> starts_{};
  std::unique_ptr<Starts> wide_;
  std::array<int, 3> codes_{kUnknownStatus, kUnknownStatus, kUnknownStatus};
};

// What another desk's change gives an order the desk holds: the three codes
// and, once it is shipped, the courier and number (an unshipped order's
// stand-ins "未发货" and "无" do not replace a list row's empty ones).
void takeStateOf(const DeskOrder& changed, DeskOrder& held);

// The orders of an order-list exchange file's text: every line of exactly 25
// fields, in file order; other lines are skipped. Takes the text to free it
// as soon as the orders hold their own texts.
std::vector<DeskOrder> ordersOfListFile(std::string fileText);

// New-order message or backlog line split at "|": exactly 26 fields, the
// first the command word. False for any other count.
bool isNewOrderFields(const std::vector<std::string>& fields);

}  // namespace desk
