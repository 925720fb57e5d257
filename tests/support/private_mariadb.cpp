#include "tests/support/private_mariadb.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <thread>

namespace reliability {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Binding to port 0 makes the system pick one, and getsockname() tells which. Gives 0 when either
// call fails.
int freePort() {
  int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  int port = 0;
  if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) == 0)
    port = ntohs(a.sin_port);
  ::close(s);
  return port;
}

namespace {

int run(const std::string& command) { return std::system(command.c_str()); }

// mariadb-install-db takes seconds; the empty data directory it makes is
// kept once per machine and copied for every server.
bool templateData(fs::path& out, std::string& error) {
  const fs::path base = fs::temp_directory_path() / "od-reliability-mariadb-template";
  const fs::path data = base / "data";
  fs::create_directories(base);
  // Test programs running at once take turns here: the first one installs, the others wait and
  // then find "ready". The lock ends with its descriptor, so a program that dies does not keep it.
  int lock = ::open((base / "lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (lock < 0 || ::flock(lock, LOCK_EX) != 0) {
    error = "template lock";
    return false;
  }
  // "ready" is created only after a successful install. Without it, data left by an interrupted
  // run is removed and made anew.
  bool ok = fs::exists(base / "ready");
  if (!ok) {
    fs::remove_all(data);
    ok = run("mariadb-install-db --no-defaults --datadir='" + data.string() +
             "' --user=root --auth-root-authentication-method=normal --skip-test-db >'" + (base / "install.log").string() +
             "' 2>&1") == 0;
    if (ok) ::close(::open((base / "ready").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
    else error = "mariadb-install-db failed, see " + (base / "install.log").string();
  }
  ::close(lock);
  out = data;
  return ok;
}

}  // namespace

PrivateMariadb::PrivateMariadb() = default;

PrivateMariadb::~PrivateMariadb() {
  for (const auto& [name, value] : savedEnvironment_) {
    if (value)
      ::setenv(name.c_str(), value->c_str(), 1);
    else
      ::unsetenv(name.c_str());
  }
  if (server_.running()) {
    server_.kill(SIGTERM);
    // SIGKILL also ends a server that is still paused, which cannot act on SIGTERM.
    if (server_.wait(10s) == -1) server_.kill(SIGKILL);
  }
}

bool PrivateMariadb::start() {
  fs::path data;
  if (!templateData(data, error_)) return false;
  // Each server writes to its own copy, so the template stays as installed.
  if (run("cp -a '" + data.string() + "' '" + (dir_.path() / "data").string() + "'") != 0) {
    error_ = "copying the template data directory failed";
    return false;
  }
  account_.host = "127.0.0.1";
  // Chosen once per start(), because restart() has to come back on the port clients already know.
  account_.port = freePort();
  account_.user = "odtest";
  account_.password = "od-reliability";
  account_.socket = (dir_.path() / "mysqld.sock").string();
  if (!launch()) return false;
  // Sent as root over the socket, since the account does not exist yet. It is stored in the data
  // directory and so survives a restart().
  const std::string sql = "CREATE USER 'odtest'@'127.0.0.1' IDENTIFIED BY 'od-reliability'; "
                          "GRANT ALL PRIVILEGES ON *.* TO 'odtest'@'127.0.0.1' WITH GRANT OPTION;";
  if (run("mariadb --no-defaults --socket='" + account_.socket + "' -uroot -e \"" + sql + "\"") != 0) {
    error_ = "the test account was refused";
    return false;
  }
  return true;
}

bool startReplicated(PrivateMariadb& primary, PrivateMariadb& replica, std::string& error) {
  primary.setOptions({"--log-bin=primary-bin", "--server-id=1", "--binlog-format=ROW"});
  replica.setOptions({"--server-id=2", "--relay-log=replica-relay"});
  if (!primary.start()) return error = "primary: " + primary.error(), false;
  if (!replica.start()) return error = "replica: " + replica.error(), false;
  testsupport::SqlSession p(primary.server(), "");
  const auto status = p.rows("SHOW MASTER STATUS");
  if (status.size() != 1 || !status[0][0] || !status[0][1]) return error = "no binary log: " + p.error(), false;
  testsupport::SqlSession r(replica.server(), "");
  const auto& a = primary.server();
  if (!r.exec("CHANGE MASTER TO MASTER_HOST='127.0.0.1', MASTER_PORT=" + std::to_string(a.port) +
              ", MASTER_USER=" + r.quote(a.user) + ", MASTER_PASSWORD=" + r.quote(a.password) +
              ", MASTER_LOG_FILE=" + r.quote(*status[0][0]) + ", MASTER_LOG_POS=" + *status[0][1] +
              ", MASTER_CONNECT_RETRY=1; START SLAVE"))
    return error = "replica: " + r.error(), false;
  return true;
}

bool PrivateMariadb::launch() {
  const std::string d = dir_.path().string();
  std::vector<std::string> args = {"/usr/sbin/mariadbd", "--no-defaults", "--datadir=" + d + "/data",
                                   "--socket=" + account_.socket, "--port=" + std::to_string(account_.port),
                                   "--bind-address=127.0.0.1", "--user=root", "--pid-file=" + d + "/mysqld.pid",
                                   "--skip-name-resolve", "--max-connections=2000"};
  args.insert(args.end(), options_.begin(), options_.end());
  if (!server_.start(args, d + "/mysqld.log")) {
    error_ = "mariadbd did not start";
    return false;
  }
  return waitReady();
}

bool PrivateMariadb::waitReady() {
  // 300 rounds with 100 ms pauses make about 30 s, plus the time the pings take. A server that
  // exited ends the wait at once.
  for (int i = 0; i < 300; ++i) {
    if (!server_.running()) {
      error_ = "mariadbd exited, see " + (dir_.path() / "mysqld.log").string();
      return false;
    }
    if (run("mariadb-admin --no-defaults --socket='" + account_.socket + "' -uroot ping >/dev/null 2>&1") == 0)
      return true;
    std::this_thread::sleep_for(100ms);
  }
  error_ = "mariadbd not ready after 30 s";
  return false;
}

bool PrivateMariadb::restart() {
  // A second server must not run on the same data directory, so the old one has to be gone first.
  if (server_.running()) return false;
  return launch();
}

void PrivateMariadb::kill(int signal) {
  server_.kill(signal);
  // Waits for the exit so that restart() can follow directly.
  server_.wait(30s);
}

bool PrivateMariadb::pause() {
  // A frozen server keeps its connections open but answers nothing, unlike a killed one, whose
  // connections the system closes.
  server_.kill(SIGSTOP);
  if (server_.waitStopped(30s)) return true;
  error_ = "mariadbd did not stop on SIGSTOP";
  return false;
}

void PrivateMariadb::resume() { server_.kill(SIGCONT); }

void PrivateMariadb::exportEnvironment() {
  const std::pair<const char*, std::string> values[] = {
      {"OD_TEST_MYSQL_HOST", account_.host},         {"OD_TEST_MYSQL_PORT", std::to_string(account_.port)},
      {"OD_TEST_MYSQL_USER", account_.user},         {"OD_TEST_MYSQL_PASS", account_.password},
      {"OD_TEST_MYSQL_SOCKET", account_.socket},
  };
  for (const auto& [name, value] : values) {
    // Old values are saved during the first call only: after it the list holds all five. A second
    // call would otherwise save this server's own values as the old ones. A variable that was not
    // set is kept as nullopt and unset again later.
    if (savedEnvironment_.size() < std::size(values)) {
      const char* old = std::getenv(name);
      savedEnvironment_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    }
    ::setenv(name, value.c_str(), 1);
  }
}

}  // namespace reliability
