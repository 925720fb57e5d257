#include "protocol/desk_listener.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <asio.hpp>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

#include "protocol/close_on_exec.h"
#include "protocol/serial_executor.h"
#include "protocol/stranger_roll.h"
#include "protocol/stream_connection.h"
#include "protocol/tcp_keepalive.h"

namespace proto {
namespace {

using detail::SerialExecutor;
using detail::StrangerRoll;
using detail::StreamConnection;
using asio::ip::tcp;

constexpr auto kDisconnectDeadline = std::chrono::seconds(1);
constexpr auto kAcceptRetry = std::chrono::milliseconds(100);

// Dotted IPv4 also for a desk reaching an IPv6 listener by a mapped address.
std::string peerAddress(const tcp::socket& socket) {
  asio::error_code ec;
  auto address = socket.remote_endpoint(ec).address();
  if (ec) return {};
  if (address.is_v6() && address.to_v6().is_v4_mapped())
    address = asio::ip::make_address_v4(asio::ip::v4_mapped, address.to_v6());
  return address.to_string();
}

long long nextConnectionNumber() {
  // Never reused while the process runs; the start keeps them apart from
  // small numbers a reader might take for something else.
  static std::atomic<long long> next{300};
  return next++;
}

struct Connection {
  std::shared_ptr<StreamConnection> stream;
  // Until trust(): its messages shield it in the roll of strangers.
  std::atomic<bool> stranger{true};
  std::mutex sendMutex;  // ids are taken in queue order
  frame::HubIdCounter ids;
};

}  // namespace

struct DeskListener::Impl {
  // Everything one listen() starts and stop() ends.
  struct Server;
  // One listening port; connections of the secure one pass through `layers`.
  struct Port {
    explicit Port(asio::io_context& io) : acceptor(io), retry(io) {}
    tcp::acceptor acceptor;
    asio::steady_timer retry;
    detail::StreamLayerMaker layers;
    int number = 0;
    bool open(const tcp::endpoint& endpoint, asio::error_code& ec);
  };
  struct Server {
    std::shared_ptr<asio::io_context> io = std::make_shared<asio::io_context>(1);
    std::unique_ptr<Port> plain, secure;
    asio::steady_timer loginDeadlineTimer{*io};
    std::shared_ptr<SerialExecutor> delivery = SerialExecutor::start();
    std::shared_ptr<const Handler> handler;
    std::chrono::milliseconds silenceLimit{20000};
    std::chrono::milliseconds loginDeadline{kLoginDeadline};
    std::chrono::milliseconds idleDeadline{kIdleStrangerDeadline};
    std::size_t connectionLimit = SIZE_MAX;
    CrowdedHandler crowded;
    std::mutex connMutex;
    bool stopping = false;
    std::unordered_map<long long, std::shared_ptr<Connection>> connections;
    StrangerRoll strangers{{kStrangersPerAddress, kStrangersInAll}};
    // Disconnected, still writing their notice; stop() cuts them short.
    std::vector<std::weak_ptr<StreamConnection>> closing;
    std::thread ioThread;
    // Bytes all queues hold: each connection's own messages as they come
    // and go, and each shared message once while any queue holds it.
    std::shared_ptr<std::atomic<std::int64_t>> queued = std::make_shared<std::atomic<std::int64_t>>(0);
    std::size_t sendCeiling = kSendCeiling;
    // Past the ceiling: the connection with the most bytes waiting ends.
    void keepWithinCeiling();

    void accept(Port& port);
    void onAccepted(Port& port, const asio::error_code& ec, tcp::socket socket);
    // Under connMutex: whom to close to let `number` in; false when it may
    // not stay (no stranger left to make room).
    bool makeRoom(long long number, const std::string& address, std::vector<long long>& toClose);
    std::size_t heldLocked();
    void closeStranger(long long number);
    void closeLateStrangers();
    // On the event loop: the timer set for the next stranger due, if sooner.
    void watchDeadlines();
    void shield(long long number);
    void settle(long long number);
    StrangerRoll::Deadlines deadlines() const {
      return {loginDeadline, idleDeadline, kCrowdedPerAddress, kCrowdedInAll};
    }
    bool trust(long long number);
    void post(LinkEvent event, std::shared_ptr<StreamConnection> stream);
    std::shared_ptr<Connection> find(long long number);
    std::shared_ptr<Connection> take(long long number);
    void disconnect(long long number);
    void shutdown();
  };

  mutable std::mutex mutex;
  std::unique_ptr<Server> server;
  std::atomic<int> silenceLimitMs{20000};
  std::atomic<int> loginDeadlineMs{int(kLoginDeadline.count())};
  std::atomic<int> idleDeadlineMs{int(kIdleStrangerDeadline.count())};
  std::size_t connectionLimit = SIZE_MAX;  // under mutex
  CrowdedHandler crowded;                  // under mutex
  int securePort = kNoPort;                // under mutex
  detail::StreamLayerMaker secureLayers;   // under mutex
  std::atomic<std::size_t> sendCeiling{kSendCeiling};

  std::shared_ptr<Connection> find(long long number) {
    std::lock_guard lock(mutex);
    return server ? server->find(number) : nullptr;
  }
};

bool DeskListener::Impl::Port::open(const tcp::endpoint& endpoint, asio::error_code& ec) {
  acceptor.open(endpoint.protocol(), ec);
  if (!ec) setCloseOnExec(acceptor.native_handle());
  if (!ec) acceptor.set_option(tcp::acceptor::reuse_address(true), ec);
  if (!ec) acceptor.bind(endpoint, ec);
  // Not 10: during a flood of connections a desk's SYN would mostly find
  // the queue full and wait out retransmissions, 1 s, 3 s, 7 s...
  if (!ec) acceptor.listen(asio::socket_base::max_listen_connections, ec);
  if (!ec) number = acceptor.local_endpoint(ec).port();
  return !ec;
}

void DeskListener::Impl::Server::accept(Port& port) {
  port.acceptor.async_accept([this, &port](const asio::error_code& ec, tcp::socket socket) {
    onAccepted(port, ec, std::move(socket));
  });
}

void DeskListener::Impl::Server::onAccepted(Port& port, const asio::error_code& ec, tcp::socket socket) {
  if (!port.acceptor.is_open()) return;
  auto accept = [this, &port] { this->accept(port); };
  if (ec) {
    // Out of descriptors and the like: try again shortly, do not spin.
    port.retry.expires_after(kAcceptRetry);
    port.retry.async_wait([accept](const asio::error_code& e) {
      if (!e) accept();
    });
    return;
  }
  asio::error_code ignored;
  (void)socket.remote_endpoint(ignored);
  if (ignored) {  // gone before it was accepted
    accept();
    return;
  }
  setCloseOnExec(socket.native_handle());
  socket.set_option(tcp::no_delay(true), ignored);
  enableKeepAlive(socket.native_handle());
  // A desk whose network is cut sends no FIN and takes no bytes; without a
  // limit the kernel would retransmit for a quarter of an hour before the
  // read fails, and the desk would stay in the roster all that time.
  const unsigned userTimeoutMs = static_cast<unsigned>(silenceLimit.count());
  ::setsockopt(socket.native_handle(), IPPROTO_TCP, TCP_USER_TIMEOUT, &userTimeoutMs, sizeof userTimeoutMs);
  const long long number = nextConnectionNumber();
  const std::string peer = peerAddress(socket);
  auto connection = std::make_shared<Connection>();
  std::weak_ptr<Connection> weak = connection;

  StreamConnection::Callbacks cb;
  cb.message = [this, number, weak, peer](frame::Message&& m) {
    auto c = weak.lock();
    if (!c) return;
    // Before the handler can see it: no newcomer may close it meanwhile.
    if (c->stranger.load(std::memory_order_acquire)) shield(number);
    LinkEvent e;
    e.kind = kMessage;
    e.connection = number;
    e.peer = peer;
    e.id = m.id;
    e.data = std::move(m.data);
    post(std::move(e), c->stream);
  };
  cb.lost = [this, number] {
    auto c = take(number);
    if (!c) return;  // disconnected by the hub: no gone event
    LinkEvent e;
    e.kind = kGone;
    e.connection = number;
    post(std::move(e), nullptr);
  };
  auto report = [this, number](int kind) {
    return [this, number, kind](std::vector<std::uint64_t>&& tags) {
      LinkEvent e;
      e.kind = kind;
      e.connection = number;
      e.tags = std::move(tags);
      post(std::move(e), nullptr);
    };
  };
  cb.acknowledged = report(kAcknowledged);
  cb.unacknowledged = report(kUnacknowledged);
  if (port.layers) {
    auto layer = port.layers(std::move(socket));
    if (!layer) {
      accept();
      return;
    }
    connection->stream = std::make_shared<StreamConnection>(io, std::move(layer), silenceLimit, std::move(cb));
  } else
    connection->stream = std::make_shared<StreamConnection>(io, std::move(socket), silenceLimit, std::move(cb));
  connection->stream->setMessageLimit(kUntrustedLimit);
  connection->stream->setEndWhenFull(true);
  connection->stream->setOwnBytesCounter(queued);
  // The caps count a v4-mapped address as the IPv4 address it is.
  const std::string& address = peer;
  std::vector<long long> toClose;
  bool admitted;
  {
    std::lock_guard lock(connMutex);
    if (stopping) return;
    admitted = makeRoom(number, address, toClose);
    if (admitted) connections.emplace(number, connection);
  }
  for (long long n : toClose) closeStranger(n);
  if ((!toClose.empty() || !admitted) && crowded) crowded(address);
  // The newcomer may crowd its address: its strangers are then due sooner.
  watchDeadlines();
  if (!admitted) {
    connection->stream->close();
    accept();
    return;
  }
  LinkEvent e;
  e.kind = kConnected;
  e.connection = number;
  e.peer = peer;
  post(std::move(e), nullptr);
  connection->stream->start();
  accept();
}

bool DeskListener::Impl::Server::makeRoom(long long number, const std::string& address,
                                         std::vector<long long>& toClose) {
  toClose = strangers.admit(number, address, std::chrono::steady_clock::now());
  // Held once the newcomer is in and those to close are gone. Descriptors
  // beyond the limit are the database's and the files'.
  const auto held = [&] { return heldLocked() - toClose.size() + 1; };
  while (held() > connectionLimit) {
    const auto oldest = strangers.takeOldest();
    if (!oldest || *oldest == number) {  // only desks that logged in are left
      strangers.forget(number);
      return false;
    }
    toClose.push_back(*oldest);
  }
  return true;
}

std::size_t DeskListener::Impl::Server::heldLocked() {
  std::erase_if(closing, [](const auto& w) { return w.expired(); });
  return connections.size() + closing.size();
}

// Without the notice a desk gets on disconnect: a stranger is no desk yet.
void DeskListener::Impl::Server::closeStranger(long long number) {
  auto c = take(number);
  if (!c) return;
  c->stream->close();
  LinkEvent e;
  e.kind = kGone;
  e.connection = number;
  post(std::move(e), nullptr);
}

void DeskListener::Impl::Server::closeLateStrangers() {
  const auto now = std::chrono::steady_clock::now();
  std::vector<long long> late;
  auto next = now + loginDeadline;
  {
    std::lock_guard lock(connMutex);
    if (stopping) return;
    late = strangers.takeDue(now, deadlines());
    if (const auto due = strangers.nextDue(deadlines())) next = *due;
  }
  for (long long n : late) closeStranger(n);
  loginDeadlineTimer.expires_at(next);
  loginDeadlineTimer.async_wait([this](const asio::error_code& ec) {
    if (!ec) closeLateStrangers();
  });
}

void DeskListener::Impl::Server::watchDeadlines() {
  std::optional<std::chrono::steady_clock::time_point> due;
  {
    std::lock_guard lock(connMutex);
    if (stopping) return;
    due = strangers.nextDue(deadlines());
  }
  if (due && *due < loginDeadlineTimer.expiry()) {
    loginDeadlineTimer.expires_at(*due);
    loginDeadlineTimer.async_wait([this](const asio::error_code& ec) {
      if (!ec) closeLateStrangers();
    });
  }
}

void DeskListener::Impl::Server::shield(long long number) {
  std::lock_guard lock(connMutex);
  strangers.shield(number);
}

void DeskListener::Impl::Server::settle(long long number) {
  {
    std::lock_guard lock(connMutex);
    if (stopping || !strangers.settle(number, std::chrono::steady_clock::now())) return;
  }
  // Back in reach, it may crowd its address: its strangers are then due sooner.
  asio::post(*io, [this] { watchDeadlines(); });
}

bool DeskListener::Impl::Server::trust(long long number) {
  std::lock_guard lock(connMutex);
  const auto it = connections.find(number);
  if (it == connections.end()) return false;
  strangers.forget(number);
  it->second->stranger.store(false, std::memory_order_release);
  it->second->stream->setMessageLimit(std::size_t(frame::kMaxTotal));
  return true;
}

void DeskListener::Impl::Server::post(LinkEvent event, std::shared_ptr<StreamConnection> stream) {
  delivery->post([h = handler, event = std::move(event), stream = std::move(stream)]() mutable {
    if (*h) (*h)(event);
    if (stream) stream->delivered(std::move(event.data));
  });
}

std::shared_ptr<Connection> DeskListener::Impl::Server::find(long long number) {
  std::lock_guard lock(connMutex);
  const auto it = connections.find(number);
  return it == connections.end() ? nullptr : it->second;
}

std::shared_ptr<Connection> DeskListener::Impl::Server::take(long long number) {
  std::lock_guard lock(connMutex);
  const auto it = connections.find(number);
  if (it == connections.end()) return nullptr;
  auto c = std::move(it->second);
  connections.erase(it);
  strangers.forget(number);
  return c;
}

void DeskListener::Impl::Server::disconnect(long long number) {
  auto c = take(number);
  if (!c) return;
  {
    std::lock_guard lock(connMutex);
    std::erase_if(closing, [](const auto& w) { return w.expired(); });
    closing.push_back(c->stream);
  }
  c->stream->closeAfter(std::string(frame::kDisconnectNotice), kDisconnectDeadline);
}

void DeskListener::Impl::Server::shutdown() {
  std::unordered_map<long long, std::shared_ptr<Connection>> all;
  std::vector<std::weak_ptr<StreamConnection>> draining;
  {
    std::lock_guard lock(connMutex);
    stopping = true;
    all.swap(connections);
    draining.swap(closing);
  }
  for (auto& [number, c] : all) c->stream->close();
  for (auto& w : draining)
    if (auto stream = w.lock()) stream->close();
  asio::post(*io, [this] {
    asio::error_code ignored;
    for (Port* p : {plain.get(), secure.get()}) {
      if (!p) continue;
      p->acceptor.close(ignored);
      p->retry.cancel();
    }
    loginDeadlineTimer.cancel();
  });
  // The event loop never waits for the handler, so this join is safe from
  // inside the handler too; the loop ends once every socket is closed.
  if (ioThread.joinable()) ioThread.join();
  // The hub's handler never waits for whoever stops the listener, so wait for
  // a running one: it uses the hub's state, which goes away after stop().
  delivery->stop(/*waitForRunning=*/true);
}

DeskListener::DeskListener() : impl_(std::make_shared<Impl>()) {}

DeskListener::~DeskListener() { stop(); }

bool DeskListener::listen(int port, Handler handler, const std::string& address) {
  std::lock_guard lock(impl_->mutex);
  if (impl_->server || port < kNoPort || port > 65535) return false;
  const bool secure = impl_->securePort != kNoPort && impl_->secureLayers;
  if (port == kNoPort && !secure) return false;
  asio::error_code ec;
  const auto addr = asio::ip::make_address(address, ec);
  if (ec) return false;
  auto s = std::make_unique<Impl::Server>();
  s->handler = std::make_shared<const Handler>(std::move(handler));
  s->silenceLimit = std::chrono::milliseconds(impl_->silenceLimitMs.load());
  s->loginDeadline = std::chrono::milliseconds(impl_->loginDeadlineMs.load());
  s->idleDeadline = std::chrono::milliseconds(impl_->idleDeadlineMs.load());
  s->connectionLimit = impl_->connectionLimit;
  s->sendCeiling = impl_->sendCeiling.load();
  s->crowded = impl_->crowded;
  bool opened = true;
  if (port != kNoPort) {
    s->plain = std::make_unique<Impl::Port>(*s->io);
    opened = s->plain->open(tcp::endpoint(addr, static_cast<unsigned short>(port)), ec);
  }
  if (opened && secure) {
    s->secure = std::make_unique<Impl::Port>(*s->io);
    s->secure->layers = impl_->secureLayers;
    opened = s->secure->open(tcp::endpoint(addr, static_cast<unsigned short>(impl_->securePort)), ec);
  }
  if (!opened) {
    s->delivery->stop();
    return false;
  }
  for (Impl::Port* p : {s->plain.get(), s->secure.get()})
    if (p) s->accept(*p);
  asio::post(*s->io, [server = s.get()] { server->closeLateStrangers(); });
  s->ioThread = std::thread([io = s->io] { io->run(); });
  impl_->server = std::move(s);
  return true;
}

int DeskListener::port() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->server && impl_->server->plain ? impl_->server->plain->number : 0;
}

int DeskListener::securePort() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->server && impl_->server->secure ? impl_->server->secure->number : 0;
}

void DeskListener::setSecurePort(int port, detail::StreamLayerMaker layers) {
  std::lock_guard lock(impl_->mutex);
  impl_->securePort = port;
  impl_->secureLayers = std::move(layers);
}

int DeskListener::eventKind(const LinkEvent* event, bool listening) {
  if (!event || !listening) return -1;
  return event->kind;
}

bool DeskListener::receive(const LinkEvent& event, std::string& replyAddress, std::string& data) {
  if (event.kind != kMessage) return false;
  replyAddress = frame::formatReplyAddress({event.connection, event.id});
  data = event.data;
  return true;
}

namespace {
bool queueOn(Connection& c, std::string_view text, const frame::MessageId* replyId, std::uint64_t tag = 0) {
  if (!frame::fitsInFrame(text.size())) return false;
  std::lock_guard lock(c.sendMutex);
  return c.stream->queueMessage(replyId ? *replyId : c.ids.next(), text, tag);
}
}  // namespace

void DeskListener::Impl::Server::keepWithinCeiling() {
  if (queued->load(std::memory_order_relaxed) <= static_cast<std::int64_t>(sendCeiling)) return;
  std::shared_ptr<StreamConnection> furthest;
  std::size_t most = 0;
  {
    std::lock_guard lock(connMutex);
    for (const auto& [number, c] : connections) {
      // What an ended connection held is freed on the event loop a moment
      // later (it then leaves `connections`): nobody else goes meanwhile.
      if (c->stream->endedAsFull()) return;
      if (const std::size_t bytes = c->stream->queuedBytes(); bytes > most) {
        most = bytes;
        furthest = c->stream;
      }
    }
  }
  if (furthest) furthest->endAsFull();
}

bool DeskListener::send(std::string_view replyAddress, std::string_view text) {
  if (text.empty()) return false;
  const auto address = frame::parseReplyAddress(replyAddress);
  if (!address) return false;
  std::lock_guard lock(impl_->mutex);
  if (!impl_->server) return false;
  const auto c = impl_->server->find(address->connection);
  const bool took = c && queueOn(*c, text, &address->id);
  impl_->server->keepWithinCeiling();
  return took;
}

bool DeskListener::send(long long connection, std::string_view text, std::uint64_t tag) {
  if (text.empty()) return false;
  std::lock_guard lock(impl_->mutex);
  if (!impl_->server) return false;
  const auto c = impl_->server->find(connection);
  const bool took = c && queueOn(*c, text, nullptr, tag);
  impl_->server->keepWithinCeiling();
  return took;
}

std::size_t DeskListener::sendToEach(const std::vector<long long>& connections, std::string_view text,
                                     std::uint64_t tag) {
  if (text.empty() || !frame::fitsInFrame(text.size())) return 0;
  std::lock_guard lock(impl_->mutex);
  if (!impl_->server) return 0;
  Impl::Server& s = *impl_->server;
  // Counted once, for as long as any queue holds it.
  auto* bytes = new frame::SharedWire(frame::encodeShared(text));
  const auto size = static_cast<std::int64_t>(bytes->wire.size());
  s.queued->fetch_add(size, std::memory_order_relaxed);
  std::shared_ptr<const frame::SharedWire> wire(bytes, [queued = s.queued, size](const frame::SharedWire* w) {
    queued->fetch_sub(size, std::memory_order_relaxed);
    delete w;
  });
  std::size_t took = 0;
  for (long long number : connections) {
    const auto c = s.find(number);
    if (!c) continue;
    std::lock_guard sendLock(c->sendMutex);
    took += c->stream->queueShared(wire, c->ids.next(), tag);
  }
  wire.reset();
  s.keepWithinCeiling();
  return took;
}

std::size_t DeskListener::queuedBytesInAll() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->server ? static_cast<std::size_t>(std::max<std::int64_t>(0, impl_->server->queued->load())) : 0;
}

void DeskListener::setSendCeiling(std::size_t bytes) { impl_->sendCeiling = bytes; }

void DeskListener::disconnect(long long connection) {
  std::lock_guard lock(impl_->mutex);
  if (impl_->server) impl_->server->disconnect(connection);
}

bool DeskListener::trust(long long connection) {
  std::lock_guard lock(impl_->mutex);
  return impl_->server && impl_->server->trust(connection);
}

void DeskListener::settleStranger(long long connection) {
  std::lock_guard lock(impl_->mutex);
  if (impl_->server) impl_->server->settle(connection);
}

void DeskListener::stop() {
  std::unique_ptr<Impl::Server> s;
  {
    std::lock_guard lock(impl_->mutex);
    s = std::move(impl_->server);
  }
  if (s) s->shutdown();
}

bool DeskListener::isListening() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->server != nullptr;
}

void DeskListener::setSilenceLimitMs(int ms) { impl_->silenceLimitMs = ms; }
void DeskListener::setLoginDeadlineMs(int ms) { impl_->loginDeadlineMs = ms; }
void DeskListener::setIdleStrangerDeadlineMs(int ms) { impl_->idleDeadlineMs = ms; }

void DeskListener::setConnectionLimit(std::size_t connections) {
  std::lock_guard lock(impl_->mutex);
  impl_->connectionLimit = connections;
}

void DeskListener::setCrowdedHandler(CrowdedHandler handler) {
  std::lock_guard lock(impl_->mutex);
  impl_->crowded = std::move(handler);
}

}  // namespace proto
