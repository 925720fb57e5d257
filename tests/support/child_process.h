#pragma once
// A program of the test's own, started with its standard output on a pipe,
// so a test can wait for the line that says it is ready, kill it with any
// signal and start it again. Killed and reaped at the latest on destruction.
#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

using namespace std::chrono_literals;

class ChildProcess {
 public:
  ChildProcess() = default;
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // argv[0] is the program's path. Standard error goes to `errFile` when
  // given (kept for a failing test), else it is inherited.
  bool start(const std::vector<std::string>& argv, const std::string& errFile = {});
  bool running();
  pid_t pid() const { return pid_; }

  // The next line of standard output, nothing at the end or after `timeout`.
  std::optional<std::string> readLine(std::chrono::milliseconds timeout = 10s);
  // Lines until one begins with `prefix` (that one given).
  std::optional<std::string> waitFor(const std::string& prefix, std::chrono::milliseconds timeout = 10s);
  // Everything read so far, line by line.
  const std::vector<std::string>& lines() const { return lines_; }

  void kill(int signal);
  // Waits for the end; the exit status as waitpid gives it, -1 after `timeout`.
  int wait(std::chrono::milliseconds timeout = 10s);
  // A line on its standard input.
  bool writeLine(const std::string& line);
  // Closes its standard input (programs that run until it closes).
  void closeInput();

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  int in_ = -1;
  std::string pending_;
  std::vector<std::string> lines_;
};

// The resident memory of a process in KiB (VmRSS), 0 when unknown.
long residentKiB(pid_t pid);
// User plus system CPU seconds a process has used.
double cpuSeconds(pid_t pid);

}  // namespace testsupport
