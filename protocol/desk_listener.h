#pragma once
// The hub's listener for desks. One event-loop thread serves every
// connection; one delivery thread calls the handler, one event at a time,
// first in, first out, so events and sends of a connection keep their order.
//
// - The handler may call send(), disconnect() and stop() from inside itself.
// - stop() from outside the handler waits for a running handler to return
//   (the handler must never wait for the thread that stops the listener).
// - Connection numbers are never reused while the process runs, so a late
//   reply cannot reach a desk that connected after the addressed one left.
// - A desk that takes no bytes for the silence limit (20 s) while a message
//   waits is dropped with a gone event; at most 64 MiB wait unsent per
//   connection: a send beyond that is refused and ends the connection with
//   a gone event (the peer is reset), since skipping a message while later
//   ones pass would lose it unseen. Reading a connection pauses while more
//   than 64 MiB of its messages wait for the handler.
// - A connection starts untrusted: a header announcing more than
//   kUntrustedLimit ends it with a gone event, and reading pauses while that
//   much waits for the handler. trust() lifts both to the figures above.
// - A message sent with a tag is reported once, after its connection's
//   events so far: kAcknowledged when the peer's TCP has acknowledged it
//   (checked every quarter of the silence limit), or kUnacknowledged when
//   the connection ended (gone, full, or disconnect()) with it unsent or
//   unacknowledged. The event's tags list them in the order they were sent.
// - Until trust() a connection is a stranger. A stranger is closed, with a
//   gone event, once it has been connected for the login deadline while its
//   address holds more than kCrowdedPerAddress strangers or the listener
//   more than kCrowdedInAll, else after kIdleStrangerDeadline; and to make
//   room: beyond kStrangersPerAddress from one address the oldest of
//   that address goes, beyond kStrangersInAll (or the connection limit,
//   counting every connection) the oldest of all. A connection beyond the
//   connection limit with no stranger left to close is closed at accept.
// - A stranger is shielded from the moment one of its messages is taken
//   for the handler until trust() or settleStranger(): the caps, the
//   connection limit and the login deadline pass it by (only
//   kIdleStrangerDeadline or its leaving end it), and the caps and the
//   crowding count only the others, so a newcomer finding none but shielded
//   ones to close is let in if the connection limit allows. Settled, it
//   counts again as the newest stranger, its login deadline starting anew:
//   a login waiting for its check is never closed to make room for guesses
//   from its address.
// - Every connection has TCP keepalive, so a peer gone without a word ends.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "protocol/link_event.h"
#include "protocol/stream_layer.h"

namespace proto {

class DeskListener {
 public:
  enum Kind { kConnected = 0, kGone = 1, kMessage = 2, kAcknowledged = 3, kUnacknowledged = 4 };
  using Handler = std::function<void(const LinkEvent&)>;

  // A login is a few hundred bytes (a 60-character name, a password and a
  // 32-digit digest, enciphered); 16 KiB is far above that, yet 10,000
  // connections that never log in hold about 600 MiB at most (a message
  // gathered and as much waiting, each, beside the read buffers).
  static constexpr std::size_t kUntrustedLimit = 16 * 1024;

  // A desk connects at start and its agent logs in when the password is
  // typed, perhaps minutes later: a stranger waits kIdleStrangerDeadline,
  // unless strangers crowd (more than kCrowdedPerAddress of its address or
  // kCrowdedInAll in all), when kLoginDeadline is all it gets. An office
  // behind one address has far fewer desks than the caps.
  static constexpr std::chrono::milliseconds kLoginDeadline{15000};
  static constexpr std::chrono::milliseconds kIdleStrangerDeadline{30 * 60 * 1000};
  static constexpr std::size_t kCrowdedPerAddress = 8;
  static constexpr std::size_t kCrowdedInAll = 500;
  static constexpr std::size_t kStrangersPerAddress = 64;
  static constexpr std::size_t kStrangersInAll = 2000;

  // Told, on the listener's own thread, that strangers were closed to make
  // room for one from `address`; must not block.
  using CrowdedHandler = std::function<void(const std::string& address)>;

  DeskListener();
  ~DeskListener();  // stops
  DeskListener(const DeskListener&) = delete;
  DeskListener& operator=(const DeskListener&) = delete;

  // All local addresses unless `address` names one (tests use 127.0.0.1).
  // Port 0 picks a free port (see port()). The system's largest backlog.
  // kNoPort: only the secure port (setSecurePort), which must then be set.
  static constexpr int kNoPort = -1;
  bool listen(int port, Handler handler, const std::string& address = "0.0.0.0");
  int port() const;
  // A second port for the next listen, whose connections pass through a
  // layer (TLS) made by `layers` for each; the same handler, the same
  // connection numbers, rules and events as the first. Port 0: a free one.
  void setSecurePort(int port, detail::StreamLayerMaker layers);
  int securePort() const;

  // "event kind": -1 when no event is given or the listener is stopped.
  static int eventKind(const LinkEvent* event, bool listening = true);
  // "receive": the ReplyAddress text of a message event.
  static bool receive(const LinkEvent& event, std::string& replyAddress, std::string& data);

  // Address: a ReplyAddress text ("1234#0011", the id travels as it stands).
  bool send(std::string_view replyAddress, std::string_view text);
  // Address: a connection number (the connection's own counter). A `tag`
  // other than 0 is reported as above.
  bool send(long long connection, std::string_view text, std::uint64_t tag = 0);
  // The same text to each connection, framed once: every queue holds the
  // same bytes, not a copy of them. Gives how many took it.
  std::size_t sendToEach(const std::vector<long long>& connections, std::string_view text, std::uint64_t tag = 0);
  // What all queues hold together (a message shared by several counted
  // once); past kSendCeiling the connection furthest behind is ended, as
  // one with a full queue is, until they are within it again.
  static constexpr std::size_t kSendCeiling = std::size_t(256) << 20;
  std::size_t queuedBytesInAll() const;
  // Queued messages, then the 20-byte notice, then close (given up after
  // 1 s); no gone event.
  void disconnect(long long connection);
  // A logged-in desk: its messages may be as large as the frame allows.
  // Before the answer that lets the desk send them; false when the
  // connection is gone.
  bool trust(long long connection);
  // The hub has answered or dropped what this stranger said (a refused
  // login, a message that is no login): it may be closed to make room
  // again, until its next message. Nothing for a connection that is gone
  // or trusted.
  void settleStranger(long long connection);
  void stop();
  bool isListening() const;

  // Each of these applies to the next listen.
  // At most this many connections at once (descriptors kept for the rest
  // of the program); none by default.
  void setConnectionLimit(std::size_t connections);
  void setCrowdedHandler(CrowdedHandler handler);
  // For tests: silence limit of the readers and writers (20 s), login
  // deadline (of crowding strangers), the deadline of the others.
  void setSilenceLimitMs(int ms);
  void setLoginDeadlineMs(int ms);
  void setIdleStrangerDeadlineMs(int ms);
  // For tests: the ceiling of all queues together (kSendCeiling).
  void setSendCeiling(std::size_t bytes);

 private:
  struct Impl;
  std::shared_ptr<Impl> impl_;
};

}  // namespace proto
