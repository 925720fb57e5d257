#include "tests/support/thread_probe.h"

#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>

namespace testsupport {

pid_t currentThreadId() { return ::gettid(); }

bool threadSleeps(pid_t tid) {
  std::ifstream stat("/proc/self/task/" + std::to_string(tid) + "/stat");
  const std::string text{std::istreambuf_iterator<char>(stat), std::istreambuf_iterator<char>()};
  const std::size_t end = text.rfind(')');  // the state follows the name, which may hold blanks
  return end != std::string::npos && end + 2 < text.size() && text[end + 2] == 'S';
}

}  // namespace testsupport
