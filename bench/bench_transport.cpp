// Desk-to-hub transport over loopback. The large-message figure stands
// beside a plain Asio TCP transfer of the same bytes in the same run.
#include <benchmark/benchmark.h>

#include <asio.hpp>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "protocol/desk_listener.h"
#include "protocol/framing.h"
#include "protocol/hub_link.h"

using asio::ip::tcp;

namespace {

// The largest message a frame carries: 64 MiB of inner message.
const std::size_t kLargeData = static_cast<std::size_t>(proto::frame::kMaxTotal) - 27;

const std::string& largeData() {
  static const std::string data = [] {
    std::string s(kLargeData, '\0');
    for (std::size_t i = 0; i < s.size(); ++i) s[i] = static_cast<char>(i * 131 + 7);
    return s;
  }();
  return data;
}

// Counts the messages the hub's handler is given.
class Arrivals {
 public:
  void add() {
    std::lock_guard lock(mutex_);
    ++count_;
    changed_.notify_all();
  }
  void waitFor(std::size_t count) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return count_ >= count; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::size_t count_ = 0;
};

// The desk is trusted before it sends, as after its login: an untrusted
// connection may only send login-sized messages.
struct LinkedPair {
  Arrivals arrivals, trusted;
  proto::DeskListener hub;
  proto::HubLink desk;
  LinkedPair() {
    hub.listen(0, [this](const proto::LinkEvent& e) {
      if (e.kind == proto::DeskListener::kMessage) arrivals.add();
      if (e.kind == proto::DeskListener::kConnected && hub.trust(e.connection)) trusted.add();
    }, "127.0.0.1");
    desk.connect(hub.port(), "127.0.0.1", [](const proto::LinkEvent&) {});
    trusted.waitFor(1);
  }
};

void BM_Transport64MiB(benchmark::State& state) {
  const std::string& data = largeData();
  LinkedPair p;
  std::size_t sent = 0;
  for (auto _ : state) {
    p.desk.send(data);
    p.arrivals.waitFor(++sent);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.size()));
}
BENCHMARK(BM_Transport64MiB)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

// The first large message of a connection: no used buffer to reuse yet, so
// both sides take fresh memory.
void BM_Transport64MiBFirstMessage(benchmark::State& state) {
  const std::string& data = largeData();
  for (auto _ : state) {
    state.PauseTiming();
    auto p = std::make_unique<LinkedPair>();
    state.ResumeTiming();
    p->desk.send(data);
    p->arrivals.waitFor(1);
    state.PauseTiming();
    p.reset();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.size()));
}
BENCHMARK(BM_Transport64MiBFirstMessage)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

void BM_PlainAsio64MiB(benchmark::State& state) {
  const std::string& data = largeData();
  asio::io_context io;
  tcp::acceptor acceptor(io, {asio::ip::make_address("127.0.0.1"), 0});
  tcp::socket client(io), server(io);
  client.connect(acceptor.local_endpoint());
  acceptor.accept(server);
  std::string received(data.size(), '\0');
  for (auto _ : state) {
    std::thread writer([&] { asio::write(client, asio::buffer(data)); });
    asio::read(server, asio::buffer(received));
    writer.join();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.size()));
}
BENCHMARK(BM_PlainAsio64MiB)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

void BM_Transport100ByteMessages(benchmark::State& state) {
  constexpr std::size_t kBatch = 10000;
  const std::string message(100, 'm');
  LinkedPair p;
  std::size_t sent = 0;
  for (auto _ : state) {
    for (std::size_t i = 0; i < kBatch; ++i) p.desk.send(message);
    sent += kBatch;
    p.arrivals.waitFor(sent);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kBatch));
}
BENCHMARK(BM_Transport100ByteMessages)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
