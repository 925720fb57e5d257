#include "hub/core/status_server.h"

#include <asio.hpp>

#include <thread>

#include "protocol/close_on_exec.h"

namespace hub {
namespace {

using asio::ip::tcp;

const char* reasonOf(int status) {
  switch (status) {
    case 200: return "OK";
    case 400: return "Bad Request";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 503: return "Service Unavailable";
    default: return "Error";
  }
}

struct Exchange : std::enable_shared_from_this<Exchange> {
  Exchange(tcp::socket s, const StatusServer::Pages& p) : socket(std::move(s)), timer(socket.get_executor()), pages(p) {}
  tcp::socket socket;
  asio::steady_timer timer;
  const StatusServer::Pages& pages;
  std::string request, response;
  char buffer[1024];

  void start() {
    timer.expires_after(std::chrono::milliseconds(StatusServer::kRequestTimeoutMs));
    timer.async_wait([self = shared_from_this()](const asio::error_code& ec) {
      if (!ec) self->close();
    });
    read();
  }
  void close() {
    asio::error_code ignored;
    socket.shutdown(tcp::socket::shutdown_both, ignored);
    socket.close(ignored);
    timer.cancel();
  }
  void read() {
    socket.async_read_some(asio::buffer(buffer), [self = shared_from_this()](const asio::error_code& ec, std::size_t n) {
      if (ec) return self->close();
      self->request.append(self->buffer, n);
      if (self->request.find("\r\n\r\n") != std::string::npos || self->request.find("\n\n") != std::string::npos)
        return self->answer();
      if (self->request.size() > StatusServer::kMaxRequest) return self->close();
      self->read();
    });
  }
  void answer() {
    StatusServer::Page page;
    const auto lineEnd = request.find_first_of("\r\n");
    const std::string line = request.substr(0, lineEnd);
    const auto space = line.find(' ');
    const auto space2 = space == std::string::npos ? space : line.find(' ', space + 1);
    const std::string method = line.substr(0, space);
    bool head = method == "HEAD";
    if (space == std::string::npos || space2 == std::string::npos || line.compare(space2 + 1, 5, "HTTP/") != 0) {
      page = {400, "text/plain; charset=utf-8", "bad request\n"};
    } else if (method != "GET" && !head) {
      page = {405, "text/plain; charset=utf-8", "only GET\n"};
    } else {
      std::string path = line.substr(space + 1, space2 - space - 1);
      if (const auto q = path.find('?'); q != std::string::npos) path.resize(q);
      page = pages(path);
    }
    response = "HTTP/1.1 " + std::to_string(page.status) + " " + reasonOf(page.status) +
               "\r\nContent-Type: " + page.contentType + "\r\nContent-Length: " + std::to_string(page.body.size()) +
               "\r\nCache-Control: no-store\r\nConnection: close\r\n\r\n";
    if (!head) response += page.body;
    asio::async_write(socket, asio::buffer(response), [self = shared_from_this()](const asio::error_code&, std::size_t) {
      self->close();
    });
  }
};

}  // namespace

struct StatusServer::Impl {
  Impl(AddressAllowlist a, Pages p) : allowed(std::move(a)), pages(std::move(p)) {}
  AddressAllowlist allowed;
  Pages pages;
  asio::io_context io{1};
  tcp::acceptor acceptor{io};
  int port = 0;
  std::thread thread;

  void accept() {
    acceptor.async_accept([this](const asio::error_code& ec, tcp::socket socket) {
      if (!acceptor.is_open()) return;
      if (!ec) {
        proto::setCloseOnExec(socket.native_handle());
        asio::error_code e;
        const auto peer = socket.remote_endpoint(e);
        if (!e && allowed.allows(peer.address())) {
          std::make_shared<Exchange>(std::move(socket), pages)->start();
        } else {
          socket.close(e);  // nothing read, nothing answered
        }
        accept();
      } else {
        // Out of descriptors and the like: try again shortly.
        auto timer = std::make_shared<asio::steady_timer>(io, std::chrono::milliseconds(100));
        timer->async_wait([this, timer](const asio::error_code& e) {
          if (!e) accept();
        });
      }
    });
  }
};

StatusServer::StatusServer(AddressAllowlist allowed, Pages pages)
    : impl_(std::make_shared<Impl>(std::move(allowed), std::move(pages))) {}

StatusServer::~StatusServer() { stop(); }

bool StatusServer::listen(int port, const std::string& address) {
  if (impl_->thread.joinable() || port < 0 || port > 65535) return false;
  asio::error_code ec;
  const auto addr = asio::ip::make_address(address, ec);
  if (ec) return false;
  const tcp::endpoint endpoint(addr, static_cast<unsigned short>(port));
  auto& a = impl_->acceptor;
  a.open(endpoint.protocol(), ec);
  if (!ec) proto::setCloseOnExec(a.native_handle());
  if (!ec) a.set_option(tcp::acceptor::reuse_address(true), ec);
  if (!ec) a.bind(endpoint, ec);
  if (!ec) a.listen(asio::socket_base::max_listen_connections, ec);
  if (!ec) impl_->port = a.local_endpoint(ec).port();
  if (ec) {
    a.close(ec);
    return false;
  }
  impl_->accept();
  impl_->thread = std::thread([impl = impl_] { impl->io.run(); });
  return true;
}

int StatusServer::port() const { return impl_->port; }

void StatusServer::stop() {
  if (!impl_->thread.joinable()) return;
  asio::post(impl_->io, [impl = impl_.get()] {
    asio::error_code ignored;
    impl->acceptor.close(ignored);
  });
  impl_->io.stop();
  impl_->thread.join();
}

}  // namespace hub
