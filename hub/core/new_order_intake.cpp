#include "hub/core/new_order_intake.h"

#include "hub/core/exchange_directory.h"
#include "hub/core/hub_log.h"
#include "hub/core/hub_texts.h"
#include "hub/core/online_desks.h"
#include "hub/core/waiting_journal.h"
#include "protocol/gbk_text.h"
#include "protocol/messages.h"
#include "protocol/time_encoding.h"

namespace hub {

NewOrderIntake::NewOrderIntake(OnlineDesks& desks, ExchangeDirectory& exchange, WaitingJournal& journal, HubLog& log)
    : desks_(desks), exchange_(exchange), log_(log), journal_(journal) {}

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

std::optional<std::string> NewOrderIntake::orderOfNotice(std::string_view bytes) {
  const std::string text = proto::textFromBytes(bytes);
  if (!proto::hasToken(text, proto::msg::kNewOrder)) return std::nullopt;
  return proto::msg::payloadOf(text, proto::msg::kNewOrder);
}

std::optional<bool> NewOrderIntake::noticed(const std::string& orderSn) {
  log_.line(std::string(text::kNewOrderPrefix) + orderSn);
  noticed_.add(orderSn);
  // Announced already without its notice: once is what the desks need.
  if (found_.has(orderSn)) return true;
  // Behind those waiting, never before them.
  if (!journal_.empty()) return keep(orderSn);
  return std::nullopt;
}

bool NewOrderIntake::found(const std::string& orderSn) {
  if (noticed_.has(orderSn) || found_.has(orderSn)) return false;
  found_.add(orderSn);
  log_.line(std::string(text::kNewOrderFoundPrefix) + orderSn);
  return true;
}

bool NewOrderIntake::announceRead(const std::string& orderSn, const std::string& row) {
  return announce(orderSn, proto::msg::buildNewOrder(row));
}

// Not as a row of zeros: announced once the database is back, and "ok"
// only once it is on disk.
bool NewOrderIntake::keep(const std::string& orderSn) { return journal_.append(orderSn); }

std::optional<std::string> NewOrderIntake::firstKept() const {
  if (journal_.empty()) return std::nullopt;
  return journal_.entries().front().text;
}

bool NewOrderIntake::announceFirstKept(const std::string& orderSn, const std::string& row) {
  // One announced twice (the hub stopped before the journal said so) is
  // better than one never announced.
  if (journal_.empty() || journal_.entries().front().text != orderSn) return false;
  if (!announce(orderSn, proto::msg::buildNewOrder(row))) return false;
  journal_.firstDone();
  return true;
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
