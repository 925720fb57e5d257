#pragma once
// A desk as the hub sees it, for tests: a real HubLink over loopback that
// encrypts what it sends with the shared key text and collects what the
// hub answers (plain texts) in arrival order.
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "protocol/hub_link.h"
#include "protocol/payload_cipher.h"

namespace testsupport {

using namespace std::chrono_literals;

class DeskPeer {
 public:
  explicit DeskPeer(std::string_view keyText);
  ~DeskPeer();

  // From the local address `from` ("": the system's choice).
  bool connect(int port, const std::string& host = "127.0.0.1", const std::string& from = "");
  void close() { link_.close(); }
  // Before connect: through TLS layers (protocol/tls_stream.h).
  void useLayers(proto::detail::StreamLayerMaker layers) { link_.setLayerMaker(std::move(layers)); }
  proto::HubLink::Failure lastFailure() const { return link_.lastFailure(); }
  // A plain WireMessage text, encrypted before it goes out.
  bool send(std::string_view text);
  // Bytes as they stand (damaged or foreign messages).
  bool sendRaw(std::string_view bytes) { return link_.send(bytes); }

  // The next message from the hub, nothing after `timeout`.
  std::optional<std::string> next(std::chrono::milliseconds timeout = 5s);
  // The same with the moment it arrived (latency measurements) and its
  // message id (how the hub addressed it).
  struct Arrival {
    std::string text;
    std::chrono::steady_clock::time_point at;
    std::string id;
  };
  std::optional<Arrival> nextArrival(std::chrono::milliseconds timeout = 5s);
  // The next message that begins with `prefix`, skipping others.
  std::optional<std::string> nextWith(std::string_view prefix, std::chrono::milliseconds timeout = 5s);
  // True when the answer to a heartbeat sent now is the next message: the
  // hub answers a desk in order, so nothing it sent before is on its way.
  // Only for a logged-in desk (the hub answers nobody else).
  bool quietUntilHeartbeat(std::chrono::milliseconds timeout = 5s);
  // True when nothing arrives within `quiet`: for a connection that the hub
  // answers nothing at all, where no later answer can be waited for.
  bool silent(std::chrono::milliseconds quiet = 300ms);
  // True once the hub has ended the connection (within `timeout`).
  bool waitDisconnected(std::chrono::milliseconds timeout = 5s);

  // Sends the login and gives the hub's answer.
  std::optional<std::string> login(std::string_view user, std::string_view password);

 private:
  // Shared with the link's handler, which may still run when the peer is
  // gone (a closed link does not wait for it).
  struct Inbox {
    std::mutex mutex;
    std::condition_variable arrived;
    std::deque<Arrival> arrivals;
    bool disconnected = false;
  };
  proto::PayloadCipher cipher_;
  std::shared_ptr<Inbox> inbox_ = std::make_shared<Inbox>();
  proto::HubLink link_;
};

}  // namespace testsupport
