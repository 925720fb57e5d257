#pragma once
#include "protocol/socket_handle.h"

// TCP keepalive on a connected socket, so that a peer whose machine or
// network went away without a FIN or RST is found out and the connection
// ends instead of being held for good.
namespace proto {

inline constexpr int kKeepAliveIdleSeconds = 60;      // quiet this long, then probe
inline constexpr int kKeepAliveIntervalSeconds = 10;  // between probes
inline constexpr int kKeepAliveProbes = 3;            // unanswered probes that end it

// False when the system refused an option.
bool enableKeepAlive(SocketHandle socket);

}  // namespace proto
