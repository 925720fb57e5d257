#pragma once
// The far end of a loopback connection when it lives in this process (a hub
// or listener under test), so a test can read the options it was given.
#include <optional>

namespace testsupport {

// This process's socket connected to `port` on loopback (the first), or -1.
int socketTo(int port);
// This process's socket whose peer is the local end of `socket`, or -1.
int farEndOf(int socket);

struct KeepAliveOptions {
  bool on = false;
  int idleSeconds = 0, intervalSeconds = 0, probes = 0;
  bool operator==(const KeepAliveOptions&) const = default;
};
std::optional<KeepAliveOptions> keepAliveOf(int socket);

}  // namespace testsupport
