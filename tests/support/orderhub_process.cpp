#include "tests/support/orderhub_process.h"

#include <signal.h>

#include <filesystem>

#include "platform/files.h"

namespace reliability {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

OrderhubProcess::OrderhubProcess(const std::string& binary, const testsupport::MysqlServer& db,
                                 const std::string& database, const std::string& keyText) {
  fs::copy_file(binary, dir_.path() / "orderhub");
  fs::create_directories(www());
  platform::writeFileAtomically(
      dir_.path() / "setup.ini",
      "[DATABASE]\nDATA=" + database + "\nSERVER=" + db.host + "\nNAME=" + db.user + "\nPASS=" + db.password +
          "\nPORT=" + std::to_string(db.port) + "\nROAD=" + www() + "/\nKEYTEXT=" + keyText + "\n");
}

std::string OrderhubProcess::www() const { return (dir_.path() / "www").string(); }

std::string OrderhubProcess::logFile() const { return (dir_.path() / "hub.err").string(); }

bool OrderhubProcess::start() {
  hub_ = std::make_unique<testsupport::ChildProcess>();
  return hub_->start({(dir_.path() / "orderhub").string(), "--headless"}, logFile());
}

bool OrderhubProcess::startAndWaitReady() { return start() && hub_->waitForText("数据库连接成功", 30s).has_value(); }

int OrderhubProcess::stop() {
  if (!hub_) return -1;
  hub_->kill(SIGTERM);
  const int code = hub_->exitCode(30s);
  hub_.reset();
  return code;
}

void OrderhubProcess::drain() {
  if (hub_)
    while (hub_->readLine(0ms)) {
    }
}

}  // namespace reliability
