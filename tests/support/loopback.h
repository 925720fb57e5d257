#pragma once
// Plain TCP on 127.0.0.1 for the fault tests and the load tool: what the
// web shop's hook does, and connections that speak no protocol at all.
#include <chrono>
#include <string>
#include <string_view>

namespace reliability {

// A connected socket, or -1.
int connectLoopback(int port);
// Everything, ignoring errors (a peer that closed is what some tests want).
void sendAll(int socket, std::string_view bytes);
// One new-order notice as the shop sends it: connect, send, read until the
// hub closes. Gives what the hub answered ("ok" or nothing).
std::string sendNotice(int port, const std::string& orderSn, std::chrono::seconds wait = std::chrono::seconds(60));

}  // namespace reliability
