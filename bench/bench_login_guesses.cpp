// How many password guesses the hub lets through: attackers of six kinds
// send wrong passwords through the hub's own login flow (SessionDispatcher,
// the login throttle, the check against ecs_admin_user on the test
// MariaDB) on a clock moved second by second, each connection sending its
// next guess the moment the answer to its last one is out. The held
// answers go out as the hub's timer sends them (releaseHeldLogins), here once a second.
// Prints guesses checked in the first minute, the first 10 minutes and the
// first hour. Needs the test MariaDB (OD_TEST_MYSQL_*).
#include <cstdio>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "hub/core/change_lane.h"
#include "hub/core/clock.h"
#include "hub/core/database_link.h"
#include "hub/core/exchange_directory.h"
#include "hub/core/hub_log.h"
#include "hub/core/hub_state.h"
#include "hub/core/hub_texts.h"
#include "hub/core/login_lane.h"
#include "hub/core/read_workers.h"
#include "hub/core/session_dispatcher.h"
#include "hub/core/waiting_journal.h"
#include "protocol/desk_listener.h"
#include "protocol/framing.h"
#include "protocol/link_event.h"
#include "protocol/messages.h"
#include "protocol/payload_cipher.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_database.h"

namespace {

struct Attack {
  const char* what;
  int connections;
  bool newNamePerGuess;     // spraying names; else one name
  bool addressPerConnection;  // from as many addresses; else one
};

// Counts the refusals logged: one per guess checked (a login told to try
// again later was not checked).
struct CountingLog final : hub::LogSink {
  long lines = 0;
  void logLine(const std::string& line) override {
    if (line.find(hub::text::kWrongPasswordLog) != std::string::npos ||
        line.find(hub::text::kNoSuchUserLog) != std::string::npos)
      ++lines;
  }
};

// The hub's login path without its sockets: answers go to connections that
// do not exist, and the throttle tells whether a connection still waits.
struct LoginHub {
  explicit LoginHub(const hub::db::ConnectParams& params)
      : logins(params, log), changes(params, exchange, cipher, listener, state, log) {
    logins.link().open();
    logins.start();
  }
  // Returns once every check given so far has been answered: the lane
  // takes them in turn.
  void checked() {
    std::promise<void> done;
    logins.check("", "", [&](hub::LoginVerdict) { done.set_value(); });
    done.get_future().wait();
  }
  bool waiting(long long connection) {
    hub::MutexLock held(state.lock);
    return state.throttle.isHolding(connection) || state.loginsChecking.contains(connection);
  }

  hub::ManualClock clock{0};
  CountingLog sink;
  hub::HubLog log{clock, sink};
  proto::PayloadCipher cipher{"bench-login-guesses"};
  testsupport::TempDir dir;
  hub::ExchangeDirectory exchange{dir.road(), cipher, log};
  proto::DeskListener listener;  // not listening
  hub::WaitingJournal noticeJournal{dir.road() + "notices.journal", cipher, log};
  hub::HubState state{listener, nullptr, exchange, noticeJournal, log};
  hub::LoginLane logins;
  hub::ReadWorkers reads{exchange, listener, log};
  hub::ChangeLane changes;
  hub::SessionDispatcher dispatcher{state, logins, reads, changes, exchange, cipher, log};
};

void run(const Attack& a, const hub::db::ConnectParams& params) {
  LoginHub h(params);
  long messageId = 0, names = 0, minute = 0, tenMinutes = 0;
  for (int second = 0; second < 3600; ++second) {
    h.dispatcher.releaseHeldLogins();
    for (int c = 0; c < a.connections; ++c) {
      if (h.waiting(c)) continue;
      const std::string user = a.newNamePerGuess ? "guess" + std::to_string(names++) : "kefu1";
      proto::LinkEvent event;
      event.kind = proto::DeskListener::kMessage;
      event.connection = c;
      event.peer = a.addressPerConnection ? "10.0." + std::to_string(c / 256) + "." + std::to_string(c % 256)
                                          : "10.0.0.1";
      event.id = proto::frame::idFromNumber(static_cast<unsigned>(++messageId % 10000));
      event.data = h.cipher.encrypt(proto::msg::buildLogin(user, "wrong"));
      h.dispatcher.handle(event);
    }
    h.checked();
    if (second == 59) minute = h.sink.lines;
    if (second == 599) tenMinutes = h.sink.lines;
    h.clock.advance(1);
  }
  std::printf("| %s | %d | %ld | %ld | %ld |\n", a.what, a.connections, minute, tenMinutes, h.sink.lines);
}

}  // namespace

int main() {
  const auto server = testsupport::MysqlServer::fromEnvironment();
  if (!server) {
    std::fprintf(stderr, "no test MariaDB (OD_TEST_MYSQL_*)\n");
    return 1;
  }
  std::string error;
  auto db = testsupport::TestDatabase::create(*server, &error);
  if (!db) {
    std::fprintf(stderr, "test database: %s\n", error.c_str());
    return 1;
  }
  db->addAdmin("kefu1", "right");
  hub::db::ConnectParams params;
  params.host = server->host;
  params.port = server->port;
  params.user = server->user;
  params.password = server->password;
  params.database = db->name();
  std::printf("| attacker | connections | guesses in minute 1 | in 10 minutes | in 1 hour |\n|---|---|---|---|---|\n");
  for (const Attack& a : {Attack{"one name, one address", 1, false, false},
                          Attack{"one name, 64 connections from one address", 64, false, false},
                          Attack{"one name, 64 connections from 64 addresses", 64, false, true},
                          Attack{"one name, 2,000 connections from 2,000 addresses", 2000, false, true},
                          Attack{"new names, one address", 1, true, false},
                          Attack{"new names, 64 connections from one address", 64, true, false}})
    run(a, params);
}
