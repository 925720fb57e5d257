#include "tests/support/desk_fleet.h"

#include <algorithm>
#include <array>

#include <asio/executor_work_guard.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/post.hpp>
#include <asio/write.hpp>

#include "protocol/framing.h"
#include "protocol/gbk_text.h"
#include "protocol/messages.h"

namespace testsupport {

using asio::ip::tcp;

struct DeskFleet::Desk {
  explicit Desk(asio::io_context& io) : socket(io) {}
  tcp::socket socket;
  proto::frame::DeskIdCounter ids;
  proto::frame::FrameDecoder decoder;
  std::array<char, 16384> buf{};
  std::string user;
  bool watched = false;
};

DeskFleet::DeskFleet(int port, std::string_view keyText, int desks, const std::string& userPrefix)
    : cipher_(keyText), hub_(asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port)) {
  for (int i = 0; i < desks; ++i) {
    desks_.push_back(std::make_unique<Desk>(io_));
    desks_.back()->user = userPrefix + std::to_string(i);
  }
  thread_ = std::thread([this] {
    auto guard = asio::make_work_guard(io_);
    io_.run();
  });
}

DeskFleet::~DeskFleet() {
  io_.stop();
  thread_.join();
}

const std::string& DeskFleet::user(std::size_t desk) const { return desks_[desk]->user; }

void DeskFleet::send(std::size_t desk, const std::string& text) {
  Desk& d = *desks_[desk];
  auto wire = std::make_shared<std::string>();
  std::string sealed = cipher_.encrypt(text);
  asio::post(io_, [&d, wire, sealed = std::move(sealed)] {
    proto::frame::encodeMessage(d.ids.next(), sealed, *wire);
    asio::async_write(d.socket, asio::buffer(*wire), [wire](const asio::error_code&, std::size_t) {});
  });
}

bool DeskFleet::loginAll(std::chrono::milliseconds timeout) {
  // A batch at a time: the hub keeps only so many connections from one
  // address that have not logged in, and drops the oldest beyond them.
  constexpr std::size_t kBatch = 32;
  const auto until = Clock::now() + timeout;
  for (std::size_t first = 0; first < desks_.size(); first += kBatch) {
    const long long before = received_.load();
    const std::size_t end = std::min(desks_.size(), first + kBatch);
    for (std::size_t i = first; i < end; ++i) {
      Desk& d = *desks_[i];
      asio::error_code ec;
      d.socket.connect(hub_, ec);
      if (ec) return false;
      d.socket.set_option(tcp::no_delay(true), ec);
      asio::post(io_, [this, &d] { read(d); });
      send(i, proto::msg::buildLogin(d.user, "pw"));
    }
    while (received_.load() - before < static_cast<long long>(end - first)) {
      if (Clock::now() > until) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  return true;
}

void DeskFleet::read(Desk& d) {
  d.socket.async_read_some(asio::buffer(d.buf), [this, &d](const asio::error_code& ec, std::size_t n) {
    if (ec) return;
    std::vector<proto::frame::Message> out;
    d.decoder.feed(std::string_view(d.buf.data(), n), out);
    for (const auto& m : out) onMessage(d, proto::textFromBytes(m.data));
    read(d);
  });
}

void DeskFleet::onMessage(Desk& d, std::string_view text) {
  ++received_;
  std::lock_guard lock(watchMutex_);
  if (watchPrefix_.empty() || d.watched || !proto::hasToken(text, watchPrefix_)) return;
  d.watched = true;
  ++watched_;
  lastWatched_ = std::max(lastWatched_, Clock::now());
}

void DeskFleet::watch(const std::string& prefix) {
  std::lock_guard lock(watchMutex_);
  watchPrefix_ = prefix;
  watched_ = 0;
  lastWatched_ = {};
  for (auto& d : desks_) d->watched = false;
}

bool DeskFleet::waitWatched(std::chrono::milliseconds timeout, Clock::time_point* last) {
  const auto until = Clock::now() + timeout;
  for (;;) {
    {
      std::lock_guard lock(watchMutex_);
      if (watched_ == desks_.size()) {
        *last = lastWatched_;
        return true;
      }
    }
    if (Clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
}

}  // namespace testsupport
