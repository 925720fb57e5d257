#pragma once
// The hub's listener for desks. The handler is called one event at a time,
// in order per connection; it may call send/disconnect from inside.
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "protocol/link_event.h"

namespace proto {

class DeskListener {
 public:
  enum Kind { kConnected = 0, kGone = 1, kMessage = 2 };
  using Handler = std::function<void(const LinkEvent&)>;

  DeskListener();
  ~DeskListener();  // stops
  DeskListener(const DeskListener&) = delete;
  DeskListener& operator=(const DeskListener&) = delete;

  // All local addresses unless `address` names one (tests use 127.0.0.1).
  // Port 0 picks a free port (see port()).
  bool listen(int port, Handler handler, const std::string& address = "0.0.0.0");
  int port() const;

  // "receive": the ReplyAddress text of a message event.
  static bool receive(const LinkEvent& event, std::string& replyAddress, std::string& data);

  // Address: a ReplyAddress text ("1234#0011", the id travels as it stands).
  bool send(std::string_view replyAddress, std::string_view text);
  // Address: a connection number (the connection's own counter).
  bool send(long long connection, std::string_view text);
  // 20-byte notice, then close; no gone event.
  void disconnect(long long connection);
  void stop();
  bool isListening() const;

  // For tests: silence limit of the readers (20 s).
  void setSilenceLimitMs(int ms);

 private:
  struct Impl;
  std::shared_ptr<Impl> impl_;
};

}  // namespace proto
