#pragma once
// The hub's TLS certificate: kept in two PEM files, made once when neither
// is there (ECDSA P-256, ten years, the host's name), and its SHA-256
// fingerprint, the text an administrator hands to the desks.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace proto::tls {

struct Credentials {
  std::filesystem::path certFile, keyFile;
  std::string fingerprint;  // "AB:CD:…", 32 upper-case hex pairs
  bool made = false;        // made at this start
};

// Both files there: read and checked (the key must be the certificate's).
// Neither there: a new key (written with mode 0600) and certificate for
// `hostName`. Only one there, or anything unreadable: nothing, `error` says why.
std::optional<Credentials> ensureCredentials(const std::filesystem::path& certFile,
                                             const std::filesystem::path& keyFile, const std::string& hostName,
                                             std::string* error);

// The fingerprint of the first certificate of a PEM file ("" when none).
std::string fingerprintOfFile(const std::filesystem::path& pemFile);
// The SHA-256 of DER bytes as "AB:CD:…".
std::string fingerprintOfDer(std::string_view der);
// A fingerprint as a person types it (colons, blanks, lower case) in the
// form above; "" when it is not 32 bytes of hex digits.
std::string normalizedFingerprint(std::string_view text);

// This machine's host name ("localhost" when it has none).
std::string localHostName();

}  // namespace proto::tls
