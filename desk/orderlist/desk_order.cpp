#include "desk/orderlist/desk_order.h"

#include <algorithm>

#include "desk/orderlist/every_core.h"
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

DeskOrder::DeskOrder(const DeskOrder& other)
    : joined_(other.joined_),
      starts_(other.starts_),
      wide_(other.wide_ ? std::make_unique<Starts>(*other.wide_) : nullptr),
      codes_(other.codes_) {}

DeskOrder& DeskOrder::operator=(const DeskOrder& other) {
  if (this != &other) *this = DeskOrder(other);
  return *this;
}

DeskOrder::Starts DeskOrder::starts() const {
  Starts out;
  for (std::size_t i = 0; i <= kFields; ++i) out[i] = static_cast<quint32>(start(i));
  return out;
}

void DeskOrder::setStarts(const Starts& starts) {
  if (starts[kFields] > 0xFFFF) {
    wide_ = std::make_unique<Starts>(starts);
    return;
  }
  wide_.reset();
  for (std::size_t i = 0; i <= kFields; ++i) starts_[i] = static_cast<quint16>(starts[i]);
}

DeskOrder DeskOrder::fromFields(const FieldViews& gbkFields) {
  DeskOrder order;
  for (std::size_t k = 0; k < std::size(kStatusFields); ++k)
    order.codes_[k] = statusCode(gbkFields[static_cast<std::size_t>(kStatusFields[k])]);
  std::size_t bytes = 0;
  for (std::size_t i = 0; i < kFields; ++i)
    if (!isStatusField(i)) bytes += gbkFields[i].size();
  order.joined_.reserve(bytes);
  Starts starts;
  for (std::size_t i = 0; i < kFields; ++i) {
    starts[i] = static_cast<quint32>(order.joined_.size());
    if (!isStatusField(i)) order.joined_ += gbkFields[i];
  }
  starts[kFields] = static_cast<quint32>(order.joined_.size());
  order.setStarts(starts);
  return order;
}

DeskOrder DeskOrder::fromFields(const std::vector<std::string>& gbkFields, std::size_t first) {
  FieldViews views;
  for (std::size_t i = 0; i < kFields; ++i) views[i] = gbkFields[first + i];
  return fromFields(views);
}

DeskOrder DeskOrder::fromSummary(const proto::OrderSummary& summary) {
  FieldViews views;
  for (std::size_t i = 0; i < kFields; ++i) views[i] = summary.fields[i];
  return fromFields(views);
}

QString DeskOrder::text(OrderField field) const {
  // Each field decoded on its own, so a broken trailing byte cannot
  // swallow the next field; GBK never takes more UTF-16 units than bytes.
  const std::string_view gbk = this->gbk(field);
  // ASCII is itself in GBK: numbers, times and amounts need no converter.
  if (std::all_of(gbk.begin(), gbk.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
    return QString::fromLatin1(gbk.data(), static_cast<qsizetype>(gbk.size()));
  QString text(static_cast<qsizetype>(gbk.size()), Qt::Uninitialized);
  text.resize(static_cast<qsizetype>(platform::gbkToUtf16(gbk, reinterpret_cast<char16_t*>(text.data()))));
  return text;
}

void takeStateOf(const DeskOrder& changed, DeskOrder& held) {
  for (StatusKind kind : {StatusKind::Order, StatusKind::Shipping, StatusKind::Pay})
    held.setCode(kind, changed.code(kind));
  if (changed.code(StatusKind::Shipping) == kNotShipped) return;
  held.setText(OrderField::InvoiceName, changed.gbk(OrderField::InvoiceName));
  held.setText(OrderField::InvoiceNo, changed.gbk(OrderField::InvoiceNo));
}

std::string_view DeskOrder::gbk(OrderField field) const {
  const auto f = static_cast<std::size_t>(field);
  return std::string_view(joined_).substr(start(f), start(f + 1) - start(f));
}

void DeskOrder::setText(OrderField field, std::string_view gbk) {
  const auto f = static_cast<std::size_t>(field);
  if (isStatusField(f)) return;
  Starts s = starts();
  const std::size_t from = s[f], length = s[f + 1] - s[f];
  joined_.replace(from, length, gbk);
  const auto shift = static_cast<qint64>(gbk.size()) - static_cast<qint64>(length);
  for (std::size_t i = f + 1; i <= kFields; ++i) s[i] = static_cast<quint32>(s[i] + shift);
  setStarts(s);
}

namespace {

// A large list is cut into runs of whole lines, each built on a core of its
// own straight from the file's bytes; a run starts after a "\r\n".
std::vector<std::string_view> linesRuns(std::string_view text) {
  constexpr std::size_t kBytesPerRun = 1 << 20;
  const std::size_t runs =
      std::clamp<std::size_t>(text.size() / kBytesPerRun, 1, coreCount());
  std::vector<std::string_view> out;
  std::size_t from = 0;
  for (std::size_t r = 1; r <= runs && from < text.size(); ++r) {
    std::size_t to = text.size();
    if (r < runs) {
      const std::size_t cut = text.find("\r\n", std::max(from, text.size() / runs * r));
      if (cut != std::string_view::npos) to = cut + 2;
    }
    out.push_back(text.substr(from, to - from));
    from = to;
  }
  return out;
}

std::size_t lineCount(std::string_view run) {
  std::size_t lines = 0;
  proto::forEachRow(run, [&](std::string_view) { return ++lines, true; });
  return lines;
}

// The orders of `run` written from `out` on; returns how many.
std::size_t buildOrders(std::string_view run, DeskOrder* out) {
  DeskOrder* next = out;
  proto::forEachRow(run, [&](std::string_view line) {
    DeskOrder::FieldViews fields;
    std::size_t count = 0;
    proto::forEachPiece(line, '|', [&](std::string_view field) {
      if (count == fields.size()) return ++count, false;  // too many: not an order line
      fields[count++] = field;
      return true;
    });
    if (count == fields.size()) *next++ = DeskOrder::fromFields(fields);
    return true;
  });
  return static_cast<std::size_t>(next - out);
}

}  // namespace

std::vector<DeskOrder> ordersOfListFile(std::string fileText) {
  const std::vector<std::string_view> runs = linesRuns(fileText);
  // Every run counts its lines first, so each writes its orders straight
  // into its own place of one vector, already in file order.
  std::vector<std::size_t> firsts(runs.size() + 1, 0);
  onEveryRun(runs.size(), [&](std::size_t r) { firsts[r + 1] = lineCount(runs[r]); });
  for (std::size_t r = 0; r < runs.size(); ++r) firsts[r + 1] += firsts[r];
  std::vector<DeskOrder> orders(firsts.back());
  std::vector<std::size_t> built(runs.size(), 0);
  onEveryRun(runs.size(), [&](std::size_t r) { built[r] = buildOrders(runs[r], orders.data() + firsts[r]); });
  std::string().swap(fileText);  // the orders hold their own texts now
  // Lines that were no orders leave gaps, closed here.
  std::size_t kept = 0;
  for (std::size_t r = 0; r < runs.size(); ++r)
    for (std::size_t i = 0; i < built[r]; ++i) {
      if (kept != firsts[r] + i) orders[kept] = std::move(orders[firsts[r] + i]);
      ++kept;
    }
  orders.resize(kept);
  return orders;
}

bool isNewOrderFields(const std::vector<std::string>& fields) {
  return fields.size() == proto::msg::kNewOrderPieces;
}

}  // namespace desk
