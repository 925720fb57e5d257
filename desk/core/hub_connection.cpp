#include "desk/core/hub_connection.h"

namespace desk {

HubConnection::HubConnection(std::string keyText, std::string host, int port)
    : cipher_(keyText), host_(std::move(host)), port_(port) {
  // Connecting blocks the GUI thread (login, every re-login tick): a hub
  // machine that is off must not freeze the desk for long.
  link_.setConnectTimeoutMs(kConnectTimeoutMs);
}

bool HubConnection::open(proto::HubLink::Handler handler) {
  if (host_.empty()) return false;
  return link_.connect(port_, host_, std::move(handler));
}

bool HubConnection::sendToHub(const std::string& gbkText) { return link_.send(cipher_.encrypt(gbkText)); }

}  // namespace desk
