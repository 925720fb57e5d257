#pragma once
// A program of the test's own, started with its standard output on a pipe,
// so a test can wait for the line that says it is ready, kill it with any
// signal and start it again. Killed and reaped at the latest on destruction.
#include <sys/types.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

using namespace std::chrono_literals;

struct ChildOptions {
  // The child's whole environment ("NAME=value" each); none: this process's.
  std::optional<std::vector<std::string>> env;
  // Standard error appended to this file (kept for a failing test); empty: inherited.
  std::string errFile;
  // The child leads a process group of its own, killed whole on destruction,
  // so a script that fails to stop cannot leave its own children behind.
  bool newProcessGroup = false;
  // On destruction, SIGTERM and this long to end before SIGKILL (a script
  // that cleans up on SIGTERM); zero: SIGKILL at once.
  std::chrono::milliseconds stopGrace{0};
};

class ChildProcess {
 public:
  ChildProcess() = default;
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // argv[0] is the program's path. Standard error goes to `errFile` when
  // given (kept for a failing test), else it is inherited.
  bool start(const std::vector<std::string>& argv, const std::string& errFile = {});
  bool start(const std::vector<std::string>& argv, const ChildOptions& options);
  bool running();
  pid_t pid() const { return pid_; }

  // The next line of standard output, nothing at the end or after `timeout`.
  std::optional<std::string> readLine(std::chrono::milliseconds timeout = 10s);
  // Lines until one begins with `prefix` (that one given).
  std::optional<std::string> waitFor(const std::string& prefix, std::chrono::milliseconds timeout = 10s);
  // Lines until one contains `text` (that one given).
  std::optional<std::string> waitForText(const std::string& text, std::chrono::milliseconds timeout = 10s);
  // Everything read so far, line by line.
  const std::vector<std::string>& lines() const { return lines_; }
  // The same as one text, each line ended by "\n" (for a failure message).
  std::string output() const;

  void kill(int signal);
  // Waits until the kernel reports the child stopped (SIGSTOP): that comes
  // only once every thread of it has stopped. False after `timeout`.
  bool waitStopped(std::chrono::milliseconds timeout = 10s);
  // Waits for the end; the exit status as waitpid gives it, -1 after `timeout`.
  int wait(std::chrono::milliseconds timeout = 10s);
  // Waits for the end; the exit code, 128 + the signal's number when a signal
  // ended it, -1 after `timeout`.
  int exitCode(std::chrono::milliseconds timeout = 10s);
  // A line on its standard input.
  bool writeLine(const std::string& line);
  // Closes its standard input (programs that run until it closes).
  void closeInput();

 private:
  std::optional<std::string> readUntil(const std::function<bool(const std::string&)>& wanted,
                                       std::chrono::milliseconds timeout);

  pid_t pid_ = -1;
  pid_t group_ = -1;
  std::chrono::milliseconds stopGrace_{0};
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
