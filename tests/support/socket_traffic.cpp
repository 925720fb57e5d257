// Apart from socket_probe.cpp: the kernel's tcp_info with its byte counts
// lives in <linux/tcp.h>, which clashes with <netinet/tcp.h>.
#include <linux/sockios.h>
#include <linux/tcp.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include <cstddef>

#include "tests/support/socket_probe.h"

namespace testsupport {

std::uint64_t bytesReceivedOn(int socket) {
  tcp_info info{};
  socklen_t size = sizeof info;
  if (::getsockopt(socket, IPPROTO_TCP, TCP_INFO, &info, &size) != 0 ||
      size < offsetof(tcp_info, tcpi_bytes_received) + sizeof info.tcpi_bytes_received)
    return 0;
  return info.tcpi_bytes_received;
}

int unreadBytesOn(int socket) {
  int unread = 0;
  return ::ioctl(socket, SIOCINQ, &unread) == 0 ? unread : -1;
}

}  // namespace testsupport
