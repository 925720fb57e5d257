/*
 * Opens blocking TCP connections to loopback and plays the shop's side of one new-order notice
 * over them.
 */
#include "tests/support/loopback.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "protocol/messages.h"

namespace reliability {

int connectLoopback(int port) {
  int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (s < 0) return -1;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<unsigned short>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    ::close(s);
    return -1;
  }
  return s;
}

void sendAll(int socket, std::string_view bytes) {
  while (!bytes.empty()) {
    // send() may take only part: of 10 bytes with 4 taken, the loop goes on with 6. MSG_NOSIGNAL
    // turns a closed peer into an error instead of a SIGPIPE that would end the test program.
    ssize_t n = ::send(socket, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

std::string sendNotice(int port, const std::string& orderSn, std::chrono::seconds wait) {
  const int s = connectLoopback(port);
  if (s < 0) return {};
  // The limit holds for each recv(), not for the whole exchange. Running into it ends the loop as
  // a close does, and 0 means no limit.
  timeval limit{static_cast<time_t>(wait.count()), 0};
  ::setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  sendAll(s, proto::msg::buildNewOrderNotice(orderSn));
  std::string answer;
  char buf[16];
  ssize_t n;
  while ((n = ::recv(s, buf, sizeof buf, 0)) > 0) answer.append(buf, static_cast<std::size_t>(n));
  ::close(s);
  return answer;
}

}  // namespace reliability
