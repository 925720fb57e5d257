#include "desk/core/order_row_builder.h"

#include <charconv>

#include "desk/core/gbk.h"
#include "protocol/gbk_text.h"
#include "protocol/messages.h"
#include "protocol/order_rows.h"
#include "protocol/time_encoding.h"

namespace desk {
namespace {

struct StatusWord {
  std::string_view code;
  const char16_t* word;
};

// The words shown for ECSHOP's codes; codes not listed show nothing.
constexpr StatusWord kOrderStatusWords[] = {{"0", u"未确认"}, {"1", u"确认"}, {"5", u"已分单"}};
constexpr StatusWord kShippingStatusWords[] = {{"0", u"未发货"}, {"1", u"已发货"}, {"2", u"已签收"}, {"5", u"发货中"}};
constexpr StatusWord kPayStatusWords[] = {{"0", u"未付款"}, {"2", u"已付款"}};

// A status table with its words converted to GBK once: the row builder
// runs for every row of a large list.
class StatusTable {
 public:
  template <std::size_t N>
  explicit StatusTable(const StatusWord (&table)[N]) {
    for (const StatusWord& entry : table) entries_.push_back({entry.code, toGbk(QString::fromUtf16(entry.word))});
  }
  std::string wordFor(std::string_view code) const {
    for (const auto& [entryCode, word] : entries_)
      if (entryCode == code) return word;
    return {};
  }

 private:
  std::vector<std::pair<std::string_view, std::string>> entries_;
};

const std::string& field(const std::vector<std::string>& fields, std::size_t first, proto::OrderField f) {
  return fields[first + static_cast<std::size_t>(f)];
}

std::size_t timeLength(RowSource source) { return source == RowSource::LiveNewOrder ? 10 : 16; }

}  // namespace

std::string orderStatusWord(std::string_view code) {
  static const StatusTable table(kOrderStatusWords);
  return table.wordFor(code);
}

std::string shippingStatusWord(std::string_view code, RowSource source) {
  if (source == RowSource::LiveNewOrder && code == "5") return {};
  static const StatusTable table(kShippingStatusWords);
  return table.wordFor(code);
}

std::string payStatusWord(std::string_view code) {
  static const StatusTable table(kPayStatusWords);
  return table.wordFor(code);
}

std::string orderTimeText(std::string_view addTime, std::size_t length) {
  std::int64_t count = 0;
  auto [end, ec] = std::from_chars(addTime.data(), addTime.data() + addTime.size(), count);
  if (ec != std::errc() || end != addTime.data() + addTime.size()) count = 0;
  std::string text = proto::formatStamp(proto::timeFromCount(count));
  if (text.size() > length) text.resize(length);
  return text;
}

namespace {

// List columns that show an OrderSummary field as it stands.
struct CopiedColumn {
  std::size_t column;
  proto::OrderField field;
};
constexpr CopiedColumn kCopiedColumns[] = {
    {1, proto::OrderField::OrderSn},      {2, proto::OrderField::UserName},      {3, proto::OrderField::Consignee},
    {4, proto::OrderField::Tel},          {5, proto::OrderField::Mobile},        {6, proto::OrderField::GoodsAmount},
    {8, proto::OrderField::ShippingName}, {9, proto::OrderField::PayName},       {13, proto::OrderField::Provinces},
    {15, proto::OrderField::ShippingFee}, {16, proto::OrderField::PayFee},       {17, proto::OrderField::OrderId},
    {18, proto::OrderField::InvoiceName}, {19, proto::OrderField::InvoiceNo},    {20, proto::OrderField::Zipcode},
    {21, proto::OrderField::Bonus},       {22, proto::OrderField::IntegralMoney},
};

}  // namespace

OrderColumns orderColumns(const std::vector<std::string>& fields, std::size_t first, RowSource source) {
  using F = proto::OrderField;
  auto f = [&](F which) -> const std::string& { return field(fields, first, which); };
  OrderColumns c;
  for (const CopiedColumn& copied : kCopiedColumns) c[copied.column] = f(copied.field);
  c[0] = orderTimeText(f(F::AddTime), timeLength(source));
  c[7] = proto::formatAmount(proto::parseAmount(f(F::GoodsAmount)) - proto::parseAmount(f(F::MoneyPaid)));
  c[10] = payStatusWord(f(F::PayStatus));
  c[11] = orderStatusWord(f(F::OrderStatus));
  c[12] = shippingStatusWord(f(F::ShippingStatus), source);
  c[14] = f(F::Cities) + f(F::Districts) + f(F::Address);
  return c;
}

std::array<std::string, 4> popupColumns(const std::vector<std::string>& fields, std::size_t first,
                                        RowSource source) {
  using F = proto::OrderField;
  return {orderTimeText(field(fields, first, F::AddTime), timeLength(source)), field(fields, first, F::OrderSn),
          field(fields, first, F::PayName), payStatusWord(field(fields, first, F::PayStatus))};
}

bool isNewOrderFields(const std::vector<std::string>& fields) {
  return fields.size() == proto::msg::kNewOrderPieces;
}

}  // namespace desk
