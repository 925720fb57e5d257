#pragma once
// A MariaDB server of the test's own (data in a temporary directory, TCP on
// loopback), which a test may kill and start again on the same port. The
// tests' shared server is never touched.
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_database.h"

namespace reliability {

class PrivateMariadb {
 public:
  PrivateMariadb();
  ~PrivateMariadb();  // stops the server

  // Installs (from a template made once per machine) and starts the server
  // with the test account; false (and error()) when that fails.
  bool start();
  // More server options for start() and restart() ("--log-bin=...", "--server-id=2").
  void setOptions(std::vector<std::string> options) { options_ = std::move(options); }
  // The data directory (a replica's relay logs, a primary's binary logs live there).
  std::string dataDir() const { return (dir_.path() / "data").string(); }
  // Starts it again on the same port and data after kill().
  bool restart();
  // Sends `signal` and waits for the server's end.
  void kill(int signal);
  // SIGSTOP, returning once every thread of the server has stopped: until
  // then a thread may still answer a statement sent after the signal.
  bool pause();
  // SIGCONT.
  void resume();
  bool running() { return server_.running(); }
  const std::string& error() const { return error_; }

  // Where the test account reaches it (as OD_TEST_MYSQL_* would say).
  const testsupport::MysqlServer& server() const { return account_; }
  // Points OD_TEST_MYSQL_* of this process at it (for the hub harness)
  // until destruction, which puts back what was there.
  void exportEnvironment();

 private:
  bool launch();
  bool waitReady();
  testsupport::TempDir dir_;
  testsupport::ChildProcess server_;
  testsupport::MysqlServer account_;
  std::string error_;
  std::vector<std::string> options_;
  std::vector<std::pair<std::string, std::optional<std::string>>> savedEnvironment_;
};

// A free TCP port on 127.0.0.1.
int freePort();

// Two servers where the second is a replica of the first by MariaDB's own
// replication (binary log on the primary, CHANGE MASTER TO on the replica),
// from the primary's present position on: a database made afterwards
// reaches the replica with all that is written to it. Both started here.
bool startReplicated(PrivateMariadb& primary, PrivateMariadb& replica, std::string& error);

}  // namespace reliability
