// A helper process for the fault tests, so that a test can kill a desk or
// hold more connections than one process may open:
//   reliability_peer login PORT USER PASSWORD [HOST]   a desk logged in ("in" once it is)
//   reliability_peer idle PORT COUNT            connections that never log in ("open N")
// Either runs until its standard input closes or it is killed.
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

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

int idle(int port, int count) {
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
    if (::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
      ::close(s);
      break;
    }
    sockets.push_back(s);
  }
  std::cout << "open " << sockets.size() << std::endl;
  waitForInputEnd();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "login" && (argc == 5 || argc == 6))
    return login(std::atoi(argv[2]), argv[3], argv[4], argc == 6 ? argv[5] : "127.0.0.1");
  if (mode == "idle" && argc == 4) return idle(std::atoi(argv[2]), std::atoi(argv[3]));
  std::cerr << "usage: reliability_peer login PORT USER PASSWORD [HOST] | idle PORT COUNT\n";
  return 2;
}
