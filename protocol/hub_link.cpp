#include "protocol/hub_link.h"

#include <asio.hpp>

#include <atomic>
#include <mutex>
#include <thread>

#include "protocol/close_on_exec.h"
#include "protocol/gbk_text.h"
#include "protocol/serial_executor.h"
#include "protocol/stream_connection.h"
#include "protocol/tcp_keepalive.h"

namespace proto {
namespace {

using detail::SerialExecutor;
using detail::StreamConnection;
using asio::ip::tcp;

// Four parts of one to three decimal digits, each at most 255, read as
// decimal (leading zeros included).
bool parseDottedIpv4(const std::string& host, asio::ip::address_v4::bytes_type& out) {
  std::size_t parts = 0;
  int digits = 0, value = 0;
  for (char c : host + ".") {
    if (c == '.') {
      if (digits == 0 || value > 255 || parts == 4) return false;
      out[parts++] = static_cast<unsigned char>(value);
      digits = value = 0;
    } else if (c >= '0' && c <= '9') {
      if (++digits > 3) return false;
      value = value * 10 + (c - '0');
    } else {
      return false;
    }
  }
  return parts == 4;
}

bool resolveEndpoint(asio::io_context& io, const std::string& host, int port, tcp::endpoint& out) {
  asio::error_code ec;
  asio::ip::address_v4::bytes_type bytes{};
  if (parseDottedIpv4(host, bytes)) {
    out = tcp::endpoint(asio::ip::address_v4(bytes), static_cast<unsigned short>(port));
    return true;
  }
  if (host.empty()) return false;
  tcp::resolver resolver(io);
  const auto results = resolver.resolve(tcp::v4(), host, std::to_string(port), ec);
  if (ec || results.empty()) return false;
  out = results.begin()->endpoint();
  return true;
}

}  // namespace

struct HubLink::Impl : std::enable_shared_from_this<HubLink::Impl> {
  struct Session {
    std::shared_ptr<asio::io_context> io;
    std::shared_ptr<StreamConnection> stream;
    std::thread ioThread;
    Handler handler;
    ~Session() {
      if (!ioThread.joinable()) return;
      if (ioThread.get_id() == std::this_thread::get_id()) ioThread.detach();
      else ioThread.join();
    }
  };

  std::shared_ptr<SerialExecutor> delivery = SerialExecutor::start();
  mutable std::mutex stateMutex;
  std::shared_ptr<Session> session;  // set while open
  std::mutex connectMutex;
  std::mutex sendMutex;
  frame::DeskIdCounter ids;  // lives as long as the link, across connects
  std::atomic<int> silenceLimitMs{20000};
  std::atomic<int> connectTimeoutMs{15000};
  std::string localAddress;  // under connectMutex
  detail::StreamLayerMaker layers;  // under connectMutex
  std::atomic<Failure> failure{Failure::kNone};

  bool connect(int port, const std::string& host, Handler handler);
  void close();
  void hand(const std::shared_ptr<Session>& s, LinkEvent event);
  StreamConnection::Callbacks callbacksFor(const std::shared_ptr<Session>& s);
};

StreamConnection::Callbacks HubLink::Impl::callbacksFor(const std::shared_ptr<Session>& s) {
  std::weak_ptr<Impl> weakImpl = weak_from_this();
  std::weak_ptr<Session> weakSession = s;
  StreamConnection::Callbacks cb;
  cb.message = [weakImpl, weakSession](frame::Message&& m) {
    auto impl = weakImpl.lock();
    auto session = weakSession.lock();
    if (!impl || !session) return;
    LinkEvent e;
    e.kind = kMessage;
    e.id = m.id;
    e.data = std::move(m.data);
    impl->hand(session, std::move(e));
  };
  cb.lost = [weakImpl, weakSession] {
    auto impl = weakImpl.lock();
    auto session = weakSession.lock();
    if (!impl || !session) return;
    LinkEvent e;
    e.kind = kDisconnected;
    impl->hand(session, std::move(e));
  };
  return cb;
}

// Queues one event for the delivery thread; it is dropped there if its
// connection was closed or replaced in the meantime.
void HubLink::Impl::hand(const std::shared_ptr<Session>& s, LinkEvent event) {
  delivery->post([self = shared_from_this(), s, event = std::move(event)]() mutable {
    const std::size_t size = event.data.size();
    {
      std::lock_guard lock(self->stateMutex);
      if (self->session != s) {
        if (event.kind == kMessage) s->stream->delivered(size);
        return;
      }
      if (event.kind == kDisconnected) self->session.reset();
    }
    if (s->handler) s->handler(event);
    if (event.kind == kMessage) s->stream->delivered(std::move(event.data));
  });
}

bool HubLink::Impl::connect(int port, const std::string& host, Handler handler) {
  std::lock_guard connecting(connectMutex);
  failure = Failure::kUnreachable;
  {
    std::lock_guard lock(stateMutex);
    if (session) return false;
  }
  if (port < 0 || port > 65535) return false;
  auto io = std::make_shared<asio::io_context>(1);
  tcp::endpoint endpoint;
  if (!resolveEndpoint(*io, host, port, endpoint)) return false;

  tcp::socket socket(*io);
  asio::error_code opened;
  socket.open(endpoint.protocol(), opened);
  if (opened) return false;
  setCloseOnExec(socket.native_handle());
  if (!localAddress.empty()) {
    asio::error_code ec;
    const auto local = asio::ip::make_address_v4(localAddress, ec);
    if (!ec) socket.bind({local, 0}, ec);
    if (ec) return false;
  }
  asio::error_code result = asio::error::would_block;
  socket.async_connect(endpoint, [&result](const asio::error_code& ec) { result = ec; });
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(connectTimeoutMs.load());
  io->run_until(deadline);
  if (result == asio::error::would_block) {
    asio::error_code ignored;
    socket.close(ignored);
    io->restart();
    io->run();  // completes the cancelled attempt
    return false;
  }
  if (result) return false;
  asio::error_code ignored;
  socket.set_option(tcp::no_delay(true), ignored);
  // A hub whose machine vanished while nothing was being sent would
  // otherwise leave the desk waiting on a dead connection.
  enableKeepAlive(socket.native_handle());
  io->restart();

  std::unique_ptr<detail::StreamLayer> layer;
  if (layers) {
    // The handshake before the connection exists: nothing queued can leave
    // for a peer the layer has not accepted.
    layer = layers(std::move(socket));
    if (!layer) {
      failure = Failure::kHandshake;
      return false;
    }
    result = asio::error::would_block;
    layer->start([&result](const asio::error_code& ec, std::size_t) { result = ec; });
    io->run_until(deadline);
    if (result == asio::error::would_block) {
      layer->socket().close(ignored);
      io->restart();
      io->run();
    }
    if (result) {
      failure = layer->peerRefused() ? Failure::kPeerRefused : Failure::kHandshake;
      return false;
    }
    io->restart();
  }

  auto s = std::make_shared<Session>();
  s->io = io;
  s->handler = std::move(handler);
  const auto silence = std::chrono::milliseconds(silenceLimitMs.load());
  s->stream = layer ? std::make_shared<StreamConnection>(io, std::move(layer), silence, callbacksFor(s))
                    : std::make_shared<StreamConnection>(io, std::move(socket), silence, callbacksFor(s));
  failure = Failure::kNone;
  std::lock_guard lock(stateMutex);
  session = s;
  // Started under the lock so that close() sees the thread it must join.
  s->stream->start();
  s->ioThread = std::thread([io] { io->run(); });
  return true;
}

void HubLink::Impl::close() {
  std::shared_ptr<Session> s;
  {
    std::lock_guard lock(stateMutex);
    s.swap(session);
  }
  if (!s) return;
  s->stream->close();
  // The io thread never waits for the handler, so joining it is safe from
  // any thread; the session's destructor does it.
}

HubLink::HubLink() : impl_(std::make_shared<Impl>()) {}

HubLink::~HubLink() {
  impl_->close();
  impl_->delivery->stop();
}

bool HubLink::connect(int port, const std::string& host, Handler handler) {
  return impl_->connect(port, host, std::move(handler));
}

bool HubLink::send(std::string_view bytes) {
  std::shared_ptr<Impl::Session> s;
  {
    std::lock_guard lock(impl_->stateMutex);
    s = impl_->session;
  }
  if (!s) return false;
  if (bytes.empty()) return true;
  if (!frame::fitsInFrame(bytes.size())) return false;
  // Ids are taken in the order messages enter the queue.
  std::lock_guard lock(impl_->sendMutex);
  return s->stream->queueMessage(impl_->ids.next(), bytes);
}

bool HubLink::isOpen() const {
  std::lock_guard lock(impl_->stateMutex);
  return impl_->session != nullptr;
}

void HubLink::close() { impl_->close(); }

int HubLink::eventKind(const LinkEvent* event, bool linkOpen) {
  if (!event || !linkOpen) return -1;
  return event->kind;
}

bool HubLink::eventText(const LinkEvent* event, std::string& text) {
  if (!event || event->kind != kMessage) return false;
  text = textFromBytes(event->data);
  return true;
}

HubLink::Failure HubLink::lastFailure() const { return impl_->failure; }

void HubLink::setLayerMaker(detail::StreamLayerMaker layers) {
  std::lock_guard connecting(impl_->connectMutex);
  impl_->layers = std::move(layers);
}

void HubLink::setSilenceLimitMs(int ms) { impl_->silenceLimitMs = ms; }
void HubLink::setConnectTimeoutMs(int ms) { impl_->connectTimeoutMs = ms; }
void HubLink::setLocalAddress(const std::string& address) {
  std::lock_guard connecting(impl_->connectMutex);
  impl_->localAddress = address;
}

}  // namespace proto
