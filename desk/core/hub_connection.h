#pragma once
// The desk's one connection to the hub: HubLink to SERVER on the hub's port,
// everything sent encrypted with the shared key text; over TLS when given
// its layers (desk_tls), plain otherwise.
#include <QString>
#include <string>

#include "desk/core/desk_services.h"
#include "protocol/hub_link.h"
#include "protocol/payload_cipher.h"

namespace desk {

class HubConnection final : public HubChannel {
 public:
  static constexpr int kConnectTimeoutMs = 5000;

  HubConnection(std::string keyText, std::string host, int port);

  // Connects with `handler` for the events; false when unreachable or
  // still open.
  bool open(proto::HubLink::Handler handler);
  void close() { link_.close(); }
  // Before the first open: the TLS layers of the hub's port.
  void useLayers(proto::detail::StreamLayerMaker layers);
  // What the agent is told when open() failed.
  QString failureText() const;

  bool sendToHub(const std::string& gbkText) override;

 private:
  proto::PayloadCipher cipher_;
  std::string host_;
  int port_;
  bool layered_ = false;
  proto::HubLink link_;
};

}  // namespace desk
