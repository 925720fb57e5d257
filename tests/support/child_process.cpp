/*
 * Starts a program with posix_spawn, its standard input and output on pipes, and follows it until
 * it is reaped. Output passes from the pipe into pending_, where readLine() cuts it into lines and
 * also records them in lines_; the searching calls are built on readLine(). pid_ is positive only
 * while a child is uncollected, and running() and wait() reset it once they reap. Two free
 * functions read memory and CPU figures from /proc.
 */
#include "tests/support/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace testsupport {

// The pipes are closed last, so a child cleaning up during its grace period can still write its
// output.
ChildProcess::~ChildProcess() {
  if (pid_ > 0 && stopGrace_.count() > 0) {
    ::kill(pid_, SIGTERM);
    // A child that ends in time is reaped here and pid_ becomes -1, which skips the SIGKILL below.
    wait(stopGrace_);
  }
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  // Whatever is left of its group (a script that failed to stop its children).
  if (group_ > 0) ::kill(-group_, SIGKILL);
  if (out_ >= 0) ::close(out_);
  if (in_ >= 0) ::close(in_);
}

bool ChildProcess::start(const std::vector<std::string>& argv, const std::string& errFile) {
  ChildOptions options;
  options.errFile = errFile;
  return start(argv, options);
}

// Fails while an earlier child is uncollected, even if it has already ended: running() or wait()
// must reap it first. argv must not be empty, and argv[0] is not looked up in PATH.
bool ChildProcess::start(const std::vector<std::string>& argv, const ChildOptions& options) {
  if (pid_ > 0) return false;
  int outPipe[2], inPipe[2];
  // Close-on-exec keeps the parent's pipe ends out of the child. A child holding the write end of
  // its own input would never see it close. The dup2 copies on 0 and 1 do not carry the flag.
  if (::pipe2(outPipe, O_CLOEXEC) != 0) return false;
  if (::pipe2(inPipe, O_CLOEXEC) != 0) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
  posix_spawn_file_actions_adddup2(&actions, inPipe[0], 0);
  if (!options.errFile.empty())
    posix_spawn_file_actions_addopen(&actions, 2, options.errFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  if (options.newProcessGroup) {
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    // Group 0 means a new group numbered like the child's pid, which is why group_ takes pid
    // below.
    posix_spawnattr_setpgroup(&attributes, 0);
  }
  // The pointers borrow from argv and options.env, which outlive the spawn call; both arrays must
  // end with a null pointer.
  std::vector<char*> args, envp;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  if (options.env) {
    for (const auto& e : *options.env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
  }
  pid_t pid = -1;
  int rc = posix_spawn(&pid, args[0], &actions, &attributes, args.data(), options.env ? envp.data() : environ);
  posix_spawnattr_destroy(&attributes);
  // The child's two pipe ends are closed next whether or not the spawn worked. A write end left
  // open here would keep readLine() from seeing the end of the output.
  posix_spawn_file_actions_destroy(&actions);
  ::close(outPipe[1]);
  ::close(inPipe[0]);
  if (rc != 0) {
    ::close(outPipe[0]);
    ::close(inPipe[1]);
    return false;
  }
  pid_ = pid;
  group_ = options.newProcessGroup ? pid : -1;
  stopGrace_ = options.stopGrace;
  // A restart drops the old pipes and any unread text, while lines_ keeps the lines of the earlier
  // child.
  if (out_ >= 0) ::close(out_);
  if (in_ >= 0) ::close(in_);
  out_ = outPipe[0];
  in_ = inPipe[1];
  pending_.clear();
  return true;
}

// Finding the child ended also reaps it and discards its status, so a later wait() or exitCode()
// gives -1.
bool ChildProcess::running() {
  if (pid_ <= 0) return false;
  int status = 0;
  if (::waitpid(pid_, &status, WNOHANG) == pid_) {
    pid_ = -1;
    return false;
  }
  return true;
}

std::optional<std::string> ChildProcess::readLine(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    // Buffered lines are served before the pipe and the clock are looked at, so they still come
    // out after the end of output.
    if (auto nl = pending_.find('\n'); nl != std::string::npos) {
      std::string line = pending_.substr(0, nl);
      pending_.erase(0, nl + 1);
      lines_.push_back(line);
      return line;
    }
    if (out_ < 0) return std::nullopt;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return std::nullopt;
    pollfd p{out_, POLLIN, 0};
    // A timeout or an interrupted poll goes round again, and the check of the time left decides
    // whether to stop.
    if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
    char buf[4096];
    ssize_t n = ::read(out_, buf, sizeof buf);
    if (n <= 0) {
      ::close(out_);
      // Marks the end of output for this and later calls. Text after the last newline stays in
      // pending_ and is not returned.
      out_ = -1;
      continue;
    }
    pending_.append(buf, static_cast<std::size_t>(n));
  }
}

// One deadline covers all the lines together. Lines that do not match are consumed, but output()
// still shows them.
std::optional<std::string> ChildProcess::readUntil(const std::function<bool(const std::string&)>& wanted,
                                                   std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return std::nullopt;
    auto line = readLine(left);
    if (!line) return std::nullopt;
    if (wanted(*line)) return line;
  }
}

std::optional<std::string> ChildProcess::waitFor(const std::string& prefix, std::chrono::milliseconds timeout) {
  return readUntil([&](const std::string& line) { return line.starts_with(prefix); }, timeout);
}

std::optional<std::string> ChildProcess::waitForText(const std::string& text, std::chrono::milliseconds timeout) {
  return readUntil([&](const std::string& line) { return line.find(text) != std::string::npos; }, timeout);
}

std::string ChildProcess::output() const {
  std::string all;
  for (const auto& line : lines_) all += line + "\n";
  return all;
}

void ChildProcess::kill(int signal) {
  if (pid_ > 0) ::kill(pid_, signal);
}

bool ChildProcess::waitStopped(std::chrono::milliseconds timeout) {
  if (pid_ <= 0) return false;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    // Without WEXITED an end stays for wait() to collect.
    siginfo_t info{};
    // With WNOHANG the call also returns 0 when there is nothing to report, leaving si_pid at 0,
    // hence the second test. A stop that is reported is used up by this call.
    if (::waitid(P_PID, static_cast<id_t>(pid_), &info, WSTOPPED | WNOHANG) == 0 && info.si_pid == pid_) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(5ms);
  }
}

// Polls because waitpid has no timeout. The child is checked before the clock, so a zero timeout
// still collects one that has ended.
int ChildProcess::wait(std::chrono::milliseconds timeout) {
  if (pid_ <= 0) return -1;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      return status;
    }
    if (std::chrono::steady_clock::now() >= deadline) return -1;
    std::this_thread::sleep_for(5ms);
  }
}

int ChildProcess::exitCode(std::chrono::milliseconds timeout) {
  const int status = wait(timeout);
  if (status == -1) return -1;
  // An exit with 3 gives 3; an end by SIGTERM, signal 15, gives 143.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

bool ChildProcess::writeLine(const std::string& line) {
  if (in_ < 0) return false;
  const std::string text = line + "\n";
  return ::write(in_, text.data(), text.size()) == static_cast<ssize_t>(text.size());
}

void ChildProcess::closeInput() {
  if (in_ >= 0) ::close(in_);
  in_ = -1;
}

// Reads the first word of each line and skips the rest until the key matches. A process that is
// gone has no file to open, so the loop never runs and the result is 0.
long residentKiB(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string key;
  while (status >> key) {
    if (key == "VmRSS:") {
      long kib = 0;
      status >> kib;
      return kib;
    }
    status.ignore(1 << 12, '\n');
  }
  return 0;
}

double cpuSeconds(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string all((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  // The program name stands in parentheses and may itself hold spaces or parentheses, so counting
  // fields starts after the last one.
  auto close = all.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream rest(all.substr(close + 2));
  std::string field;
  double ticks = 0;
  // Fields after the name: state is 3rd; utime 14th and stime 15th overall.
  for (int i = 3; i <= 15 && rest >> field; ++i)
    if (i >= 14) ticks += std::stod(field);
  // With 100 ticks a second, utime 150 and stime 50 give 2.0 seconds.
  return ticks / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

}  // namespace testsupport
