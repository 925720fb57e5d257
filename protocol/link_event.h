#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "protocol/framing.h"

namespace proto {

// What a transport hands its program. The handler gets a reference valid
// only during the call: it copies what it keeps.
struct LinkEvent {
  // Desk: 1 message, 0 disconnected. Hub: 0 connected, 1 gone, 2 message,
  // 3 and 4 tagged messages acknowledged or not (see DeskListener).
  int kind = -1;
  long long connection = 0;  // hub only
  std::string peer;          // hub only: the desk's address, on connected and message events
  std::string data;          // message bytes
  frame::MessageId id{};     // message id
  std::vector<std::uint64_t> tags;  // hub, kinds 3 and 4
};

}  // namespace proto
