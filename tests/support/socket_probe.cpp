#include "tests/support/socket_probe.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "tests/support/child_process.h"

namespace testsupport {

namespace {
// Calls `f(fd)` for every open descriptor until it gives true; that one, or -1.
template <class F>
int findDescriptor(F f) {
  std::error_code ec;
  for (std::filesystem::directory_iterator it("/proc/self/fd", ec), end; !ec && it != end; it.increment(ec)) {
    const int fd = std::atoi(it->path().filename().c_str());
    if (f(fd)) return fd;
  }
  return -1;
}
}  // namespace

int connectFrom(const std::string& from, int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  ::inet_pton(AF_INET, from.c_str(), &a.sin_addr);
  ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  ::inet_pton(AF_INET, "127.0.0.1", &a.sin_addr);
  a.sin_port = htons(static_cast<unsigned short>(port));
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) return fd;
  ::close(fd);
  return -1;
}

bool closedByFarEnd(int socket, std::chrono::milliseconds wait) {
  pollfd p{socket, POLLIN, 0};
  char b;
  return ::poll(&p, 1, static_cast<int>(wait.count())) == 1 && ::recv(socket, &b, 1, MSG_DONTWAIT) <= 0;
}

int socketTo(int port) {
  return findDescriptor([port](int fd) {
    sockaddr_in peer{};
    socklen_t size = sizeof peer;
    return ::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &size) == 0 && peer.sin_family == AF_INET &&
           ntohs(peer.sin_port) == port;
  });
}

int farEndOf(int socket) {
  sockaddr_storage local{};
  socklen_t localSize = sizeof local;
  if (::getsockname(socket, reinterpret_cast<sockaddr*>(&local), &localSize) != 0) return -1;
  return findDescriptor([&](int fd) {
    sockaddr_storage peer{};
    socklen_t peerSize = sizeof peer;
    return fd != socket && ::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerSize) == 0 &&
           peerSize == localSize && std::memcmp(&peer, &local, localSize) == 0;
  });
}

std::optional<KeepAliveOptions> keepAliveOf(int socket) {
  KeepAliveOptions o;
  int on = 0;
  socklen_t size = sizeof(int);
  if (::getsockopt(socket, SOL_SOCKET, SO_KEEPALIVE, &on, &size) != 0) return std::nullopt;
  o.on = on != 0;
  if (::getsockopt(socket, IPPROTO_TCP, TCP_KEEPIDLE, &o.idleSeconds, &size) != 0 ||
      ::getsockopt(socket, IPPROTO_TCP, TCP_KEEPINTVL, &o.intervalSeconds, &size) != 0 ||
      ::getsockopt(socket, IPPROTO_TCP, TCP_KEEPCNT, &o.probes, &size) != 0)
    return std::nullopt;
  return o;
}

int socketsOpenHere() {
  int count = 0;
  findDescriptor([&count](int fd) {
    std::error_code ec;
    const auto target = std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(fd), ec);
    if (!ec && target.native().starts_with("socket:")) ++count;
    return false;
  });
  return count;
}

std::vector<std::string> socketsAChildInherits() {
  ChildProcess shell;
  if (!shell.start({"/bin/sh", "-c", "for f in /proc/$$/fd/*; do readlink \"$f\"; done; echo end"})) return {"<not started>"};
  std::vector<std::string> sockets;
  for (auto line = shell.readLine(); line && *line != "end"; line = shell.readLine())
    if (line->starts_with("socket:")) sockets.push_back(*line);
  return sockets;
}

}  // namespace testsupport
