#pragma once
// Many desks on one thread, for load figures: plain sockets (or TLS through
// the layers given) speaking the desk's side of the framing and cipher,
// logging in as user0..userN-1 and recording when each desk receives a
// watched message. Thread-safe calls.
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>

#include "protocol/payload_cipher.h"
#include "protocol/stream_layer.h"

namespace testsupport {

class DeskFleet {
 public:
  using Clock = std::chrono::steady_clock;

  DeskFleet(int port, std::string_view keyText, int desks, const std::string& userPrefix,
            proto::detail::StreamLayerMaker layers = {});
  ~DeskFleet();

  std::size_t size() const { return desks_.size(); }
  const std::string& user(std::size_t desk) const;
  // A plain WireMessage from one desk (encrypted and framed here).
  void send(std::size_t desk, const std::string& text);
  // Every desk connects and sends its login; true when all got an answer
  // within `timeout`.
  bool loginAll(std::chrono::milliseconds timeout);

  // Start watching for messages beginning with `prefix`: each desk's first
  // one is stamped. waitWatched gives the latest stamp once all have one.
  void watch(const std::string& prefix);
  bool waitWatched(std::chrono::milliseconds timeout, Clock::time_point* last);

  long long received() const { return received_.load(); }

 private:
  struct Desk;
  void read(Desk& d);
  void onMessage(Desk& d, std::string_view text);
  void writeNext(Desk& d);  // through the layer, one write at a time

  proto::PayloadCipher cipher_;
  proto::detail::StreamLayerMaker layers_;
  asio::ip::tcp::endpoint hub_;
  asio::io_context io_;
  std::vector<std::unique_ptr<Desk>> desks_;
  std::atomic<long long> received_{0};
  std::mutex watchMutex_;
  std::string watchPrefix_;
  std::size_t watched_ = 0;
  Clock::time_point lastWatched_{};
  std::thread thread_;
};

}  // namespace testsupport
