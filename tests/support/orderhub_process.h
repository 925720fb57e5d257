#pragma once
// The real orderhub, headless, as a child process over a setup.ini naming
// a test database, with an exchange directory of its own: started, stopped
// and started again by a test (its fixed ports: run it in a network
// namespace of the test's own).
#include <memory>
#include <string>

#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_database.h"

namespace reliability {

class OrderhubProcess {
 public:
  // `binary`: the orderhub to copy beside the setup.ini.
  OrderhubProcess(const std::string& binary, const testsupport::MysqlServer& db, const std::string& database,
                  const std::string& keyText);
  std::string www() const;      // the exchange directory
  std::string logFile() const;  // its standard error
  // Started; does not wait.
  bool start();
  // Started and its database outcome logged: the desk port is open.
  bool startAndWaitReady();
  // SIGTERM; its exit code (-1 when it did not end).
  int stop();
  // Reads what it wrote on standard output so far, so its pipe never fills.
  void drain();

 private:
  testsupport::TempDir dir_;
  std::unique_ptr<testsupport::ChildProcess> hub_;
};

}  // namespace reliability
