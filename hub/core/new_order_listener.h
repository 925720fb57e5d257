#pragma once
// The plain TCP listener for the web shop's new-order notice (port 3123):
// one connection per notice; the bytes of the first read (and whatever else
// is already waiting) are the notice; "ok" when the handler's answer says
// so (from any thread, once), then the connection is closed. A peer the check refuses is closed at accept,
// before anything is read.
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include <asio/io_context.hpp>
#include <asio/ip/address.hpp>

namespace hub {

class NewOrderListener {
 public:
  // Told once, from any thread, whether the notice is answered "ok".
  using Answer = std::function<void(bool ok)>;
  using Handler = std::function<void(std::string_view bytes, Answer answer)>;
  // Gives true when the peer may send a notice; none takes every peer.
  using PeerCheck = std::function<bool(const asio::ip::address& peer)>;
  static constexpr std::size_t kMaxNotice = 64 * 1024;

  NewOrderListener(asio::io_context& io, Handler handler, PeerCheck peerCheck = {});
  ~NewOrderListener();
  NewOrderListener(const NewOrderListener&) = delete;
  NewOrderListener& operator=(const NewOrderListener&) = delete;

  // Port 0 picks a free port (see port()).
  bool listen(int port, const std::string& address = "0.0.0.0");
  int port() const;
  void stop();

  // A connection that sends nothing is closed after this long.
  static constexpr std::chrono::milliseconds kIdleLimit{30000};
  // After a failed accept (out of descriptors), before the next one.
  static constexpr std::chrono::milliseconds kAcceptRetry{100};

 private:
  struct Impl;
  std::shared_ptr<Impl> impl_;
};

}  // namespace hub
