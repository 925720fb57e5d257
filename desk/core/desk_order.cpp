#include "desk/core/desk_order.h"

#include <algorithm>
#include <iterator>
#include <thread>

#include "platform/gbk.h"
#include "protocol/gbk_text.h"
#include "protocol/messages.h"

namespace desk {
namespace {

using proto::OrderField;

// The field of each status kind, in StatusKind order.
constexpr OrderField kStatusFields[] = {OrderField::OrderStatus, OrderField::ShippingStatus, OrderField::PayStatus};

// Looked up for every field of every order of a large list.
constexpr auto kIsStatusField = [] {
  std::array<bool, proto::OrderSummary::kFieldCount> is{};
  for (OrderField f : kStatusFields) is[static_cast<std::size_t>(f)] = true;
  return is;
}();

bool isStatusField(std::size_t field) { return kIsStatusField[field]; }

}  // namespace

DeskOrder DeskOrder::fromFields(const std::vector<std::string>& gbkFields, std::size_t first, RowSource source) {
  DeskOrder order;
  order.source_ = source;
  for (std::size_t k = 0; k < std::size(kStatusFields); ++k)
    order.codes_[k] = statusCode(gbkFields[first + static_cast<std::size_t>(kStatusFields[k])]);
  // GBK never takes more UTF-16 units than bytes, so one buffer of the
  // byte count holds every text; each field is decoded on its own so a
  // broken trailing byte cannot swallow the next field.
  qsizetype bytes = 0;
  for (std::size_t i = 0; i < kFields; ++i) bytes += static_cast<qsizetype>(gbkFields[first + i].size());
  order.joined_.resize(bytes);
  QChar* const begin = order.joined_.data();
  QChar* out = begin;
  for (std::size_t i = 0; i < kFields; ++i) {
    order.starts_[i] = static_cast<quint32>(out - begin);
    if (isStatusField(i)) continue;
    out += platform::gbkToUtf16(gbkFields[first + i], reinterpret_cast<char16_t*>(out));
  }
  order.starts_[kFields] = static_cast<quint32>(out - begin);
  order.joined_.truncate(out - begin);
  order.joined_.squeeze();
  return order;
}

DeskOrder DeskOrder::fromSummary(const proto::OrderSummary& summary, RowSource source) {
  return fromFields(std::vector<std::string>(summary.fields.begin(), summary.fields.end()), 0, source);
}

QString DeskOrder::text(OrderField field) const {
  const auto f = static_cast<std::size_t>(field);
  return joined_.mid(starts_[f], starts_[f + 1] - starts_[f]);
}

void DeskOrder::setText(OrderField field, const QString& text) {
  if (isStatusField(static_cast<std::size_t>(field))) return;
  std::array<QString, kFields> texts;
  for (std::size_t i = 0; i < kFields; ++i) texts[i] = this->text(static_cast<OrderField>(i));
  texts[static_cast<std::size_t>(field)] = text;
  joined_.clear();
  for (std::size_t i = 0; i < kFields; ++i) {
    starts_[i] = static_cast<quint32>(joined_.size());
    joined_ += texts[i];
  }
  starts_[kFields] = static_cast<quint32>(joined_.size());
}

namespace {

void appendOrders(const std::vector<std::string>& lines, std::size_t from, std::size_t to,
                  std::vector<DeskOrder>& out) {
  out.reserve(to - from);
  for (std::size_t i = from; i < to; ++i) {
    const std::vector<std::string> fields = proto::splitText(lines[i]);
    if (fields.size() != proto::OrderSummary::kFieldCount) continue;
    out.push_back(DeskOrder::fromFields(fields, 0, RowSource::List));
  }
}

}  // namespace

std::vector<DeskOrder> ordersOfListFile(std::string fileText) {
  const std::vector<std::string> lines = proto::splitRows(fileText);
  std::string().swap(fileText);  // the lines hold it now: megabytes for a large list
  // A large list is built on several cores, each on its own run of lines;
  // the runs are joined in file order.
  constexpr std::size_t kLinesPerWorker = 4096;
  const std::size_t workers =
      std::clamp<std::size_t>(lines.size() / kLinesPerWorker, 1, std::max(1u, std::thread::hardware_concurrency()));
  std::vector<std::vector<DeskOrder>> parts(std::min<std::size_t>(workers, 8));
  const std::size_t per = (lines.size() + parts.size() - 1) / parts.size();
  std::vector<std::thread> threads;
  for (std::size_t w = 1; w < parts.size(); ++w)
    threads.emplace_back(appendOrders, std::cref(lines), std::min(w * per, lines.size()),
                         std::min((w + 1) * per, lines.size()), std::ref(parts[w]));
  appendOrders(lines, 0, std::min(per, lines.size()), parts[0]);
  for (std::thread& t : threads) t.join();
  if (parts.size() == 1) return std::move(parts[0]);
  std::vector<DeskOrder> orders;
  std::size_t total = 0;
  for (const auto& part : parts) total += part.size();
  orders.reserve(total);
  for (auto& part : parts) std::move(part.begin(), part.end(), std::back_inserter(orders));
  return orders;
}

bool isNewOrderFields(const std::vector<std::string>& fields) {
  return fields.size() == proto::msg::kNewOrderPieces;
}

}  // namespace desk
