// The orderhub program itself, headless: a missing key text stops it with a
// clear message; otherwise it logs on standard output in UTF-8 and ends
// cleanly on SIGTERM and SIGINT.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "platform/files.h"
#include "tests/support/gbk_text.h"
#include "tests/support/temp_dir.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using testsupport::gbk;

class Orderhub {
 public:
  // A copy of the program beside its own setup.ini.
  explicit Orderhub(const std::string& setupIni) {
    fs::copy_file(OD_ORDERHUB_BINARY, dir_.path() / "orderhub");
    EXPECT_TRUE(platform::writeFileAtomically(dir_.path() / "setup.ini", setupIni));
    int out[2], err[2];
    EXPECT_EQ(pipe2(out, O_CLOEXEC), 0);
    EXPECT_EQ(pipe2(err, O_CLOEXEC), 0);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, out[1], 1);
    posix_spawn_file_actions_adddup2(&fa, err[1], 2);
    const std::string program = (dir_.path() / "orderhub").string();
    char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>("--headless"), nullptr};
    EXPECT_EQ(posix_spawn(&pid_, program.c_str(), &fa, nullptr, argv, environ), 0);
    posix_spawn_file_actions_destroy(&fa);
    close(out[1]);
    close(err[1]);
    out_ = out[0];
    err_ = err[0];
  }
  ~Orderhub() {
    if (pid_ > 0 && exitCode(std::chrono::milliseconds(0)) == kRunning) {
      ::kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    close(out_);
    close(err_);
  }
  // Standard output until it holds `text` (or `timeout`).
  std::string outputUntil(const std::string& text, std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    return readUntil(out_, stdout_, text, timeout);
  }
  std::string errors() { return readUntil(err_, stderr_, "\x01", std::chrono::milliseconds(500)); }
  void signal(int s) { ::kill(pid_, s); }
  static constexpr int kRunning = -100;
  int exitCode(std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    const auto until = std::chrono::steady_clock::now() + timeout;
    do {
      int status = 0;
      pid_t r = waitpid(pid_, &status, WNOHANG);
      if (r == pid_) {
        pid_ = -1;
        code_ = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
        return code_;
      }
      if (r < 0) return code_;
      usleep(10000);
    } while (std::chrono::steady_clock::now() < until);
    return kRunning;
  }

 private:
  static std::string readUntil(int fd, std::string& kept, const std::string& text, std::chrono::milliseconds timeout) {
    const auto until = std::chrono::steady_clock::now() + timeout;
    while (kept.find(text) == std::string::npos) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
      pollfd p{fd, POLLIN, 0};
      if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
      char buf[512];
      ssize_t n = read(fd, buf, sizeof buf);
      if (n <= 0) break;
      kept.append(buf, static_cast<std::size_t>(n));
    }
    return kept;
  }
  testsupport::TempDir dir_;
  pid_t pid_ = -1;
  int out_ = -1, err_ = -1;
  int code_ = kRunning;
  std::string stdout_, stderr_;
};

TEST(Headless, WithoutKeyTextItRefusesToStartAndSaysWhy) {
  Orderhub hub("[DATABASE]\nDATA=shop\n");
  EXPECT_EQ(hub.exitCode(), 1);
  EXPECT_NE(hub.errors().find("KEYTEXT"), std::string::npos) << hub.errors();
}

TEST(Headless, LogsInUtf8AndStopsCleanlyOnTerminationSignals) {
  for (int stopSignal : {SIGTERM, SIGINT}) {
    // Port 1 refuses at once: the start-up line is the failure line.
    Orderhub hub("[DATABASE]\nSERVER=127.0.0.1\nPORT=1\nROAD=/tmp/\nKEYTEXT=" + gbk("青松白鹤5172") + "\n");
    const std::string out = hub.outputUntil("\n");
    EXPECT_NE(out.find("  数据库连接失败,20秒后重新连接\n"), std::string::npos) << out;
    EXPECT_EQ(out[4], '-') << "time stamp first: " << out;
    hub.signal(stopSignal);
    EXPECT_EQ(hub.exitCode(), 0) << strsignal(stopSignal);
  }
}

}  // namespace
