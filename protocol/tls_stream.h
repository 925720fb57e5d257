#pragma once
// The desk protocol inside TLS 1.2 or later: StreamLayer makers over
// OpenSSL through Asio's SSL stream, for the hub's TLS port and the desk's
// link to it. The frames inside are the plain port's, byte for byte.
#include <optional>
#include <string>

#include "protocol/stream_layer.h"
#include "protocol/tls_certificate.h"

namespace proto::tls {

// The hub's side, over its certificate and key; nothing (and `error`) when
// they do not load.
std::optional<detail::StreamLayerMaker> serverLayers(const Credentials& credentials, std::string* error);

// The desk's side. `fingerprint` (normalizedFingerprint's form) is the hub
// certificate's expected SHA-256: any other certificate is refused in the
// handshake, before a byte of the program's goes out. Empty: a certificate
// valid for the system's certificate authorities and for `host`.
std::optional<detail::StreamLayerMaker> clientLayers(const std::string& host, const std::string& fingerprint,
                                                     std::string* error);

}  // namespace proto::tls
