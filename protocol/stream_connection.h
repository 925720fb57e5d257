#pragma once
// One framed TCP connection on an Asio event loop, shared by HubLink and
// DeskListener: reads and reassembles, writes queued wire messages in order,
// and watches for silence and for a peer that stops taking bytes.
//
// Socket work runs on the io_context's single thread. queue(), close(),
// closeAfter() and delivered() may be called from any thread.
//
// A message may carry a tag. Each tagged message is reported once: as
// acknowledged when the peer's TCP has acknowledged its last byte (checked
// every quarter of the silence limit and when the connection ends), or as
// unacknowledged when the connection ends before that (lost, ended for a
// full queue, or after closeAfter()). close() reports nothing.
#include <asio.hpp>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/framing.h"
#include "protocol/stream_layer.h"

namespace proto::detail {

class StreamConnection : public std::enable_shared_from_this<StreamConnection> {
 public:
  struct Callbacks {
    // On the io thread, in arrival order. The owner calls delivered() with
    // the data size once the program has handled the message.
    std::function<void(frame::Message&&)> message;
    // On the io thread, at most once: the peer closed, a read or write
    // failed, a bad header followed a chunk, or the peer took no bytes for
    // the silence limit. Not called after close() or closeAfter().
    std::function<void()> lost;
    // On the io thread: tags of messages the peer's TCP acknowledged, in
    // queue order.
    std::function<void(std::vector<std::uint64_t>&&)> acknowledged;
    // On the io thread, at most once, when the connection ends (after
    // `lost`): tags of messages still unsent or unacknowledged, in order.
    std::function<void(std::vector<std::uint64_t>&&)> unacknowledged;
  };

  // Unsent bytes beyond which queue() refuses a message (and, with
  // setEndWhenFull, ends the connection).
  static constexpr std::size_t kSendBudget = std::size_t(frame::kMaxTotal);
  // Undelivered bytes beyond which reading pauses until the program catches up.
  static constexpr std::size_t kDeliveryBudget = std::size_t(frame::kMaxTotal);
  // What each undelivered message counts beside its data: the event around
  // it costs memory too, and empty messages would otherwise pile up uncounted.
  static constexpr std::size_t kMessageCost = 256;

  StreamConnection(std::shared_ptr<asio::io_context> io, asio::ip::tcp::socket socket,
                   std::chrono::milliseconds silenceLimit, Callbacks callbacks);
  // The same through `layer` (TLS), which owns the socket: start() begins
  // with its handshake and nothing is read or written before that is done.
  StreamConnection(std::shared_ptr<asio::io_context> io, std::unique_ptr<StreamLayer> layer,
                   std::chrono::milliseconds silenceLimit, Callbacks callbacks);
  ~StreamConnection();

  void start();  // before the io thread runs, or on it

  // A whole wire-encoded message; `tag` 0 is none. False when closed or the
  // budget is spent.
  bool queue(std::string wire, std::uint64_t tag = 0);
  // Frames `data` under `id` (the caller checks fitsInFrame) into a reused
  // buffer when one is large enough, then queues it.
  bool queueMessage(const frame::MessageId& id, std::string_view data, std::uint64_t tag = 0);
  // A message framed once for many connections, sent under `id`: the
  // queue holds the shared bytes, not a copy.
  bool queueShared(std::shared_ptr<const frame::SharedWire> wire, const frame::MessageId& id, std::uint64_t tag = 0);
  // Bytes queued and not yet sent (a shared message counted whole); 0 once
  // the connection is ending (closed, or ended for a full queue).
  std::size_t queuedBytes();
  // Told the size of each message of this connection's own as it is
  // queued (positive) and as it leaves the queue (negative), so that an
  // owner can count what all its queues hold; before start().
  void setOwnBytesCounter(std::shared_ptr<std::atomic<std::int64_t>> counter) { ownBytes_ = std::move(counter); }
  // Ends the connection as a full queue does (a lost callback, the peer is reset).
  void endAsFull();
  // Ended for a full queue (or by endAsFull), its queue not necessarily freed yet.
  bool endedAsFull();
  // A message refused for the budget ends the connection (a lost callback,
  // and the peer is reset) instead of being skipped while later ones pass.
  // Before start().
  void setEndWhenFull(bool on) { endWhenFull_ = on; }
  // Ends the connection now; no lost callback.
  void close();
  // Writes what is queued and then `lastBytes`, then shuts down and closes;
  // gives up after `deadline`. Nothing is queued or delivered after it, and
  // no lost callback comes.
  void closeAfter(std::string lastBytes, std::chrono::milliseconds deadline);
  // The largest total the peer may announce (a larger one loses the
  // connection) and the delivery budget while it is below kDeliveryBudget:
  // one figure bounds what the peer can make us hold. kMaxTotal until set.
  // Any thread; a raised limit applies to the next header read.
  void setMessageLimit(std::size_t total);
  void delivered(std::size_t bytes);
  // The program is done with a delivered message; its buffer may be reused.
  void delivered(std::string&& data);

  // Large buffers are reused for the next large message either way instead
  // of fresh memory (which costs a page fault per 4 KiB); one is kept, and
  // only until a silence limit passes without use.
  static constexpr std::size_t kRecycleMin = 1 << 20;

 private:
  // A cleared used buffer of at least `capacity`, or an empty string.
  std::string takeBuffer(std::size_t capacity);
  void recycle(std::string&& buffer);
  void readMore();
  void onRead(const asio::error_code& ec, std::size_t n);
  void writeMore();
  void onWritten(const asio::error_code& ec, std::size_t n);
  void armWatchdog();
  void onWatchdog();
  void resumeReading();
  std::size_t deliveryBudget() const;
  // Bytes of the stream the peer's TCP has acknowledged; 0 when unknown.
  std::uint64_t acknowledgedBytes();
  std::vector<std::uint64_t> takeAcknowledgedTags();
  void reportAcknowledged();
  void loseForFullQueue();
  void lose();
  // Closes the socket, then tells `lost` if asked and reports the tags
  // (nothing at all after close()).
  void finish(bool lost = false);
  void postToIo(std::function<void()> fn);
  void begin();  // reading, writing and the watchdog, once the layer is ready
  asio::ip::tcp::socket& tcpSocket() { return layer_ ? layer_->socket() : socket_; }

  using Clock = std::chrono::steady_clock;
  // Declared first so it outlives the socket and timers.
  std::shared_ptr<asio::io_context> io_;
  asio::ip::tcp::socket socket_;  // unused under a layer
  std::unique_ptr<StreamLayer> layer_;
  asio::steady_timer watchdog_;
  asio::steady_timer closeDeadline_;
  Callbacks callbacks_;
  const Clock::duration silenceLimit_;

  // io thread only
  frame::FrameDecoder decoder_;
  std::unique_ptr<char[]> readBuffer_;
  std::vector<frame::Message> arrived_;
  std::vector<asio::const_buffer> writeBuffers_;
  Clock::time_point lastRead_{};
  Clock::time_point lastWrite_{};
  bool writing_ = false;
  bool ready_ = false;  // started, and the layer's handshake done
  bool readPaused_ = false;
  bool finished_ = false;
  std::uint64_t writtenBytes_ = 0;  // handed to the kernel since start

  bool endWhenFull_ = false;  // set before start, read by queue()
  std::atomic<std::size_t> undelivered_{0};
  std::atomic<std::size_t> messageLimit_{std::size_t(frame::kMaxTotal)};
  std::atomic<bool> hasSpare_{false};
  std::atomic<bool> silent_{false};

  // A message waiting to be sent: its own bytes, or bytes shared with
  // other connections and the id it goes under here.
  struct Outgoing {
    std::string own;
    std::shared_ptr<const frame::SharedWire> shared;
    frame::MessageId id{};
    std::size_t size() const { return shared ? shared->wire.size() : own.size(); }
    // Its bytes from `offset` on as buffers, as many as `out` has room for.
    void buffers(std::size_t offset, std::vector<asio::const_buffer>& out, std::size_t max) const;
  };
  bool queueOutgoing(Outgoing message, std::uint64_t tag);
  void countOwn(std::int64_t bytes);

  std::shared_ptr<std::atomic<std::int64_t>> ownBytes_;

  // shared with callers of queue()
  std::mutex mutex_;
  std::deque<Outgoing> queue_;
  std::size_t frontOffset_ = 0;
  std::size_t queuedBytes_ = 0;
  bool writeScheduled_ = false;
  bool closing_ = false;
  bool closeWhenDrained_ = false;
  bool abandoned_ = false;  // close(): nothing is reported
  bool full_ = false;
  std::uint64_t queuedTotal_ = 0;  // bytes queued since start
  // Tagged messages not yet reported: where each ends in the stream, its tag.
  std::deque<std::pair<std::uint64_t, std::uint64_t>> tags_;
  std::string spare_;
  Clock::time_point spareSince_{};
};

}  // namespace proto::detail
