#pragma once
#include "protocol/socket_handle.h"

// Asio opens and accepts sockets without close-on-exec, so every program
// started afterwards (LibreOffice for a delivery note, say) would inherit
// them and keep a connection or a listening port alive after we close it.
namespace proto {

// Marks `descriptor` close-on-exec; false when the system refused.
bool setCloseOnExec(SocketHandle descriptor);

}  // namespace proto
