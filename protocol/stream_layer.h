#pragma once
// What a connection's bytes pass through between the program and its TCP
// socket (TLS), for StreamConnection. A plain connection has none. No
// OpenSSL here: the transport builds without it, the layer comes from
// protocol_tls (tls_stream.h).
//
// Every call runs on the connection's io thread; one read and one write may
// be under way at once, as on a socket.
#include <asio/buffer.hpp>
#include <asio/ip/tcp.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <system_error>
#include <vector>

namespace proto::detail {

class StreamLayer {
 public:
  using Done = std::function<void(const asio::error_code&, std::size_t)>;
  virtual ~StreamLayer() = default;

  // The TCP socket underneath (options, the kernel's queue, closing).
  virtual asio::ip::tcp::socket& socket() = 0;
  // The handshake; `done` gets its outcome. Reading and writing follow it.
  virtual void start(Done done) = 0;
  virtual void readSome(asio::mutable_buffer buffer, Done done) = 0;
  // Takes some of `buffers`; `done` gets how many of their bytes.
  virtual void writeSome(const std::vector<asio::const_buffer>& buffers, Done done) = 0;
  // Of the bytes the writes so far took, how many the peer's TCP has
  // acknowledged, given what the kernel holds unacknowledged.
  virtual std::uint64_t acknowledged(std::uint64_t heldByKernel) const = 0;
  // The handshake failed because the peer's certificate was refused.
  virtual bool peerRefused() const { return false; }
};

// Wraps a connected (or accepted) socket; nothing when it cannot (no memory),
// and the socket is then closed.
using StreamLayerMaker = std::function<std::unique_ptr<StreamLayer>(asio::ip::tcp::socket)>;

}  // namespace proto::detail
