#include "tests/support/desk_fleet.h"

#include <algorithm>
#include <array>
#include <deque>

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
  std::unique_ptr<proto::detail::StreamLayer> layer;
  std::deque<std::shared_ptr<std::string>> out;  // through the layer
  std::size_t outOffset = 0;
  bool writing = false;
  proto::frame::DeskIdCounter ids;
  proto::frame::FrameDecoder decoder;
  std::array<char, 16384> buf{};
  std::string user;
  bool watched = false;
};

DeskFleet::DeskFleet(int port, std::string_view keyText, int desks, const std::string& userPrefix,
                     proto::detail::StreamLayerMaker layers)
    : cipher_(keyText), layers_(std::move(layers)), hub_(asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port)) {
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
  asio::post(io_, [this, &d, wire, sealed = std::move(sealed)] {
    proto::frame::encodeMessage(d.ids.next(), sealed, *wire);
    if (d.layer) {
      d.out.push_back(wire);
      writeNext(d);
      return;
    }
    asio::async_write(d.socket, asio::buffer(*wire), [wire](const asio::error_code&, std::size_t) {});
  });
}

void DeskFleet::writeNext(Desk& d) {
  if (d.writing || d.out.empty()) return;
  d.writing = true;
  const std::string& front = *d.out.front();
  d.layer->writeSome({asio::buffer(front.data() + d.outOffset, front.size() - d.outOffset)},
                     [this, &d](const asio::error_code& ec, std::size_t n) {
                       d.writing = false;
                       if (ec) return;
                       d.outOffset += n;
                       if (d.outOffset == d.out.front()->size()) {
                         d.out.pop_front();
                         d.outOffset = 0;
                       }
                       writeNext(d);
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
      if (layers_) {
        d.layer = layers_(std::move(d.socket));
        if (!d.layer) return false;
        asio::post(io_, [this, &d, i] {
          d.layer->start([this, &d, i](const asio::error_code& e, std::size_t) {
            if (e) return;
            read(d);
            send(i, proto::msg::buildLogin(d.user, "pw"));
          });
        });
        continue;
      }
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
  auto done = [this, &d](const asio::error_code& ec, std::size_t n) {
    if (ec) return;
    std::vector<proto::frame::Message> out;
    d.decoder.feed(std::string_view(d.buf.data(), n), out);
    for (const auto& m : out) onMessage(d, proto::textFromBytes(m.data));
    read(d);
  };
  if (d.layer) d.layer->readSome(asio::buffer(d.buf), std::move(done));
  else d.socket.async_read_some(asio::buffer(d.buf), std::move(done));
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
