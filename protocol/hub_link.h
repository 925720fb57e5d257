#pragma once
// The desk's single connection to the hub. Events and outgoing messages are
// first in, first out; the handler runs on the link's delivery thread, never
// twice at once.
//
// Thread rules (the desk's handler blocks while the GUI thread works):
// - send(), close(), connect() and isOpen() may be called from any thread,
//   the handler included.
// - close() never waits for the handler: if the handler is running on
//   another thread it finishes on its own, and no event of the closed
//   connection is handed over after that (one already being handed over
//   may still arrive).
// - The link becomes closed when its disconnected event is handed to the
//   handler, before the handler runs: the handler of that event, or any
//   thread after it, may connect again. Events of the new connection follow
//   once the running handler returns.
// - The destructor closes and does not wait for a running handler either;
//   a handler must not outlive what it uses, so destroy the link from the
//   thread that owns those objects after the program stopped using them.
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "protocol/link_event.h"
#include "protocol/stream_layer.h"

namespace proto {

class HubLink {
 public:
  enum Kind { kDisconnected = 0, kMessage = 1 };
  using Handler = std::function<void(const LinkEvent&)>;

  HubLink();
  ~HubLink();  // closes if open
  HubLink(const HubLink&) = delete;
  HubLink& operator=(const HubLink&) = delete;

  // Blocks until connected or refused. False when already open, port out of
  // 0..65535, host unresolvable, or refused (a host that does not answer
  // within the connect time-out counts as refused). Host: dotted IPv4 as it
  // stands, else the first IPv4 address of the name.
  bool connect(int port, const std::string& host, Handler handler);
  // Why the last connect failed.
  enum class Failure { kNone, kUnreachable, kHandshake, kPeerRefused };
  Failure lastFailure() const;
  // The next connects pass through a layer (TLS) made by `layers`; its
  // handshake is part of connect (within the connect time-out), so a peer
  // it refuses is never sent a byte of the program's. Empty: plain.
  void setLayerMaker(detail::StreamLayerMaker layers);
  // True when queued (empty data: true, nothing sent); false when not open,
  // or when the message is larger than a frame carries (64 MiB in all) or
  // more than that much waits unsent.
  bool send(std::string_view bytes);
  bool isOpen() const;
  // Destroy semantics without destroying: mark closed, shut the socket,
  // discard what waits. No disconnected event.
  void close();

  // The operations "event kind" and "event text".
  static int eventKind(const LinkEvent* event, bool linkOpen = true);
  static bool eventText(const LinkEvent* event, std::string& text);

  // For tests: the silence after which partial data are dropped, and after
  // which a hub that takes no bytes counts as lost (20 s). Applies to the
  // next connect.
  void setSilenceLimitMs(int ms);
  // How long connect waits for an answer (15 s).
  void setConnectTimeoutMs(int ms);
  // The local address the next connects leave from ("" for the system's
  // choice): any 127/8 address plays another machine on one host.
  void setLocalAddress(const std::string& address);

 private:
  struct Impl;
  std::shared_ptr<Impl> impl_;
};

}  // namespace proto
