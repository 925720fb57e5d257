// The Linux side of the Windows desk's checks: in a network namespace of
// its own (the hub's fixed ports, and a wineserver started inside it), a
// MariaDB server with the ECSHOP fixture and a few orders, the real
// orderhub and an HTTP server publishing its exchange directory; then the
// command (a check program under Wine) with their addresses in its
// environment. While it runs, the check may ask for the hub to stop or
// start again by creating "stop-hub" or "start-hub" in OD_WINE_SIGNALS;
// "hub-stopped" / "hub-started" answer. The command's exit code is the
// stage's. Usage:
//   wine_stage [--bulk N] [--qtest] [--after PROGRAM] [--linux] -- COMMAND ARGS...
// --qtest adds "-o <signals>/result.txt,txt" (QtTest's standard output is
// lost under Wine) and prints that file; --after runs PROGRAM with the
// signals folder once the command succeeded (a check of what it left there);
// --linux: the command is a Linux program (paths without Wine's "Z:").
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "platform/files.h"
#include "protocol/hex_text.h"
#include "protocol/time_encoding.h"
#include "tests/support/bulk_orders.h"
#include "tests/support/child_process.h"
#include "tests/support/gbk_text.h"
#include "tests/support/hub_harness.h"
#include "tests/support/loopback.h"
#include "tests/support/network_namespace.h"
#include "tests/support/orderhub_process.h"
#include "tests/support/private_mariadb.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_database.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testsupport::gbk;

std::int64_t todayAt(int hour, int dayOffset = 0) {
  const proto::LocalDateTime now = proto::localNow();
  return proto::countFromTime({now.year, now.month, now.day, hour, 0, 0}) + dayOffset * 86400;
}

void insertOrder(testsupport::TestDatabase& db, int id, const std::string& sn, std::int64_t addTime,
                 const std::string& consignee, const std::string& address, const std::string& mobile) {
  db.insert("ecs_order_info",
            {{"order_id", std::to_string(id)}, {"order_sn", sn}, {"user_id", "0"}, {"order_status", "0"},
             {"shipping_status", "0"}, {"pay_status", "0"}, {"consignee", consignee}, {"province", "2"},
             {"city", "52"}, {"district", "500"}, {"address", address}, {"zipcode", "100000"},
             {"tel", "010-12345678"}, {"mobile", mobile}, {"shipping_name", gbk("顺丰")},
             {"pay_name", gbk("货到付款")}, {"goods_amount", "128.00"}, {"money_paid", "0.00"},
             {"shipping_fee", "10.00"}, {"pay_fee", "0.00"}, {"bonus", "0.00"}, {"integral_money", "0.00"},
             {"add_time", std::to_string(addTime)}});
}

int fail(const std::string& why) {
  std::cerr << "wine_stage: " << why << "\n";
  return 1;
}

// ctest's time-out: the stage ends its check and cleans up after itself.
volatile std::sig_atomic_t stopRequested = 0;
void requestStop(int) { stopRequested = 1; }

bool linuxCommand = false;
std::string windowsPath(const fs::path& p) { return (linuxCommand ? "" : "Z:") + p.string(); }

// A wineserver left from an earlier run would be outside this namespace.
void stopWineserver() { std::system("wineserver -k >/dev/null 2>&1; wineserver -w >/dev/null 2>&1"); }

}  // namespace

int main(int argc, char** argv) {
  int bulk = 0;
  bool qtest = false;
  std::string after;
  std::vector<std::string> command;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--bulk" && i + 1 < argc) bulk = std::atoi(argv[++i]);
    else if (a == "--qtest") qtest = true;
    else if (a == "--linux") linuxCommand = true;
    else if (a == "--after" && i + 1 < argc) after = argv[++i];
    else if (a == "--") {
      command.assign(argv + i + 1, argv + argc);
      break;
    } else return fail("unknown argument " + a);
  }
  if (command.empty()) return fail("no command");

  // Before any thread: the whole process goes into the namespace.
  std::string why;
  if (!reliability::enterPrivateNetwork(&why)) return fail("no network namespace: " + why);
  std::signal(SIGTERM, requestStop);
  std::signal(SIGINT, requestStop);
  stopWineserver();

  reliability::PrivateMariadb server;
  if (!server.start()) return fail("MariaDB: " + server.error());
  auto db = testsupport::TestDatabase::create(server.server());
  if (!db) return fail("no test database");
  db->addAdmin("kefu1", "pw1");
  db->addAdmin(gbk("小王"), "pw2");
  insertOrder(*db, 1, "2012010301", todayAt(9), gbk("李四"), gbk("长安街1号"), "13800000001");
  insertOrder(*db, 2, "2012010302", todayAt(10), gbk("王五"), gbk("人民路88号B座"), "13800000002");
  insertOrder(*db, 3, "2012010303", todayAt(11), gbk("赵六"), gbk("解放大道100号"), "13800000003");
  // Announced by the check as a new order; placed yesterday, so today's list leaves it out.
  insertOrder(*db, 4, "2012010304", todayAt(12, -1), gbk("钱七"), gbk("中山路7号"), "13800000004");
  if (bulk > 0) {
    testsupport::BulkOrders orders;
    orders.count = bulk;
    orders.firstOrderId = 100;
    orders.firstAddTime = todayAt(0, -400);
    orders.spacing = 400 * 86400 / bulk;
    if (!testsupport::insertBulkOrders(db->sql(), orders)) return fail("bulk orders");
  }

  reliability::OrderhubProcess hub(OD_ORDERHUB_BINARY, server.server(), db->name(), hubtest::keyText());
  if (!hub.startAndWaitReady())
    return fail("orderhub did not start; its log:\n" + platform::readFile(hub.logFile()).value_or(""));

  testsupport::TempDir stage;
  const fs::path signals = stage.path() / "signals";
  fs::create_directories(signals);
  const int httpPort = reliability::freePort();
  testsupport::ChildProcess http;
  if (!http.start({"/usr/bin/python3", "-m", "http.server", "--bind", "127.0.0.1", "--directory", hub.www(),
                   std::to_string(httpPort)},
                  (stage.path() / "http.err").string()))
    return fail("no HTTP server");
  for (auto end = std::chrono::steady_clock::now() + 20s;;) {
    const int s = reliability::connectLoopback(httpPort);
    if (s >= 0) {
      ::close(s);
      break;
    }
    if (std::chrono::steady_clock::now() > end) return fail("HTTP server not listening");
    std::this_thread::sleep_for(20ms);
  }

  // Sound goes to a file: ALSA's default device, which Wine plays to.
  const fs::path home = stage.path() / "home";
  fs::create_directories(home);
  platform::writeFileAtomically(home / ".asoundrc", "pcm.!default {\n  type file\n  slave.pcm \"null\"\n  file \"" +
                                                        (stage.path() / "sound.raw").string() +
                                                        "\"\n  format \"raw\"\n}\n");
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e)
    if (!std::string(*e).starts_with("HOME=")) env.emplace_back(*e);
  env.push_back("HOME=" + home.string());
  env.push_back("OD_WINE_HTTP_ADDRESS=http://127.0.0.1:" + std::to_string(httpPort));
  env.push_back("OD_WINE_ROAD=/");
  // GBK bytes would not survive Wine's conversion of the environment.
  env.push_back("OD_WINE_KEYTEXT_HEX=" + proto::toHex(hubtest::keyText()));
  env.push_back("OD_WINE_SIGNALS=" + windowsPath(signals));
  env.push_back("OD_WINE_SOUND_CAPTURE=" + windowsPath(stage.path() / "sound.raw"));
  env.push_back("OD_WINE_BULK=" + std::to_string(bulk));
  if (qtest) {
    command.push_back("-o");
    command.push_back(windowsPath(signals / "result.txt") + ",txt");
  }

  testsupport::ChildOptions options;
  options.env = env;
  options.errFile = (stage.path() / "wine.err").string();
  options.newProcessGroup = true;
  testsupport::ChildProcess check;
  if (!check.start(command, options)) return fail("cannot start " + command[0]);
  int code = -1;
  for (;;) {
    while (auto line = check.readLine(0ms)) std::cout << *line << "\n";
    hub.drain();
    if (fs::exists(signals / "stop-hub")) {
      fs::remove(signals / "stop-hub");
      hub.stop();
      platform::writeFileAtomically(signals / "hub-stopped", "");
    }
    if (fs::exists(signals / "start-hub")) {
      fs::remove(signals / "start-hub");
      if (!hub.startAndWaitReady()) std::cerr << "wine_stage: orderhub did not start again\n";
      platform::writeFileAtomically(signals / "hub-started", "");
    }
    if (stopRequested) {
      std::cout << "wine_stage: stopped; the check did not finish\n";
      check.kill(SIGKILL);
      code = 1;
      break;
    }
    if (const int ended = check.exitCode(0ms); ended != -1) {
      code = ended;
      break;
    }
    std::this_thread::sleep_for(20ms);
  }
  while (auto line = check.readLine(0ms)) std::cout << *line << "\n";
  if (qtest) std::cout << platform::readFile(signals / "result.txt").value_or("(no QtTest result file)\n");
  if (code != 0) std::cout << "wine_stage: the command ended with " << code << "; Wine's standard error:\n" << platform::readFile(stage.path() / "wine.err").value_or("");
  if (code == 0 && !after.empty()) code = std::system((after + " " + signals.string()).c_str()) == 0 ? 0 : 1;
  stopWineserver();
  return code;
}
