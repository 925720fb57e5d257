#pragma once
// The desk's TLS, apart from desk_core so that a desk built without
// OpenSSL still links: the layers of a TLS=1 desk's link to the hub.
#include <optional>
#include <string>

#include "desk/core/desk_config.h"
#include "protocol/stream_layer.h"

namespace desk {

// For TLS=1: a hub certificate whose SHA-256 is HUBCERT, or with HUBCERT
// empty one valid for the system's certificate authorities and SERVER.
// Nothing (and `error`, for the agent) when HUBCERT is no fingerprint.
std::optional<proto::detail::StreamLayerMaker> tlsLayersFor(const DeskConfig& config, std::string* error);

}  // namespace desk
