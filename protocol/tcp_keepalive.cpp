#include "protocol/tcp_keepalive.h"

#ifdef _WIN32
#include <winsock2.h>
#include <mstcpip.h>
#include <ws2tcpip.h>
#else
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#endif

namespace proto {

#ifdef _WIN32
// Windows takes the idle time and the interval in one call (milliseconds);
// the number of probes is the system's (10) unless it knows TCP_KEEPCNT.
bool enableKeepAlive(SocketHandle socket) {
  const SOCKET s = static_cast<SOCKET>(socket);
  tcp_keepalive values{};
  values.onoff = 1;
  values.keepalivetime = kKeepAliveIdleSeconds * 1000;
  values.keepaliveinterval = kKeepAliveIntervalSeconds * 1000;
  DWORD returned = 0;
  if (WSAIoctl(s, SIO_KEEPALIVE_VALS, &values, sizeof values, nullptr, 0, &returned, nullptr, nullptr) != 0)
    return false;
#ifdef TCP_KEEPCNT
  const DWORD probes = kKeepAliveProbes;
  ::setsockopt(s, IPPROTO_TCP, TCP_KEEPCNT, reinterpret_cast<const char*>(&probes), sizeof probes);
#endif
  return true;
}
#else
bool enableKeepAlive(SocketHandle socket) {
  const int on = 1;
  const int idle = kKeepAliveIdleSeconds, interval = kKeepAliveIntervalSeconds, probes = kKeepAliveProbes;
  return ::setsockopt(socket, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on) == 0 &&
         ::setsockopt(socket, IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof idle) == 0 &&
         ::setsockopt(socket, IPPROTO_TCP, TCP_KEEPINTVL, &interval, sizeof interval) == 0 &&
         ::setsockopt(socket, IPPROTO_TCP, TCP_KEEPCNT, &probes, sizeof probes) == 0;
}

#endif

}  // namespace proto
