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

void HubConnection::useLayers(proto::detail::StreamLayerMaker layers) {
  layered_ = static_cast<bool>(layers);
  link_.setLayerMaker(std::move(layers));
}

QString HubConnection::failureText() const {
  switch (link_.lastFailure()) {
    case proto::HubLink::Failure::kPeerRefused: return QStringLiteral("服务端证书与设置不符，未连接");
    case proto::HubLink::Failure::kHandshake:
      return QStringLiteral("服务端端口 %1 不支持 TLS 连接，未连接").arg(port_);
    default:
      // An original hub has no TLS port: refused, like a hub that is not running.
      if (layered_) return QStringLiteral("服务端未启动，或服务端没有 TLS 端口 %1").arg(port_);
      return QStringLiteral("服务端未启动");
  }
}

bool HubConnection::sendToHub(const std::string& gbkText) { return link_.send(cipher_.encrypt(gbkText)); }

}  // namespace desk
