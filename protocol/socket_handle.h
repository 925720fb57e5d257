#pragma once
// What Asio's native_handle() is for a socket: a descriptor on POSIX, a
// SOCKET (a handle) on Windows.
#include <cstdint>

namespace proto {

#ifdef _WIN32
using SocketHandle = std::uintptr_t;
#else
using SocketHandle = int;
#endif

}  // namespace proto
