#pragma once
// The process's open-file descriptors: how many it may hold and holds.

namespace platform {

// Raises the soft limit to the hard one (a service manager or shell often
// leaves 1024, far fewer than a hub with many desks needs); gives the soft
// limit in force afterwards.
long raiseDescriptorLimit();
long descriptorLimit();
// Descriptors open now; 0 when unknown.
long openDescriptors();

}  // namespace platform
