#include "desk/core/desk_tls.h"

#include "protocol/tls_stream.h"

namespace desk {

std::optional<proto::detail::StreamLayerMaker> tlsLayersFor(const DeskConfig& config, std::string* error) {
  std::string fingerprint;
  if (!config.hubCert().empty()) {
    fingerprint = proto::tls::normalizedFingerprint(config.hubCert());
    if (fingerprint.empty()) {
      if (error) *error = "HUBCERT";
      return std::nullopt;
    }
  }
  return proto::tls::clientLayers(config.server(), fingerprint, error);
}

}  // namespace desk
