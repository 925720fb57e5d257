#include "hub/core/new_order_intake.h"

#include "hub/core/database_link.h"
#include "hub/core/exchange_directory.h"
#include "hub/core/hub_log.h"
#include "hub/core/hub_texts.h"
#include "hub/core/online_desks.h"
#include "hub/core/order_queries.h"
#include "hub/core/order_search_index.h"
#include "hub/core/waiting_journal.h"
#include "protocol/gbk_text.h"
#include "protocol/messages.h"
#include "protocol/time_encoding.h"

namespace hub {

NewOrderIntake::NewOrderIntake(OnlineDesks& desks, ExchangeDirectory& exchange, WaitingJournal& journal, HubLog& log)
    : desks_(desks), exchange_(exchange), log_(log), journal_(journal) {}

std::optional<std::string> NewOrderIntake::summaryRow(DatabaseLink& db, const std::string& orderSn) {
  using proto::OrderField;
  proto::OrderSummary row;
  if (auto rows = db.query(orderSummarySelectAtOnce("WHERE a.order_sn = ?"), {std::string_view(orderSn)})) {
    OrderSummaryReader reader(*rows);
    if (rows->next()) {
      reader.read(*rows, row);
      if (searchIndex_)
        if (auto indexed = IndexedOrder::fromRow(row)) searchIndex_->put(std::move(*indexed));
    }
  } else if (db.lastFailedForLink()) {
    return std::nullopt;
  }
  // An order that was not found still travels, with zeros for its numbers.
  for (OrderField f : {OrderField::AddTime, OrderField::GoodsAmount, OrderField::MoneyPaid, OrderField::OrderStatus,
                       OrderField::ShippingStatus, OrderField::PayStatus, OrderField::ShippingFee, OrderField::PayFee,
                       OrderField::OrderId, OrderField::Bonus, OrderField::IntegralMoney})
    if (row[f].empty()) row[f] = "0";
  row[OrderField::OrderSn] = proto::sanitizeField(orderSn);
  fillStandIns(row);
  return row.toRow();
}

void NewOrderIntake::noteRefused(const std::string& address) {
  const std::int64_t now = proto::countFromTime(log_.clock().now());
  auto recent = [&](std::int64_t at) { return at <= now && now - at < kRefusedLogSeconds; };
  // Only addresses of the last minute matter; the rest may go.
  if (refusedLogged_.size() >= 1024) std::erase_if(refusedLogged_, [&](const auto& e) { return !recent(e.second); });
  auto [it, added] = refusedLogged_.try_emplace(address, now);
  if (!added) {
    if (recent(it->second)) return;
    it->second = now;
  }
  log_.line(std::string(text::kNoticeRefusedPrefix) + address);
}

void NewOrderIntake::Remembered::add(const std::string& sn) {
  if (!set.insert(sn).second) return;
  order.push_back(sn);
  if (order.size() > kRememberedOrders) {
    set.erase(order.front());
    order.pop_front();
  }
}

void NewOrderIntake::announceFound(DatabaseLink& db, const std::string& orderSn) {
  if (noticed_.has(orderSn) || found_.has(orderSn)) return;
  found_.add(orderSn);
  log_.line(std::string(text::kNewOrderFoundPrefix) + orderSn);
  announceKept(db);
  if (journal_.empty())
    if (auto row = summaryRow(db, orderSn)) {
      announce(orderSn, proto::msg::buildNewOrder(*row));
      return;
    }
  journal_.append(orderSn);  // once the database is back, as a notice's
}

bool NewOrderIntake::handleNotice(DatabaseLink& db, std::string_view bytes) {
  const std::string text = proto::textFromBytes(bytes);
  if (!proto::hasToken(text, proto::msg::kNewOrder)) return false;
  const std::string orderSn = proto::msg::payloadOf(text, proto::msg::kNewOrder);
  log_.line(std::string(text::kNewOrderPrefix) + orderSn);
  noticed_.add(orderSn);
  // Announced already without its notice: once is what the desks need.
  if (found_.has(orderSn)) return true;
  announceKept(db);  // those before it first
  if (journal_.empty())
    if (auto row = summaryRow(db, orderSn)) return announce(orderSn, proto::msg::buildNewOrder(*row));
  // Not as a row of zeros: announced once the database is back, and "ok"
  // only once it is on disk.
  return journal_.append(orderSn);
}

void NewOrderIntake::announceKept(DatabaseLink& db) {
  // A reconnect while announcing runs this again; once is enough.
  if (announcing_) return;
  announcing_ = true;
  // One announced twice (the hub stopped before the journal said so) is
  // better than one never announced.
  while (!journal_.empty()) {
    const std::string orderSn = journal_.entries().front().text;
    auto row = summaryRow(db, orderSn);
    if (!row || !announce(orderSn, proto::msg::buildNewOrder(*row))) break;
    journal_.firstDone();
  }
  announcing_ = false;
}

std::size_t NewOrderIntake::keptCount() const { return journal_.entries().size(); }

bool NewOrderIntake::announce(const std::string& orderSn, const std::string& message) {
  if (!desks_.roster().empty()) {
    const std::uint64_t tag = nextTag_++;
    if (const std::size_t took = desks_.sendToAll(message, tag)) {
      announced_.emplace(tag, Announced{orderSn, message, took});
      return true;
    }
  }
  // "ok" tells the shop the order is kept; a backlog that could not be
  // written keeps nothing, so the shop must not hear it.
  return exchange_.appendBacklog(message);
}

void NewOrderIntake::acknowledged(const std::vector<std::uint64_t>& tags) {
  // One desk has it: that is all the shop was promised.
  for (const std::uint64_t tag : tags) announced_.erase(tag);
}

void NewOrderIntake::unacknowledged(const std::vector<std::uint64_t>& tags) {
  for (const std::uint64_t tag : tags) {
    const auto it = announced_.find(tag);
    if (it == announced_.end() || --it->second.waiting > 0) continue;
    // A duplicate pop-up, should a desk have had it after all, is better
    // than an order nobody saw.
    const Announced lost = std::move(it->second);
    announced_.erase(it);
    announce(lost.orderSn, lost.message);
    log_.line(std::string(text::kNewOrderUndeliveredPrefix) + lost.orderSn);
  }
}

}  // namespace hub
