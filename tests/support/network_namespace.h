#pragma once
// Moves the calling thread (and every thread and process it starts later)
// into a network namespace of its own with loopback up, so a test can use
// the hub's fixed ports without meeting anybody else's. Call it before the
// test starts any thread. False when the system does not allow it.
#include <string>

namespace reliability {

bool enterPrivateNetwork(std::string* why = nullptr);

}  // namespace reliability
