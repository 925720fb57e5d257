// A helper process for the fault tests, so that a test can kill a desk or
// hold more connections than one process may open:
//   reliability_peer login PORT USER PASSWORD [HOST]   a desk logged in ("in" once it is)
//   reliability_peer idle PORT COUNT [SOURCES]  connections that never log in ("open N"), from
//                                               127.1.x.y, SOURCES addresses in turn (default 127.0.0.1)
//   reliability_peer flood PORT COUNT BYTES     as many, then all at once each sends the first BYTES of
//                                               a message announcing 64 MiB ("open N", then
//                                               "sent TOTAL closed C": C ended by the hub)
// Each runs until its standard input closes or it is killed.
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "protocol/framing.h"
#include "tests/support/desk_peer.h"
#include "tests/support/gbk_text.h"

namespace {

void waitForInputEnd() {
  while (std::getchar() != EOF) {
  }
}

int login(int port, const std::string& user, const std::string& password, const std::string& host) {
  testsupport::DeskPeer desk(testsupport::gbk("青松白鹤5172"));
  if (!desk.connect(port, host)) {
    std::cout << "refused" << std::endl;
    return 1;
  }
  auto answer = desk.login(user, password);
  std::cout << (answer && answer->rfind("loginok|", 0) == 0 ? "in" : "not in") << std::endl;
  waitForInputEnd();
  return 0;
}

// The n-th of the source addresses 127.1.0.1, 127.1.0.2, ... (host order).
in_addr_t sourceAddress(int n) { return (127u << 24) | (1u << 16) | static_cast<in_addr_t>(n / 250 << 8) | (n % 250 + 1); }

std::vector<int> openConnections(int port, int count, int sources = 0) {
  rlimit r{};
  ::getrlimit(RLIMIT_NOFILE, &r);
  r.rlim_cur = r.rlim_max;
  ::setrlimit(RLIMIT_NOFILE, &r);
  std::vector<int> sockets;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<unsigned short>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  for (int i = 0; i < count; ++i) {
    int s = ::socket(AF_INET, SOCK_STREAM, 0);
    if (s < 0) break;
    if (sources > 0) {
      sockaddr_in from{};
      from.sin_family = AF_INET;
      from.sin_addr.s_addr = htonl(sourceAddress(i % sources));
      ::bind(s, reinterpret_cast<sockaddr*>(&from), sizeof from);
    }
    if (::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
      ::close(s);
      break;
    }
    sockets.push_back(s);
  }
  std::cout << "open " << sockets.size() << std::endl;
  return sockets;
}

int idle(int port, int count, int sources) {
  openConnections(port, count, sources);
  waitForInputEnd();
  return 0;
}

// Ended: the hub reset or closed it.
bool ended(int s) {
  char b[256];
  const ssize_t n = ::recv(s, b, sizeof b, MSG_DONTWAIT);
  return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
}

int flood(int port, int count, std::size_t bytes) {
  namespace frame = proto::frame;
  const std::size_t largest = static_cast<std::size_t>(frame::kMaxTotal) - 27;
  std::string wire = frame::encodeMessage(frame::idFromNumber(11), std::string(largest, 'x'));
  wire.resize(std::min(bytes, wire.size()));
  std::vector<int> sockets = openConnections(port, count);
  for (int s : sockets) ::fcntl(s, F_SETFL, ::fcntl(s, F_GETFL) | O_NONBLOCK);

  // All at once: each socket is written whenever it takes bytes.
  std::vector<std::size_t> offset(sockets.size(), 0);
  std::vector<bool> done(sockets.size(), false), closed(sockets.size(), false);
  std::size_t total = 0, left = sockets.size();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (left > 0 && std::chrono::steady_clock::now() < deadline) {
    std::vector<pollfd> fds;
    std::vector<std::size_t> which;
    for (std::size_t i = 0; i < sockets.size(); ++i)
      if (!done[i]) {
        fds.push_back({sockets[i], POLLOUT, 0});
        which.push_back(i);
      }
    if (::poll(fds.data(), fds.size(), 1000) <= 0) continue;
    for (std::size_t k = 0; k < fds.size(); ++k) {
      if (fds[k].revents == 0) continue;
      const std::size_t i = which[k];
      const ssize_t n = ::send(sockets[i], wire.data() + offset[i], wire.size() - offset[i], MSG_NOSIGNAL);
      if (n > 0) {
        offset[i] += static_cast<std::size_t>(n);
        total += static_cast<std::size_t>(n);
      }
      const bool failed = n < 0 && errno != EAGAIN && errno != EWOULDBLOCK;
      if (failed) closed[i] = true;
      if (failed || offset[i] == wire.size()) {
        done[i] = true;
        --left;
      }
    }
  }
  // Those that sent everything: did the hub end them too (within 5 s)?
  std::size_t ends = 0;
  for (int round = 0; round < 50; ++round) {
    ends = 0;
    for (std::size_t i = 0; i < sockets.size(); ++i) {
      if (!closed[i] && ended(sockets[i])) closed[i] = true;
      ends += closed[i];
    }
    if (ends == sockets.size()) break;
    ::poll(nullptr, 0, 100);
  }
  std::cout << "sent " << total << " closed " << ends << std::endl;
  waitForInputEnd();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "login" && (argc == 5 || argc == 6))
    return login(std::atoi(argv[2]), argv[3], argv[4], argc == 6 ? argv[5] : "127.0.0.1");
  if (mode == "idle" && (argc == 4 || argc == 5))
    return idle(std::atoi(argv[2]), std::atoi(argv[3]), argc == 5 ? std::atoi(argv[4]) : 0);
  if (mode == "flood" && argc == 5)
    return flood(std::atoi(argv[2]), std::atoi(argv[3]), std::strtoull(argv[4], nullptr, 10));
  std::cerr << "usage: reliability_peer login PORT USER PASSWORD [HOST] | idle PORT COUNT [SOURCES] | flood PORT COUNT BYTES\n";
  return 2;
}
