#include "hub/core/notice_reader.h"

#include <future>

#include "hub/core/database_link.h"
#include "hub/core/order_queries.h"
#include "hub/core/order_search_index.h"
#include "protocol/gbk_text.h"
#include "protocol/order_rows.h"
#include "protocol/serial_executor.h"

namespace hub {

using SteadyClock = std::chrono::steady_clock;

// A notice waiting for its row: decided once, by the read or by its deadline.
struct NoticeReader::Waiting {
  std::string orderSn;
  Answer answer;
  SteadyClock::time_point due;
  std::atomic<bool> decided{false};
  bool take() { return !decided.exchange(true); }
};

NoticeReader::NoticeReader(HubState& state, LockedLink& main) : state_(state), main_(main) {}

NoticeReader::~NoticeReader() { stop(); }

void NoticeReader::start() {
  if (thread_) return;
  thread_ = proto::detail::SerialExecutor::start();
  deadlines_ = std::thread([this] { watchDeadlines(); });
}

void NoticeReader::stop() {
  if (thread_) thread_->stop(/*waitForRunning=*/true);
  {
    MutexLock held(deadlineLock_);
    stopping_ = true;
  }
  deadlineWake_.notify_all();
  if (deadlines_.joinable()) deadlines_.join();
}

std::optional<std::string> NoticeReader::readRow(const std::string& orderSn) {
  using proto::OrderField;
  proto::OrderSummary row;
  bool read = false;
  {
    MutexLock link(main_.lock);
    DatabaseLink& db = main_.link();
    if (auto rows = db.query(orderSummarySelectAtOnce("WHERE a.order_sn = ?"), {std::string_view(orderSn)})) {
      OrderSummaryReader reader(*rows);
      read = rows->next();
      if (read) reader.read(*rows, row);
    } else if (db.lastFailedForLink()) {
      return std::nullopt;
    }
  }
  if (searchIndex_ && read)
    if (auto indexed = IndexedOrder::fromRow(row)) searchIndex_->put(std::move(*indexed));
  // An order that was not found still travels, with zeros for its numbers.
  for (OrderField f : {OrderField::AddTime, OrderField::GoodsAmount, OrderField::MoneyPaid, OrderField::OrderStatus,
                       OrderField::ShippingStatus, OrderField::PayStatus, OrderField::ShippingFee, OrderField::PayFee,
                       OrderField::OrderId, OrderField::Bonus, OrderField::IntegralMoney})
    if (row[f].empty()) row[f] = "0";
  row[OrderField::OrderSn] = proto::sanitizeField(orderSn);
  fillStandIns(row);
  return row.toRow();
}

void NoticeReader::notice(std::string_view bytes, Answer answer) {
  const auto orderSn = NewOrderIntake::orderOfNotice(bytes);
  if (!orderSn) {
    answer(false);
    return;
  }
  std::optional<bool> answered;
  {
    MutexLock hub(state_.lock);
    answered = state_.intake.noticed(*orderSn);
  }
  if (answered) {
    answer(*answered);
    if (*answered) announceKeptSoon();  // it may have been kept behind others
    return;
  }
  auto waiting = std::make_shared<Waiting>();
  waiting->orderSn = *orderSn;
  waiting->answer = std::move(answer);
  waiting->due = SteadyClock::now() + kAnswerWithin;
  {
    MutexLock held(deadlineLock_);
    waiting_.push_back(waiting);
  }
  deadlineWake_.notify_all();
  if (!thread_ || !thread_->post([this, waiting] { read(waiting); })) keep(*waiting);
}

std::optional<std::string> NoticeReader::rowAfterKept(const std::string& orderSn) {
  announceKeptNow();  // those before it first
  {
    MutexLock hub(state_.lock);
    // Behind orders the link could not read just now, it waits with them.
    if (state_.intake.keptCount() > 0) return std::nullopt;
  }
  return readRow(orderSn);
}

void NoticeReader::read(const std::shared_ptr<Waiting>& notice) {
  const std::optional<std::string> row = rowAfterKept(notice->orderSn);
  if (!notice->take()) {
    // Its deadline kept it meanwhile: it goes with the journal.
    announceKeptNow();
    return;
  }
  bool ok;
  {
    MutexLock hub(state_.lock);
    ok = row ? state_.intake.announceRead(notice->orderSn, *row) : state_.intake.keep(notice->orderSn);
  }
  notice->answer(ok);
}

void NoticeReader::keep(Waiting& notice) {
  if (!notice.take()) return;
  bool ok;
  {
    MutexLock hub(state_.lock);
    ok = state_.intake.keep(notice.orderSn);
  }
  notice.answer(ok);
}

void NoticeReader::watchDeadlines() {
  MutexLock held(deadlineLock_);
  while (!stopping_) {
    if (waiting_.empty()) {
      deadlineWake_.wait(deadlineLock_);
      continue;
    }
    const std::shared_ptr<Waiting> first = waiting_.front();
    if (first->decided) {
      waiting_.pop_front();
      continue;
    }
    if (SteadyClock::now() < first->due) {
      deadlineWake_.wait_until(deadlineLock_, first->due);
      continue;
    }
    waiting_.pop_front();
    held.unlock();
    keep(*first);
    held.lock();
  }
}

void NoticeReader::found(const std::string& orderSn) {
  {
    MutexLock hub(state_.lock);
    if (!state_.intake.found(orderSn)) return;
  }
  if (!thread_ || !thread_->post([this, orderSn] { readFound(orderSn); })) {
    MutexLock hub(state_.lock);
    state_.intake.keep(orderSn);
  }
}

void NoticeReader::readFound(const std::string& orderSn) {
  const std::optional<std::string> row = rowAfterKept(orderSn);
  MutexLock hub(state_.lock);
  // Once the database is back, as a notice's.
  if (!row || !state_.intake.announceRead(orderSn, *row)) state_.intake.keep(orderSn);
}

void NoticeReader::announceKeptNow() {
  for (;;) {
    std::optional<std::string> orderSn;
    {
      MutexLock hub(state_.lock);
      orderSn = state_.intake.firstKept();
    }
    if (!orderSn) return;
    const auto row = readRow(*orderSn);
    if (!row) return;
    MutexLock hub(state_.lock);
    if (!state_.intake.announceFirstKept(*orderSn, *row)) return;
  }
}

void NoticeReader::settle() {
  // A task dropped by stop() breaks its promise, which ends the wait too.
  auto done = std::make_shared<std::promise<void>>();
  auto finished = done->get_future();
  if (thread_ && thread_->post([done] { done->set_value(); })) finished.wait();
}

void NoticeReader::announceKeptSoon() {
  if (thread_) thread_->post([this] { announceKeptNow(); });
}

}  // namespace hub
