#include "protocol/tls_stream.h"

#include <asio/ssl.hpp>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <algorithm>
#include <deque>
#include <memory>

namespace proto::tls {
namespace {

using asio::ip::tcp;

// The TCP socket under the SSL stream, counting the bytes the kernel took:
// what the peer's TCP acknowledged is told in those bytes, not the program's.
class CountingSocket {
 public:
  using executor_type = tcp::socket::executor_type;
  using lowest_layer_type = tcp::socket::lowest_layer_type;

  explicit CountingSocket(tcp::socket socket) : socket_(std::move(socket)) {}
  executor_type get_executor() { return socket_.get_executor(); }
  lowest_layer_type& lowest_layer() { return socket_.lowest_layer(); }
  const lowest_layer_type& lowest_layer() const { return socket_.lowest_layer(); }
  tcp::socket& socket() { return socket_; }
  std::uint64_t written() const { return written_; }

  template <class Buffers, class Handler>
  void async_read_some(const Buffers& buffers, Handler&& handler) {
    socket_.async_read_some(buffers, std::forward<Handler>(handler));
  }
  template <class Buffers, class Handler>
  void async_write_some(const Buffers& buffers, Handler&& handler) {
    socket_.async_write_some(buffers, [this, h = std::forward<Handler>(handler)](const asio::error_code& ec,
                                                                                std::size_t n) mutable {
      written_ += n;
      h(ec, n);
    });
  }

 private:
  tcp::socket socket_;
  std::uint64_t written_ = 0;
};

// Small messages queued apart go out in one record instead of one each.
constexpr std::size_t kGatherSize = 16 * 1024;

class TlsLayer final : public detail::StreamLayer {
 public:
  TlsLayer(tcp::socket socket, std::shared_ptr<asio::ssl::context> context, bool server)
      : context_(std::move(context)), stream_(std::move(socket), *context_), server_(server) {}

  asio::ssl::stream<CountingSocket>& stream() { return stream_; }
  void refuse() { refused_ = true; }

  tcp::socket& socket() override { return stream_.next_layer().socket(); }

  void start(Done done) override {
    if (handshaken_) {
      done({}, 0);
      return;
    }
    stream_.async_handshake(server_ ? asio::ssl::stream_base::server : asio::ssl::stream_base::client,
                            [this, done = std::move(done)](const asio::error_code& ec) {
                              if (!ec) handshaken_ = true;
                              done(ec, 0);
                            });
  }

  void readSome(asio::mutable_buffer buffer, Done done) override {
    stream_.async_read_some(buffer, std::move(done));
  }

  void writeSome(const std::vector<asio::const_buffer>& buffers, Done done) override {
    asio::const_buffer first = buffers.empty() ? asio::const_buffer() : buffers.front();
    if (buffers.size() > 1 && first.size() < kGatherSize) {
      gathered_.clear();
      for (const auto& b : buffers) {
        const std::size_t take = std::min(b.size(), kGatherSize - gathered_.size());
        gathered_.append(static_cast<const char*>(b.data()), take);
        if (gathered_.size() == kGatherSize) break;
      }
      first = asio::buffer(gathered_);
    }
    stream_.async_write_some(first, [this, done = std::move(done)](const asio::error_code& ec, std::size_t n) {
      // The SSL stream completes a write once its records are with the kernel.
      plainWritten_ += n;
      if (!ec) marks_.emplace_back(plainWritten_, stream_.next_layer().written());
      done(ec, n);
    });
  }

  std::uint64_t acknowledged(std::uint64_t heldByKernel) const override {
    const std::uint64_t sent = stream_.next_layer().written();
    const std::uint64_t acked = heldByKernel < sent ? sent - heldByKernel : 0;
    while (!marks_.empty() && marks_.front().second <= acked) {
      plainAcknowledged_ = marks_.front().first;
      marks_.pop_front();
    }
    return plainAcknowledged_;
  }

  bool peerRefused() const override { return refused_; }

 private:
  std::shared_ptr<asio::ssl::context> context_;  // outlives the stream
  mutable asio::ssl::stream<CountingSocket> stream_;
  const bool server_;
  bool handshaken_ = false;
  bool refused_ = false;
  std::string gathered_;
  std::uint64_t plainWritten_ = 0;
  // Where each completed write ends: program bytes, kernel bytes.
  mutable std::deque<std::pair<std::uint64_t, std::uint64_t>> marks_;
  mutable std::uint64_t plainAcknowledged_ = 0;
};

std::shared_ptr<asio::ssl::context> baseContext(asio::ssl::context::method method) {
  auto context = std::make_shared<asio::ssl::context>(method);
  SSL_CTX_set_min_proto_version(context->native_handle(), TLS1_2_VERSION);
  context->set_options(asio::ssl::context::default_workarounds | asio::ssl::context::no_compression);
  return context;
}

}  // namespace

std::optional<detail::StreamLayerMaker> serverLayers(const Credentials& credentials, std::string* error) try {
  auto context = baseContext(asio::ssl::context::tls_server);
  asio::error_code ec;
  context->use_certificate_chain_file(credentials.certFile.string(), ec);
  if (!ec) context->use_private_key_file(credentials.keyFile.string(), asio::ssl::context::pem, ec);
  if (ec) {
    if (error) *error = "TLS certificate or key: " + ec.message();
    return std::nullopt;
  }
  // Idle desks by the thousand: no session cache to hold, buffers freed while idle.
  SSL_CTX_set_session_cache_mode(context->native_handle(), SSL_SESS_CACHE_OFF);
  return detail::StreamLayerMaker([context](tcp::socket socket) -> std::unique_ptr<detail::StreamLayer> {
    try {
      return std::make_unique<TlsLayer>(std::move(socket), context, /*server=*/true);
    } catch (const std::exception&) {
      return nullptr;  // the connection is closed unanswered
    }
  });
} catch (const std::exception& e) {  // OpenSSL without memory or descriptors
  if (error) *error = e.what();
  return std::nullopt;
}

std::optional<detail::StreamLayerMaker> clientLayers(const std::string& host, const std::string& fingerprint,
                                                     std::string* error) try {
  auto context = baseContext(asio::ssl::context::tls_client);
  if (fingerprint.empty()) {
    asio::error_code ec;
    context->set_default_verify_paths(ec);
    if (ec) {
      if (error) *error = "the system's certificate authorities: " + ec.message();
      return std::nullopt;
    }
  }
  return detail::StreamLayerMaker([context, host, fingerprint](tcp::socket socket)
                                      -> std::unique_ptr<detail::StreamLayer> {
    std::unique_ptr<TlsLayer> layer;
    try {
      layer = std::make_unique<TlsLayer>(std::move(socket), context, /*server=*/false);
    } catch (const std::exception&) {
      return nullptr;
    }
    auto& stream = layer->stream();
    TlsLayer* self = layer.get();
    stream.set_verify_mode(asio::ssl::verify_peer);
    if (!host.empty()) SSL_set_tlsext_host_name(stream.native_handle(), host.c_str());
    if (fingerprint.empty()) {
      auto byName = asio::ssl::host_name_verification(host);
      stream.set_verify_callback([self, byName](bool preverified, asio::ssl::verify_context& vc) mutable {
        const bool ok = byName(preverified, vc);
        if (!ok) self->refuse();
        return ok;
      });
    } else {
      // Pinned: the chain does not matter, only the hub's own certificate.
      stream.set_verify_callback([self, fingerprint](bool, asio::ssl::verify_context& vc) {
        X509_STORE_CTX* store = vc.native_handle();
        if (X509_STORE_CTX_get_error_depth(store) > 0) return true;
        X509* cert = X509_STORE_CTX_get_current_cert(store);
        unsigned char* der = nullptr;
        const int length = cert ? i2d_X509(cert, &der) : -1;
        std::string seen;
        if (length > 0) seen = fingerprintOfDer(std::string_view(reinterpret_cast<char*>(der), length));
        OPENSSL_free(der);
        if (seen == fingerprint) return true;
        self->refuse();
        return false;
      });
    }
    return layer;
  });
} catch (const std::exception& e) {
  if (error) *error = e.what();
  return std::nullopt;
}

}  // namespace proto::tls
