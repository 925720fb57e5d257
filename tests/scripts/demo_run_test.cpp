// scripts/demo as a user starts it on a machine without a display: its own
// MariaDB with the demo shop, the HTTP server, the tracking stand-in and the
// headless hub on the real ports; a desk logs in with a printed account,
// scripts/demo-order rings it, SIGTERM stops everything and a second start
// finds the same shop.
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "protocol/messages.h"
#include "protocol/order_rows.h"
#include "tests/support/desk_peer.h"
#include "tests/support/temp_dir.h"

extern char** environ;

namespace {

using namespace std::chrono_literals;

bool portListening(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  ::close(fd);
  return ok;
}

// The environment of this test without a display, plus the demo's places.
std::vector<std::string> demoEnvironment(const std::string& home) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    if (entry.rfind("DISPLAY=", 0) == 0 || entry.rfind("WAYLAND_DISPLAY=", 0) == 0) continue;
    env.push_back(entry);
  }
  env.push_back("OD_DEMO_BUILD=" OD_BUILD_DIR);
  env.push_back("OD_DEMO_HOME=" + home);
  return env;
}

class Process {
 public:
  Process(const std::vector<std::string>& args, const std::vector<std::string>& env) {
    std::vector<char*> argv, envp;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    int fds[2];
    EXPECT_EQ(pipe2(fds, O_CLOEXEC), 0);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, fds[1], 1);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    // A group of its own: a demo that fails to stop can still be ended whole.
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attr, 0);
    EXPECT_EQ(posix_spawn(&pid_, argv[0], &fa, &attr, argv.data(), envp.data()), 0);
    group_ = pid_;
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&fa);
    ::close(fds[1]);
    out_ = fds[0];
  }
  ~Process() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      if (exitCode(30s) == kRunning) {
        ::kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
      }
    }
    // Whatever of its group is left (a demo that failed to stop its servers).
    if (group_ > 0) ::kill(-group_, SIGKILL);
    ::close(out_);
  }
  // Standard output (everything so far) once it holds `text`, or at `timeout`.
  std::string outputUntil(const std::string& text, std::chrono::milliseconds timeout) {
    const auto until = std::chrono::steady_clock::now() + timeout;
    while (output_.find(text) == std::string::npos && std::chrono::steady_clock::now() < until) {
      pollfd p{out_, POLLIN, 0};
      if (poll(&p, 1, 100) <= 0) continue;
      char buffer[4096];
      const ssize_t n = read(out_, buffer, sizeof buffer);
      if (n <= 0) break;
      output_.append(buffer, static_cast<std::size_t>(n));
    }
    return output_;
  }
  void signal(int s) { ::kill(pid_, s); }
  static constexpr int kRunning = -100;
  int exitCode(std::chrono::milliseconds timeout) {
    const auto until = std::chrono::steady_clock::now() + timeout;
    do {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      usleep(20000);
    } while (std::chrono::steady_clock::now() < until);
    return kRunning;
  }

 private:
  pid_t pid_ = -1;
  pid_t group_ = -1;
  int out_ = -1;
  std::string output_;
};

std::string readFile(const std::string& path) {
  std::ifstream in(path);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  while (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

const std::string kReady = "Ctrl-C stops everything.";

TEST(Demo, StartsHeadlessServesADeskAndStopsCleanly) {
  if (portListening(3123) || portListening(3124)) GTEST_SKIP() << "ports 3123/3124 are taken (a hub or demo runs)";
  testsupport::TempDir home;
  const auto env = demoEnvironment(home.path().string());
  const std::string demo = OD_SOURCE_DIR "/scripts/demo";
  std::string firstShop;
  {
    Process run({demo, "--no-build", "--orders", "200"}, env);
    const std::string out = run.outputUntil(kReady, 120s);
    ASSERT_NE(out.find(kReady), std::string::npos) << out;
    EXPECT_NE(out.find("creating the demo shop (200 orders)"), std::string::npos) << out;
    EXPECT_NE(out.find("admin / admin123"), std::string::npos);
    EXPECT_NE(out.find("kefu  / kefu2024"), std::string::npos);
    EXPECT_NE(out.find("数据库连接成功"), std::string::npos) << "the hub logs on the terminal";

    testsupport::DeskPeer desk(readFile(home.path().string() + "/state/keytext"));
    ASSERT_TRUE(desk.connect(3124));
    ASSERT_EQ(desk.login("kefu", "kefu2024").value_or(""), proto::msg::buildLoginOk());

    Process order({OD_SOURCE_DIR "/scripts/demo-order"}, env);
    ASSERT_EQ(order.exitCode(30s), 0);
    const auto message = desk.nextWith("neworder|", 10s);
    ASSERT_TRUE(message);
    const auto summary = proto::msg::parseNewOrder(*message);
    ASSERT_TRUE(summary);
    const std::string sn = (*summary)[proto::OrderField::OrderSn];
    EXPECT_NE(run.outputUntil("新订单：" + sn, 10s).find("新订单：" + sn), std::string::npos);
    firstShop = sn;

    run.signal(SIGTERM);
    EXPECT_NE(run.exitCode(30s), Process::kRunning);
    EXPECT_TRUE(desk.waitDisconnected(5s));
  }
  EXPECT_FALSE(portListening(3124));
  EXPECT_FALSE(portListening(3123));
  EXPECT_FALSE(std::ifstream(home.path().string() + "/run/demo.env").good()) << "demo-order knows it stopped";

  // The second start keeps the shop, the order placed included.
  Process again({demo, "--no-build"}, env);
  const std::string out = again.outputUntil(kReady, 120s);
  ASSERT_NE(out.find(kReady), std::string::npos) << out;
  EXPECT_EQ(out.find("creating the demo shop"), std::string::npos) << out;
  testsupport::DeskPeer desk(readFile(home.path().string() + "/state/keytext"));
  ASSERT_TRUE(desk.connect(3124));
  ASSERT_EQ(desk.login("admin", "admin123").value_or(""), proto::msg::buildLoginOk());
  // The backlog is empty: the order reached a desk the first time.
  EXPECT_FALSE(std::ifstream(home.path().string() + "/state/www/temp/orderdesk/neworders.txt").good());
  Process count({"/usr/bin/mariadb", "--no-defaults", "--socket=" + home.path().string() + "/state/mariadb/mysqld.sock",
                 "-uroot", "-N", "ecshop_demo", "-e",
                 "SELECT COUNT(*) FROM ecs_order_info WHERE order_sn = '" + firstShop + "'"},
                env);
  EXPECT_EQ(count.outputUntil("\n", 10s), "1\n");
}

}  // namespace
