/*
 * Detaches the caller from the system's network and brings up loopback in the new namespace,
 * reporting the step that failed with its errno text.
 */
#include "tests/support/network_namespace.h"

#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace reliability {

bool enterPrivateNetwork(std::string* why) {
  auto fail = [&](const char* what) {
    if (why) *why = std::string(what) + ": " + std::strerror(errno);
    return false;
  };
  if (::unshare(CLONE_NEWNET) != 0) return fail("unshare(CLONE_NEWNET)");
  int s = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (s < 0) return fail("socket");
  ifreq req{};
  std::strncpy(req.ifr_name, "lo", IFNAMSIZ - 1);
  // A new namespace starts with lo down. The flags are read first so that adding IFF_UP keeps the
  // others.
  bool ok = ::ioctl(s, SIOCGIFFLAGS, &req) == 0;
  req.ifr_flags |= IFF_UP;
  ok = ok && ::ioctl(s, SIOCSIFFLAGS, &req) == 0;
  ::close(s);
  return ok || fail("bringing up lo");
}

}  // namespace reliability
