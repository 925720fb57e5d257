#include "protocol/close_on_exec.h"

#include <fcntl.h>

namespace proto {

bool setCloseOnExec(int descriptor) {
  const int flags = ::fcntl(descriptor, F_GETFD);
  return flags >= 0 && ::fcntl(descriptor, F_SETFD, flags | FD_CLOEXEC) == 0;
}

}  // namespace proto
