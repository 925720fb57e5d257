#pragma once
// Another thread of this process seen from a test: whether it sleeps (as
// one waiting on a condition variable or for events does), read from
// /proc, so a test can go on once it waits instead of after a fixed time.
#include <sys/types.h>

namespace testsupport {

// The calling thread's id, for threadSleeps.
pid_t currentThreadId();
// Whether thread `tid` of this process is asleep (state S).
bool threadSleeps(pid_t tid);

}  // namespace testsupport
