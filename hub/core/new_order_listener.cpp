#include "hub/core/new_order_listener.h"

#include <array>

#include <asio/ip/tcp.hpp>
#include <asio/post.hpp>
#include <asio/steady_timer.hpp>
#include <asio/write.hpp>

#include "protocol/close_on_exec.h"
#include "protocol/tcp_keepalive.h"

namespace hub {

using asio::ip::tcp;

struct NewOrderListener::Impl : std::enable_shared_from_this<NewOrderListener::Impl> {
  asio::io_context& io;
  Handler handler;
  PeerCheck peerCheck;
  tcp::acceptor acceptor;
  asio::steady_timer acceptRetry;

  Impl(asio::io_context& i, Handler h, PeerCheck p)
      : io(i), handler(std::move(h)), peerCheck(std::move(p)), acceptor(i), acceptRetry(i) {}
  bool admits(tcp::socket& socket) const;
  void accept();
};

namespace {

struct Notice : std::enable_shared_from_this<Notice> {
  tcp::socket socket;
  asio::steady_timer idle;
  NewOrderListener::Handler handler;
  std::array<char, 4096> chunk{};
  std::string bytes;

  Notice(tcp::socket s, NewOrderListener::Handler h)
      : socket(std::move(s)), idle(socket.get_executor()), handler(std::move(h)) {}

  void start() {
    auto self = shared_from_this();
    idle.expires_after(NewOrderListener::kIdleLimit);
    idle.async_wait([self](const asio::error_code& ec) {
      if (!ec) self->close();
    });
    socket.async_read_some(asio::buffer(chunk), [self](const asio::error_code& ec, std::size_t n) {
      self->onRead(ec, n);
    });
  }

  void onRead(const asio::error_code& ec, std::size_t n) {
    if (ec) return close();
    bytes.assign(chunk.data(), n);
    // Everything already waiting belongs to the same notice.
    asio::error_code more;
    while (bytes.size() < NewOrderListener::kMaxNotice) {
      std::size_t waiting = socket.available(more);
      if (more || waiting == 0) break;
      std::size_t got = socket.read_some(asio::buffer(chunk), more);
      if (more) break;
      bytes.append(chunk.data(), got);
    }
    auto self = shared_from_this();
    handler(bytes, [self](bool ok) {
      asio::post(self->socket.get_executor(), [self, ok] { self->answer(ok); });
    });
  }

  void answer(bool ok) {
    if (!ok) return close();
    auto self = shared_from_this();
    asio::async_write(socket, asio::buffer("ok", 2), [self](const asio::error_code&, std::size_t) { self->close(); });
  }

  void close() {
    idle.cancel();
    asio::error_code ignored;
    socket.shutdown(tcp::socket::shutdown_both, ignored);
    socket.close(ignored);
  }
};

}  // namespace

bool NewOrderListener::Impl::admits(tcp::socket& socket) const {
  if (!peerCheck) return true;
  asio::error_code ec;
  const auto peer = socket.remote_endpoint(ec);
  // A peer already gone has no address to check, and nothing to answer.
  return !ec && peerCheck(peer.address());
}

void NewOrderListener::Impl::accept() {
  auto self = shared_from_this();
  acceptor.async_accept([self](const asio::error_code& ec, tcp::socket socket) {
    if (ec == asio::error::operation_aborted || !self->acceptor.is_open()) return;
    if (ec) {
      // Out of descriptors and the like: the failed connection is still
      // waiting, and accepting again at once would spin a core.
      self->acceptRetry.expires_after(kAcceptRetry);
      self->acceptRetry.async_wait([self](const asio::error_code& e) {
        if (!e && self->acceptor.is_open()) self->accept();
      });
      return;
    }
    proto::setCloseOnExec(socket.native_handle());
    if (self->admits(socket)) {
      proto::enableKeepAlive(socket.native_handle());
      std::make_shared<Notice>(std::move(socket), self->handler)->start();
    } else {
      asio::error_code ignored;
      socket.close(ignored);
    }
    self->accept();
  });
}

NewOrderListener::NewOrderListener(asio::io_context& io, Handler handler, PeerCheck peerCheck)
    : impl_(std::make_shared<Impl>(io, std::move(handler), std::move(peerCheck))) {}

NewOrderListener::~NewOrderListener() { stop(); }

bool NewOrderListener::listen(int port, const std::string& address) {
  if (impl_->acceptor.is_open() || port < 0 || port > 65535) return false;
  asio::error_code ec;
  auto addr = asio::ip::make_address(address, ec);
  if (ec) return false;
  tcp::endpoint endpoint(addr, static_cast<unsigned short>(port));
  impl_->acceptor.open(endpoint.protocol(), ec);
  if (!ec) proto::setCloseOnExec(impl_->acceptor.native_handle());
  if (!ec) impl_->acceptor.set_option(tcp::acceptor::reuse_address(true), ec);
  if (!ec) impl_->acceptor.bind(endpoint, ec);
  if (!ec) impl_->acceptor.listen(asio::socket_base::max_listen_connections, ec);
  if (ec) {
    asio::error_code ignored;
    impl_->acceptor.close(ignored);
    return false;
  }
  impl_->accept();
  return true;
}

int NewOrderListener::port() const {
  asio::error_code ec;
  auto ep = impl_->acceptor.local_endpoint(ec);
  return ec ? 0 : ep.port();
}

void NewOrderListener::stop() {
  asio::error_code ignored;
  impl_->acceptor.close(ignored);
  impl_->acceptRetry.cancel();
}

}  // namespace hub
