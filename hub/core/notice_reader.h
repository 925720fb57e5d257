#pragma once
// The new-order notices' reader: each noticed order's row is read on the
// main link on a thread of its own, and handed to the intake under the hub
// lock only once it is read, so no desk waits while the database does. A
// notice whose row cannot be read within kAnswerWithin (the order table
// locked by a dump or a long ALTER, a link timing out) is kept in the
// intake's journal and the web shop hears "ok" then; it is announced once
// it can be read, in the order the notices came. Orders the shop watcher
// found without their notice, and the journal once the link is back, go
// the same way.
//
// Locks: the main link's for a row, then the hub lock for the intake, never
// both at once.
#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "hub/core/annotated_mutex.h"
#include "hub/core/hub_state.h"
#include "hub/core/locked_link.h"

namespace proto::detail {
class SerialExecutor;
}

namespace hub {

class OrderSearchIndex;

class NoticeReader {
 public:
  NoticeReader(HubState& state, LockedLink& main);
  ~NoticeReader();  // stops
  NoticeReader(const NoticeReader&) = delete;
  NoticeReader& operator=(const NoticeReader&) = delete;

  // Every new order read is put in it; before start.
  void setSearchIndex(OrderSearchIndex* index) { searchIndex_ = index; }
  void start();
  // Drops what waits (the shop, unanswered, sends those notices again);
  // waits for the read under way.
  void stop();

  // Told once whether the notice is answered "ok", from whichever thread
  // decides it; it must not block.
  using Answer = std::function<void(bool ok)>;
  static constexpr std::chrono::milliseconds kAnswerWithin{1000};
  // One notice's bytes.
  void notice(std::string_view bytes, Answer answer) EXCLUDES(state_.lock, main_.lock);
  // An order the shop holds that may have come without its notice.
  void found(const std::string& orderSn) EXCLUDES(state_.lock, main_.lock);
  // What the journal keeps, as far as the link allows: now on the calling
  // thread (start-up, before the reader runs), or on the reader's thread.
  void announceKeptNow() EXCLUDES(state_.lock, main_.lock);
  void announceKeptSoon();
  // Returns once what was given to the reader so far is done.
  void settle();

  // The OrderSummary row of an order number, read on the main link; a
  // number that matches no order gives a row of empty texts and zeros;
  // nothing when the link is down.
  std::optional<std::string> readRow(const std::string& orderSn) EXCLUDES(state_.lock, main_.lock);

 private:
  struct Waiting;
  // The kept orders announced as far as the link allows, then the row of
  // `orderSn`: nothing when the link is down or orders still wait kept.
  std::optional<std::string> rowAfterKept(const std::string& orderSn) EXCLUDES(state_.lock, main_.lock);
  void read(const std::shared_ptr<Waiting>& notice) EXCLUDES(state_.lock, main_.lock);
  void readFound(const std::string& orderSn) EXCLUDES(state_.lock, main_.lock);
  // The notices past their time, kept and answered.
  void watchDeadlines();
  void keep(Waiting& notice) EXCLUDES(state_.lock);

  HubState& state_;
  LockedLink& main_;
  OrderSearchIndex* searchIndex_ = nullptr;
  std::shared_ptr<proto::detail::SerialExecutor> thread_;

  // The notices waiting for their row, in the order they came (so by deadline).
  Mutex deadlineLock_;
  CondVar deadlineWake_;
  std::deque<std::shared_ptr<Waiting>> waiting_ GUARDED_BY(deadlineLock_);
  bool stopping_ GUARDED_BY(deadlineLock_) = false;
  std::thread deadlines_;
};

}  // namespace hub
