#pragma once
// The administrator's HTTP port (STATUSPORT): GET requests only, one per
// connection, answered from `pages` and closed. A connection from an
// address outside STATUSFROM is closed before anything is read. Its own
// thread: a slow browser holds up no desk.
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "hub/core/address_allowlist.h"

namespace hub {

class StatusServer {
 public:
  struct Page {
    int status = 200;
    std::string contentType = "text/plain; charset=utf-8";
    std::string body;
  };
  // The path without its query; an unknown path is the handler's 404.
  using Pages = std::function<Page(std::string_view path)>;

  // A request not complete within this long is closed; larger ones too.
  static constexpr int kRequestTimeoutMs = 5000;
  static constexpr std::size_t kMaxRequest = 8192;

  StatusServer(AddressAllowlist allowed, Pages pages);
  ~StatusServer();  // stops
  StatusServer(const StatusServer&) = delete;
  StatusServer& operator=(const StatusServer&) = delete;

  // Port 0 picks a free one (see port()).
  bool listen(int port, const std::string& address = "0.0.0.0");
  int port() const;
  void stop();

 private:
  struct Impl;
  std::shared_ptr<Impl> impl_;
};

}  // namespace hub
