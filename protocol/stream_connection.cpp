#include "protocol/stream_connection.h"

#ifndef _WIN32
#include <linux/sockios.h>
#include <sys/ioctl.h>
#endif

#include <algorithm>

namespace proto::detail {
namespace {
// asio hands at most this many buffers to one gathered write.
constexpr std::size_t kMaxWriteBuffers = 256;
}  // namespace

StreamConnection::StreamConnection(std::shared_ptr<asio::io_context> io, asio::ip::tcp::socket socket,
                                   std::chrono::milliseconds silenceLimit, Callbacks callbacks)
    : io_(std::move(io)),
      socket_(std::move(socket)),
      watchdog_(*io_),
      closeDeadline_(*io_),
      callbacks_(std::move(callbacks)),
      silenceLimit_(std::max(silenceLimit, std::chrono::milliseconds(1))),
      readBuffer_(new char[frame::kReadSize]) {}

StreamConnection::StreamConnection(std::shared_ptr<asio::io_context> io, std::unique_ptr<StreamLayer> layer,
                                   std::chrono::milliseconds silenceLimit, Callbacks callbacks)
    : io_(std::move(io)),
      socket_(*io_),
      layer_(std::move(layer)),
      watchdog_(*io_),
      closeDeadline_(*io_),
      callbacks_(std::move(callbacks)),
      silenceLimit_(std::max(silenceLimit, std::chrono::milliseconds(1))),
      readBuffer_(new char[frame::kReadSize]) {}

StreamConnection::~StreamConnection() = default;

void StreamConnection::start() {
  if (!layer_) {
    begin();
    return;
  }
  // A handshake that never ends is the owner's to cut (the hub's login
  // deadline, the desk's connect time-out).
  layer_->start([self = shared_from_this()](const asio::error_code& ec, std::size_t) {
    if (self->finished_) return;
    if (ec) {
      self->lose();
      return;
    }
    self->begin();
  });
}

void StreamConnection::begin() {
  ready_ = true;
  lastRead_ = lastWrite_ = Clock::now();
  readMore();
  armWatchdog();
  writeMore();  // what was queued during the handshake
}

// Posted work holds only a weak reference: nothing left behind in a finished
// io_context keeps a connection (and with it the io_context) alive.
void StreamConnection::postToIo(std::function<void()> fn) {
  asio::post(*io_, [weak = weak_from_this(), fn = std::move(fn)] {
    if (auto self = weak.lock()) fn();
  });
}

bool StreamConnection::queue(std::string wire, std::uint64_t tag) {
  return queueOutgoing(Outgoing{std::move(wire), nullptr, {}}, tag);
}

bool StreamConnection::queueShared(std::shared_ptr<const frame::SharedWire> wire, const frame::MessageId& id,
                                   std::uint64_t tag) {
  return queueOutgoing(Outgoing{{}, std::move(wire), id}, tag);
}

void StreamConnection::countOwn(std::int64_t bytes) {
  if (ownBytes_ && bytes != 0) ownBytes_->fetch_add(bytes, std::memory_order_relaxed);
}

std::size_t StreamConnection::queuedBytes() {
  std::lock_guard lock(mutex_);
  return closing_ || full_ ? 0 : queuedBytes_;
}

bool StreamConnection::endedAsFull() {
  std::lock_guard lock(mutex_);
  return full_;
}

void StreamConnection::endAsFull() {
  {
    std::lock_guard lock(mutex_);
    if (closing_ || full_) return;
    full_ = true;
  }
  postToIo([this] { loseForFullQueue(); });
}

void StreamConnection::Outgoing::buffers(std::size_t offset, std::vector<asio::const_buffer>& out,
                                         std::size_t max) const {
  if (!shared) {
    out.emplace_back(own.data() + offset, own.size() - offset);
    return;
  }
  // The shared bytes between the id places, this connection's id in them.
  const std::string& wire = shared->wire;
  auto add = [&](const char* source, std::size_t begin, std::size_t end) {  // source holds [begin, end)
    if (end <= offset || out.size() >= max) return;
    const std::size_t start = std::max(begin, offset);
    out.emplace_back(source + (start - begin), end - start);
  };
  std::size_t at = 0;
  for (std::size_t place : shared->idPlaces) {
    add(wire.data() + at, at, place);
    add(id.data(), place, place + id.size());
    at = place + id.size();
  }
  add(wire.data() + at, at, wire.size());
}

bool StreamConnection::queueOutgoing(Outgoing message, std::uint64_t tag) {
  bool post = false;
  const std::size_t size = message.size();
  const bool own = !message.shared;
  {
    std::lock_guard lock(mutex_);
    if (closing_) return false;
    if (queuedBytes_ >= kSendBudget) {
      // Skipping this message while later ones pass would lose it unseen.
      if (endWhenFull_ && !full_) {
        full_ = true;
        postToIo([this] { loseForFullQueue(); });
      }
      return false;
    }
    queuedBytes_ += size;
    queuedTotal_ += size;
    if (tag != 0) tags_.emplace_back(queuedTotal_, tag);
    queue_.push_back(std::move(message));
    if (own) countOwn(static_cast<std::int64_t>(size));
    if (!writeScheduled_) post = writeScheduled_ = true;
  }
  if (post) postToIo([this] { writeMore(); });
  return true;
}

bool StreamConnection::queueMessage(const frame::MessageId& id, std::string_view data, std::uint64_t tag) {
  std::string wire = takeBuffer(frame::wireLength(data.size()));
  frame::encodeMessage(id, data, wire);
  return queue(std::move(wire), tag);
}

void StreamConnection::close() {
  {
    std::lock_guard lock(mutex_);
    silent_ = true;
    abandoned_ = true;
    if (closing_ && !closeWhenDrained_) return;
    closing_ = true;
  }
  postToIo([this] { finish(); });
}

void StreamConnection::closeAfter(std::string lastBytes, std::chrono::milliseconds deadline) {
  bool post = false;
  {
    std::lock_guard lock(mutex_);
    silent_ = true;
    if (closing_) return;
    closing_ = closeWhenDrained_ = true;
    queuedBytes_ += lastBytes.size();
    queuedTotal_ += lastBytes.size();
    countOwn(static_cast<std::int64_t>(lastBytes.size()));
    queue_.push_back(Outgoing{std::move(lastBytes), nullptr, {}});
    if (!writeScheduled_) post = writeScheduled_ = true;
  }
  postToIo([this, deadline, post] {
    if (finished_) return;
    closeDeadline_.expires_after(deadline);
    closeDeadline_.async_wait([self = shared_from_this()](const asio::error_code& ec) {
      if (!ec) self->finish();
    });
    if (post) writeMore();
  });
}

void StreamConnection::setMessageLimit(std::size_t total) {
  total = std::min(total, std::size_t(frame::kMaxTotal));
  const std::size_t before = messageLimit_.exchange(total, std::memory_order_acq_rel);
  // Reading may be paused under the old budget with nothing left to resume it.
  if (total > before) postToIo([this] { resumeReading(); });
}

std::size_t StreamConnection::deliveryBudget() const {
  return std::min(kDeliveryBudget, messageLimit_.load(std::memory_order_acquire));
}

void StreamConnection::delivered(std::size_t bytes) {
  bytes += kMessageCost;
  const std::size_t before = undelivered_.fetch_sub(bytes);
  const std::size_t budget = deliveryBudget();
  if (before >= budget && before - bytes < budget) postToIo([this] { resumeReading(); });
}

void StreamConnection::delivered(std::string&& data) {
  const std::size_t size = data.size();
  recycle(std::move(data));
  delivered(size);
}

std::string StreamConnection::takeBuffer(std::size_t capacity) {
  std::string buffer;
  if (capacity < kRecycleMin || !hasSpare_) return buffer;
  std::lock_guard lock(mutex_);
  if (spare_.capacity() >= capacity) {
    buffer.swap(spare_);
    hasSpare_ = false;
  }
  return buffer;
}

void StreamConnection::recycle(std::string&& buffer) {
  if (buffer.capacity() < kRecycleMin) return;
  std::string dropped;
  std::lock_guard lock(mutex_);
  if (closing_ || buffer.capacity() <= spare_.capacity()) {
    dropped.swap(buffer);  // freed after the lock is released
    return;
  }
  dropped.swap(spare_);
  buffer.clear();
  spare_.swap(buffer);
  spareSince_ = Clock::now();
  hasSpare_ = true;
}

void StreamConnection::readMore() {
  auto done = [self = shared_from_this()](const asio::error_code& ec, std::size_t n) { self->onRead(ec, n); };
  if (layer_) layer_->readSome(asio::buffer(readBuffer_.get(), frame::kReadSize), std::move(done));
  else socket_.async_read_some(asio::buffer(readBuffer_.get(), frame::kReadSize), std::move(done));
}

void StreamConnection::onRead(const asio::error_code& ec, std::size_t n) {
  if (finished_) return;
  if (ec) {
    lose();
    return;
  }
  lastRead_ = Clock::now();
  if (hasSpare_ && decoder_.bufferedBytes() > 0 && !decoder_.hasOfferedBuffer()) {
    // A message is being gathered: let it grow into the spare buffer.
    std::lock_guard lock(mutex_);
    decoder_.offerBuffer(std::move(spare_));
    std::string().swap(spare_);
    hasSpare_ = false;
  }
  arrived_.clear();
  decoder_.setTotalLimit(static_cast<std::int32_t>(messageLimit_.load(std::memory_order_acquire)));
  const auto status = decoder_.feed(std::string_view(readBuffer_.get(), n), arrived_);
  if (!silent_) {
    for (auto& m : arrived_) {
      undelivered_ += m.data.size() + kMessageCost;
      callbacks_.message(std::move(m));
    }
  }
  arrived_.clear();
  if (status == frame::FrameDecoder::Status::Lost) {
    lose();
    return;
  }
  if (undelivered_ >= deliveryBudget()) {
    readPaused_ = true;
    return;
  }
  readMore();
}

void StreamConnection::resumeReading() {
  if (finished_ || !readPaused_ || undelivered_ >= deliveryBudget()) return;
  readPaused_ = false;
  lastRead_ = Clock::now();
  readMore();
}

void StreamConnection::writeMore() {
  if (finished_ || writing_ || !ready_) return;
  bool drainedToClose = false;
  {
    std::lock_guard lock(mutex_);
    writeBuffers_.clear();
    std::size_t offset = frontOffset_;
    for (const auto& message : queue_) {
      message.buffers(offset, writeBuffers_, kMaxWriteBuffers);
      offset = 0;
      if (writeBuffers_.size() >= kMaxWriteBuffers) break;
    }
    if (writeBuffers_.empty()) {
      writeScheduled_ = false;
      drainedToClose = closeWhenDrained_;
    }
  }
  if (drainedToClose) finish();
  if (writeBuffers_.empty()) return;
  writing_ = true;
  lastWrite_ = Clock::now();
  auto done = [self = shared_from_this()](const asio::error_code& ec, std::size_t n) { self->onWritten(ec, n); };
  if (layer_) layer_->writeSome(writeBuffers_, std::move(done));
  else socket_.async_write_some(writeBuffers_, std::move(done));
}

void StreamConnection::onWritten(const asio::error_code& ec, std::size_t n) {
  writing_ = false;
  if (finished_) return;
  if (ec) {
    lose();
    return;
  }
  lastWrite_ = Clock::now();
  writtenBytes_ += n;
  std::deque<Outgoing> sent;
  {
    std::lock_guard lock(mutex_);
    while (n > 0) {
      const std::size_t left = queue_.front().size() - frontOffset_;
      if (n < left) {
        frontOffset_ += n;
        break;
      }
      n -= left;
      queuedBytes_ -= queue_.front().size();
      if (!queue_.front().shared) countOwn(-static_cast<std::int64_t>(queue_.front().size()));
      sent.push_back(std::move(queue_.front()));
      queue_.pop_front();
      frontOffset_ = 0;
    }
  }
  for (auto& message : sent) recycle(std::move(message.own));
  sent.clear();  // large buffers are freed outside the lock
  writeMore();
}

void StreamConnection::armWatchdog() {
  // Checks four times per limit, so a limit is noticed within 1.25 times it.
  watchdog_.expires_after(std::max<Clock::duration>(silenceLimit_ / 4, std::chrono::milliseconds(1)));
  watchdog_.async_wait([self = shared_from_this()](const asio::error_code& ec) {
    if (!ec) self->onWatchdog();
  });
}

void StreamConnection::onWatchdog() {
  if (finished_) return;
  const auto now = Clock::now();
  if (!readPaused_ && decoder_.midMessage() && now - lastRead_ >= silenceLimit_) {
    decoder_.silenceReset();
    lastRead_ = now;
  }
  if (hasSpare_) {
    std::string dropped;
    std::lock_guard lock(mutex_);
    if (now - spareSince_ >= silenceLimit_) {
      dropped.swap(spare_);
      hasSpare_ = false;
    }
  }
  // A peer that takes no bytes for the whole limit is gone: its queue would
  // otherwise grow and the stream cannot be resumed in the middle of a chunk.
  if (writing_ && now - lastWrite_ >= silenceLimit_) {
    lose();
    return;
  }
  reportAcknowledged();
  armWatchdog();
}

std::uint64_t StreamConnection::acknowledgedBytes() {
  // What the kernel holds that the peer has not acknowledged, sent or not.
  // Bytes of a write whose completion has not run yet count as unwritten:
  // an error here only ever reports a message unacknowledged too often.
#ifdef _WIN32
  // Windows does not tell portably: nothing counts as acknowledged.
  return 0;
#else
  int held = 0;
  if (::ioctl(tcpSocket().native_handle(), SIOCOUTQ, &held) != 0 || held < 0) return 0;
  const auto unacknowledged = static_cast<std::uint64_t>(held);
  if (layer_) return std::min(layer_->acknowledged(unacknowledged), writtenBytes_);
  return unacknowledged < writtenBytes_ ? writtenBytes_ - unacknowledged : 0;
#endif
}

std::vector<std::uint64_t> StreamConnection::takeAcknowledgedTags() {
  std::vector<std::uint64_t> tags;
  {
    std::lock_guard lock(mutex_);
    if (tags_.empty()) return tags;
  }
  const std::uint64_t acknowledged = acknowledgedBytes();
  std::lock_guard lock(mutex_);
  while (!tags_.empty() && tags_.front().first <= acknowledged) {
    tags.push_back(tags_.front().second);
    tags_.pop_front();
  }
  return tags;
}

void StreamConnection::reportAcknowledged() {
  auto tags = takeAcknowledgedTags();
  if (!tags.empty() && callbacks_.acknowledged) callbacks_.acknowledged(std::move(tags));
}

void StreamConnection::loseForFullQueue() {
  if (finished_) return;
  // A reset tells the peer at once; a close would first wait for the kernel
  // to drain what it holds, which on a slow line takes minutes.
  asio::error_code ignored;
  tcpSocket().set_option(asio::socket_base::linger(true, 0), ignored);
  lose();
}

void StreamConnection::lose() { finish(/*lost=*/true); }

void StreamConnection::finish(bool lost) {
  if (finished_) return;
  finished_ = true;
  bool report = false;
  {
    std::lock_guard lock(mutex_);
    closing_ = true;
    report = !abandoned_;
  }
  // Before the socket closes: afterwards the kernel cannot be asked.
  std::vector<std::uint64_t> acknowledged, unacknowledged;
  if (report) acknowledged = takeAcknowledgedTags();
  asio::error_code ignored;
  tcpSocket().shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
  tcpSocket().close(ignored);
  watchdog_.cancel();
  closeDeadline_.cancel();
  Callbacks callbacks = std::move(callbacks_);
  callbacks_ = {};
  std::deque<Outgoing> dropped;
  {
    std::lock_guard lock(mutex_);
    if (report)
      for (const auto& t : tags_) unacknowledged.push_back(t.second);
    tags_.clear();
    for (const auto& message : queue_)
      if (!message.shared) countOwn(-static_cast<std::int64_t>(message.size()));
    dropped.swap(queue_);
    queuedBytes_ = 0;
    frontOffset_ = 0;
    std::string().swap(spare_);
    hasSpare_ = false;
  }
  if (lost && !silent_ && callbacks.lost) callbacks.lost();
  if (!acknowledged.empty() && callbacks.acknowledged) callbacks.acknowledged(std::move(acknowledged));
  if (!unacknowledged.empty() && callbacks.unacknowledged) callbacks.unacknowledged(std::move(unacknowledged));
}

}  // namespace proto::detail
