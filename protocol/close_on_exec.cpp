#include "protocol/close_on_exec.h"

#ifdef _WIN32
#include <winsock2.h>
#include <windows.h>
#else
#include <fcntl.h>
#endif

namespace proto {

#ifdef _WIN32
// A socket handle is inheritable unless told otherwise, and a child started
// with inherited handles (QProcess does) would keep it open.
bool setCloseOnExec(SocketHandle descriptor) {
  return SetHandleInformation(reinterpret_cast<HANDLE>(descriptor), HANDLE_FLAG_INHERIT, 0) != 0;
}
#else
bool setCloseOnExec(SocketHandle descriptor) {
  const int flags = ::fcntl(descriptor, F_GETFD);
  return flags >= 0 && ::fcntl(descriptor, F_SETFD, flags | FD_CLOEXEC) == 0;
}
#endif

}  // namespace proto
