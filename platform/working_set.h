#pragma once

namespace platform {

// Hand memory the process no longer uses back to the system (the Windows
// SetProcessWorkingSetSize(-1, -1) call stands for this).
void trimWorkingSet();

}  // namespace platform
