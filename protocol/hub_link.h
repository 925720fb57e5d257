#pragma once
// The desk's single connection to the hub. Events and outgoing messages are
// first in, first out; the handler runs on the link's delivery thread, never
// twice at once.
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "protocol/link_event.h"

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
  // 0..65535, host unresolvable, or refused. Host: dotted IPv4 as it stands,
  // else the first IPv4 address of the name.
  bool connect(int port, const std::string& host, Handler handler);
  // True when queued (empty data: true, nothing sent); false when not open.
  bool send(std::string_view bytes);
  bool isOpen() const;
  // Destroy semantics without destroying: mark closed, shut the socket,
  // stop the threads, discard what waits. No disconnected event.
  void close();

  // The operations "event kind" and "event text".
  static int eventKind(const LinkEvent* event, bool linkOpen = true);
  static bool eventText(const LinkEvent* event, std::string& text);

  // For tests: the silence after which partial data are dropped (20 s).
  void setSilenceLimitMs(int ms);

 private:
  struct Impl;
  std::shared_ptr<Impl> impl_;
};

}  // namespace proto
