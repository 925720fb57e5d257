#include "hub/core/shop_watcher.h"

#include <charconv>

#include "hub/core/hub_log.h"
#include "hub/core/hub_texts.h"
#include "hub/core/order_queries.h"
#include "platform/files.h"
#include "protocol/gbk_text.h"
#include "protocol/time_encoding.h"

namespace hub {

ShopWatcher::ShopWatcher(db::ConnectParams params, HubLog& log, std::string markPath, Sink& sink)
    : link_(std::move(params), log, /*logsConnects=*/false), log_(log), markPath_(std::move(markPath)), sinks_{&sink} {}

ShopWatcher::~ShopWatcher() { stop(); }

void ShopWatcher::start(bool firstLookNow) {
  if (thread_.joinable()) return;
  {
    MutexLock held(mutex_);
    stopping_ = false;
  }
  if (firstLookNow) look();
  thread_ = std::thread([this, looked = firstLookNow]() mutable {
    for (;;) {
      if (!looked) look();  // no lock held: it reads and tells the sinks
      looked = false;
      MutexLock held(mutex_);
      const auto until = std::chrono::steady_clock::now() + kPeriod;
      while (!stopping_ && wake_.wait_until(mutex_, until) != std::cv_status::timeout) {
      }
      if (stopping_) return;
    }
  });
}

void ShopWatcher::stop() {
  {
    MutexLock held(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  if (!thread_.joinable()) return;
  thread_.join();
  // The orders since the last look, and those within their notice's grace,
  // are decided now: the sink knows which came with theirs. Else the next
  // start would take them for orders placed while it was stopped, and
  // announce those with a notice a second time.
  if (caughtUp_) lookAtOrders(/*graceOver=*/true);
  link_.close();
}

void ShopWatcher::look() {
  if (!link_.isOpen()) link_.reopenIfDown();
  if (!caughtUp_ && !catchUp()) return;
  lookAtHistory();
  lookAtOrders();
}

void ShopWatcher::saveMark() {
  // What waits for its notice is not seen yet: a stop meanwhile finds it again.
  const std::int64_t mark = waiting_.empty() ? lastOrder_ : waiting_.front().orderId - 1;
  if (mark == savedOrder_) return;
  std::string error;
  if (platform::writeFileAtomically(markPath_, std::to_string(mark) + "\n", /*durable=*/false, &error))
    savedOrder_ = mark;
  else
    log_.line(std::string(text::kExchangeWriteFailedPrefix) + markPath_ + " (" + error + ")");
}

bool ShopWatcher::catchUp() {
  std::optional<std::int64_t> mark;
  if (const auto bytes = platform::readFile(markPath_)) {
    std::int64_t value = 0;
    const auto r = std::from_chars(bytes->data(), bytes->data() + bytes->size(), value);
    if (r.ec == std::errc() && value >= 0) mark = value;
  }
  if (!mark) {
    // First start (or a mark lost): from now on.
    auto rows = link_.query("SELECT IFNULL(MAX(order_id), 0) FROM ecs_order_info");
    if (!rows || !rows->next()) return false;
    lastOrder_ = rows->int64(0);
  } else {
    // The newest first, as far back as a day; by primary key.
    auto rows = link_.query(
        "SELECT order_id, order_sn, add_time FROM ecs_order_info WHERE order_id > ? ORDER BY order_id DESC LIMIT 1000",
        {*mark});
    if (!rows) return false;
    const std::int64_t since = proto::countFromTime(log_.clock().now()) - kCatchUpSeconds;
    lastOrder_ = *mark;
    std::vector<std::string> missed;
    while (rows->next()) {
      lastOrder_ = std::max(lastOrder_, rows->int64(0));
      if (rows->int64(2) >= since) missed.emplace_back(rows->text(1));
    }
    for (const auto& sn : missed)
      for (Sink* sink : sinks_) sink->orderFound(sn);
  }
  caughtUp_ = true;
  saveMark();
  return true;
}

void ShopWatcher::lookAtHistory() {
  if (lastAction_ < 0) {
    auto rows = link_.query("SELECT IFNULL(MAX(action_id), 0) FROM ecs_order_action");
    if (rows && rows->next()) lastAction_ = rows->int64(0);
    return;
  }
  struct Change {
    std::int64_t orderId;
    std::string user;
  };
  std::vector<Change> changes;
  {
    auto rows = link_.query(
        "SELECT action_id, order_id, action_user, action_note, log_time FROM ecs_order_action WHERE action_id > ? "
        "ORDER BY action_id LIMIT " + std::to_string(kMaxPerLook),
        {lastAction_});
    if (!rows) return;
    while (rows->next()) {
      lastAction_ = rows->int64(0);
      // The hub's own: announced when written.
      if (proto::hasToken(rows->text(3), text::kDeskNotePrefix)) continue;
      if (own_ && own_->take({rows->int64(1), rows->int64(4), std::string(rows->text(2)), std::string(rows->text(3))}))
        continue;
      changes.push_back({rows->int64(1), proto::sanitizeField(rows->text(2))});
    }
  }
  for (const auto& c : changes) {
    auto rows = link_.query(orderSummarySelect("WHERE a.order_id = ?"), {c.orderId});
    if (!rows || !rows->next()) continue;
    proto::OrderSummary row;
    OrderSummaryReader(*rows).read(*rows, row);
    fillStandIns(row);
    for (Sink* sink : sinks_) sink->orderChanged(c.user, row);
  }
}

void ShopWatcher::lookAtOrders(bool graceOver) {
  const auto now = std::chrono::steady_clock::now();
  if (auto rows = link_.query("SELECT order_id, order_sn FROM ecs_order_info WHERE order_id > ? ORDER BY order_id "
                              "LIMIT " + std::to_string(kMaxPerLook),
                              {lastOrder_})) {
    while (rows->next()) {
      lastOrder_ = rows->int64(0);
      waiting_.push_back({lastOrder_, std::string(rows->text(1)), now});
    }
  }
  // Its notice had time to come: the sink knows whether it did.
  while (!waiting_.empty() && (graceOver || now - waiting_.front().at >= kNoticeGrace)) {
    for (Sink* sink : sinks_) sink->orderFound(waiting_.front().orderSn);
    waiting_.pop_front();
  }
  saveMark();
}

}  // namespace hub
