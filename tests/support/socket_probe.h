#pragma once
// Plain loopback connections for tests of listeners: from any 127/8
// address (Linux takes them all without setup), and the far end of one when
// it lives in this process, so a test can read the options it was given.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

// A connection from `from` to 127.0.0.1:`port` that sends nothing, or -1.
int connectFrom(const std::string& from, int port);
// True when the far end closed `socket` within `wait`, sending nothing first.
bool closedByFarEnd(int socket, std::chrono::milliseconds wait = std::chrono::seconds(5));

// This process's socket connected to `port` on loopback (the first), or -1.
int socketTo(int port);
// This process's socket whose peer is the local end of `socket`, or -1.
int farEndOf(int socket);

// What the kernel has taken in on `socket` so far, in bytes, and how much of
// it this process has not read yet: together they show that bytes sent to a
// socket of this process were read by it (socket_traffic.cpp).
std::uint64_t bytesReceivedOn(int socket);
int unreadBytesOn(int socket);

struct KeepAliveOptions {
  bool on = false;
  int idleSeconds = 0, intervalSeconds = 0, probes = 0;
  bool operator==(const KeepAliveOptions&) const = default;
};
std::optional<KeepAliveOptions> keepAliveOf(int socket);

// How many sockets this process has open.
int socketsOpenHere();
// The sockets ("socket:[inode]") a program started now finds open: those
// not marked close-on-exec.
std::vector<std::string> socketsAChildInherits();

}  // namespace testsupport
