#pragma once
// orderhub with its console window, started as the program starts it, over
// a setup.ini of the test's own that names the test MariaDB. The close
// question and the end of the process are recorded instead of acted on.
#include <memory>
#include <string>

#include "hub/windowed_hub.h"
#include "tests/support/desk_peer.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_database.h"

namespace hubwindowtest {

const std::string& keyText();

struct RunningHub {
  std::unique_ptr<testsupport::TestDatabase> db;
  testsupport::TempDir dir;
  bool answerQuit = false;
  int askedQuit = 0;
  int ended = 0;
  std::unique_ptr<hub::WindowedHub> hub;

  // `database`: the DATA setting; empty means the test database itself.
  // False (with a warning) when the test server or the hub refuses.
  bool start(const std::string& database = {});
  hub::HubWindow& window() { return hub->window(); }

  // A desk logged in under a new account `user` (GBK), password "pw".
  std::unique_ptr<testsupport::DeskPeer> desk(const std::string& user);
  // One notice on the new-order port; what the hub answered.
  std::string notice(const std::string& bytes);
  // Sessions on the test database other than the test's own.
  int hubSessions();
};

}  // namespace hubwindowtest
