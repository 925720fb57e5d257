// The hub under a whole shop's load, for a fixed time: desks logged in with
// their heartbeats, order lists over a 100,000-order shop, new-order notices
// from the web shop, order changes and chat. Checks that nothing is lost:
// every notice reaches every desk exactly once and in order, every list
// holds the rows of its range, every order change is in the database.
// Reports the hub's CPU, its resident memory at start and end, and p50/p99
// latency per request kind. Needs the test MariaDB (OD_TEST_MYSQL_*).
//
//   bench_load            500 desks, 60 s
//   bench_load --short    50 desks, 10 s, 5 lists a second (scripts/test)
//   options: --desks N --seconds S --orders N --lists PER_S --notices PER_S --changes PER_S
//            --time-index (an index on add_time, which ECSHOP does not have)
//            --engine innodb (the order tables converted after filling; ECSHOP makes them MyISAM)
//            --whole-list (one desk lists the whole shop, again as soon as answered, while
//              the web shop reads an order every 5 ms: "shop SELECT" is timed from when
//              each read was due, while a whole list is out)
//            --db-restart (a database server of its own, killed and restarted midway)
//            --table-lock S (the order table locked for writing for S seconds a third of
//            the way through, as a dump with --lock-tables or a long ALTER does)
// Exit status 0 when nothing was lost, 1 when something was, 2 when the
// load could not be set up.
//
// The hub runs in a process of its own (this program with --serve), so
// that its CPU time and memory are its own.
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "hub/core/hub_texts.h"
#include "platform/files.h"
#include "platform/working_set.h"
#include "protocol/digest.h"
#include "protocol/gbk_text.h"
#include "protocol/hub_link.h"
#include "protocol/messages.h"
#include "protocol/payload_cipher.h"
#include "tests/support/hub_harness.h"
#include "tests/support/child_process.h"
#include "tests/support/loopback.h"
#include "tests/support/private_mariadb.h"
#include "tests/support/bulk_orders.h"
#include "tests/support/test_database.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
namespace msg = proto::msg;

struct Options {
  int desks = 500;
  int seconds = 60;
  int orders = 100000;
  double listsPerSecond = 20;  // each lists one day, about 2,900 orders
  double noticesPerSecond = 50;
  double changesPerSecond = 5;
  double chatsPerSecond = 2;
  std::chrono::milliseconds heartbeatEvery = 10s;  // desks send it every 60 s; more samples here
  bool timeIndex = false;
  std::string engine = "MyISAM";
  bool wholeList = false;
  // The database server (one of the tool's own) killed a third of the way
  // through and started again 3 s later.
  bool dbRestart = false;
  // Seconds the order table stays locked, from a third of the way through.
  int tableLockSeconds = 0;
};

constexpr std::int64_t kFirstAddTime = 1324600000;
constexpr std::int64_t kSpacing = 30;
constexpr std::int64_t kFirstOrderSn = 2011000000000LL;  // + order id, as the bulk orders are numbered
constexpr std::int64_t kDay = 86400;

// ---- the hub's process ----

// The order tables whose engine --engine sets (the hub reads and writes these).
constexpr const char* kOrderTables[] = {"ecs_order_info", "ecs_order_goods", "ecs_order_action"};

int serve(int desks, int orders, bool timeIndex, const std::string& engine) {
  if (!testsupport::MysqlServer::fromEnvironment()) {
    std::cerr << "no test MariaDB (OD_TEST_MYSQL_*)\n";
    return 2;
  }
  hubtest::HubHarness hub;
  testsupport::BulkOrders bulk;
  bulk.count = orders;
  bulk.firstAddTime = kFirstAddTime;
  bulk.spacing = kSpacing;
  if (!testsupport::insertBulkOrders(hub.db().sql(), bulk)) {
    std::cerr << hub.db().sql().error() << "\n";
    return 2;
  }
  // ECSHOP has no index on add_time: every list scans the whole table.
  if (timeIndex && !hub.db().sql().exec("ALTER TABLE ecs_order_info ADD INDEX add_time (add_time)")) {
    std::cerr << hub.db().sql().error() << "\n";
    return 2;
  }
  for (const char* table : kOrderTables) {
    if (engine == "MyISAM") break;
    if (!hub.db().sql().exec(std::string("ALTER TABLE ") + table + " ENGINE=" + engine)) {
      std::cerr << hub.db().sql().error() << "\n";
      return 2;
    }
  }
  std::string values;
  const std::string stored = "'" + proto::md5Hex("pw") + "'";
  for (int i = 0; i < desks; ++i)
    values += std::string(i ? "," : "") + "('desk" + std::to_string(i) + "'," + stored + ",'','',0)";
  if (!hub.db().sql().exec("INSERT INTO ecs_admin_user (user_name, password, action_list, nav_list, agency_id) VALUES " +
                           values)) {
    std::cerr << hub.db().sql().error() << "\n";
    return 2;
  }
  std::cout << "ready " << hub.service().deskPort() << " " << hub.service().newOrderPort() << " " << hub.db().name()
            << " " << hub.road() << std::endl;
  // Commands on standard input: "trim" hands freed memory back, as the
  // console does every minute; "tick" is one period of the reconnect timer
  // (the harness does not run it); "log" prints the hub's log lines;
  // "changes" how many order changes wait to be written.
  std::string command;
  while (std::getline(std::cin, command)) {
    if (command == "trim") platform::trimWorkingSet();
    if (command == "tick") hub.service().reconnectTick();
    if (command == "changes") std::cout << "changes " << hub.service().changesPending() << "\n";
    if (command == "log")
      for (const auto& line : hub.log().lines()) std::cout << "log " << line << "\n";
    std::cout << "done " << command << std::endl;
  }
  return 0;
}

// ---- the desks ----

enum class Kind { Heartbeat, List, Notice, Chat, Login, ShopRead };
constexpr const char* kKindNames[] = {"heartbeat", "order list", "new order", "chat", "login", "shop SELECT"};

struct Latencies {
  std::mutex mutex;
  std::vector<double> ms[6];
  void add(Kind k, Clock::duration d) {
    std::lock_guard lock(mutex);
    ms[static_cast<int>(k)].push_back(std::chrono::duration<double, std::milli>(d).count());
  }
};

struct Problems {
  std::mutex mutex;
  std::vector<std::string> lines;
  std::atomic<int> count{0};
  void add(const std::string& what) {
    if (++count > 20) return;
    std::lock_guard lock(mutex);
    lines.push_back(what);
  }
};

struct Shared {
  std::string road;
  // While the database was down (killed, until the hub reconnected).
  std::atomic<Clock::rep> downFrom{0}, downUntil{0};
  // While the order table was locked, and what was asked meanwhile:
  // heartbeats, chats and logins by their answers, notices by their "ok".
  std::atomic<Clock::rep> lockFrom{0}, lockUntil{0};
  Latencies duringLock;
  bool inLock(Clock::time_point sent) const {
    const auto from = lockFrom.load(), until = lockUntil.load();
    return from && sent.time_since_epoch().count() >= from && (!until || sent.time_since_epoch().count() <= until);
  }
  void note(Kind k, Clock::time_point sent, Clock::time_point now) {
    latency.add(k, now - sent);
    if (inLock(sent)) duringLock.add(k, now - sent);
  }
  std::atomic<long> emptyWhileDown{0};
  std::atomic<long> unavailableWhileDown{0};  // lists answered that the database is away
  bool duringOutage(Clock::time_point sent, Clock::time_point answered) const {
    const auto from = downFrom.load(), until = downUntil.load();
    return from && answered.time_since_epoch().count() >= from &&
           (!until || sent.time_since_epoch().count() <= until);
  }
  std::atomic<long> received{0};
  proto::PayloadCipher cipher{hubtest::keyText()};
  Latencies latency;
  Problems problems;
  std::mutex noticeMutex;
  std::vector<Clock::time_point> noticeSent;  // by notice number
  std::mutex chatMutex;
  std::vector<Clock::time_point> chatSent;  // by chat number
};

struct Pending {
  Kind kind;
  Clock::time_point sent;
  std::int64_t expectedRows = 0;
};

// The rows the hub must list for a range (both bounds included).
std::int64_t rowsIn(std::int64_t start, std::int64_t end, int orders) {
  auto first = std::max<std::int64_t>(0, (start - kFirstAddTime + kSpacing - 1) / kSpacing);
  auto last = std::min<std::int64_t>(orders - 1, (end - kFirstAddTime) / kSpacing);
  return last >= first ? last - first + 1 : 0;
}

class LoadDesk {
 public:
  LoadDesk(int number, Shared& shared) : name_("desk" + std::to_string(number)), shared_(shared) {}

  bool connect(int port) {
    return link_.connect(port, "127.0.0.1", [this](const proto::LinkEvent& e) { onEvent(e); });
  }
  // A request whose answer comes back in order behind the earlier ones of
  // its kind (a heartbeat's may pass a list's, lists keep their order).
  bool request(Kind kind, const std::string& text, std::int64_t expectedRows = 0) {
    std::lock_guard lock(mutex_);
    pending_.push_back({kind, Clock::now(), expectedRows});
    if (link_.send(shared_.cipher.encrypt(text))) return true;
    pending_.pop_back();
    return false;
  }
  bool send(const std::string& text) { return link_.send(shared_.cipher.encrypt(text)); }

  const std::string& name() const { return name_; }
  std::size_t pendingCount() {
    std::lock_guard lock(mutex_);
    return pending_.size();
  }
  std::vector<std::int64_t> notices() {
    std::lock_guard lock(mutex_);
    return notices_;
  }
  int kept() {
    std::lock_guard lock(mutex_);
    return kept_;
  }
  int chats() {
    std::lock_guard lock(mutex_);
    return chats_;
  }
  int orderChanges() {
    std::lock_guard lock(mutex_);
    return orderChanges_;
  }
  long listsAnswered() {
    std::lock_guard lock(mutex_);
    return listsAnswered_;
  }
  bool lost() {
    std::lock_guard lock(mutex_);
    return disconnected_;
  }
  void close() { link_.close(); }

 private:
  void onEvent(const proto::LinkEvent& e) {
    const auto now = Clock::now();
    ++shared_.received;
    std::string text;
    if (!proto::HubLink::eventText(&e, text)) {
      std::lock_guard lock(mutex_);
      disconnected_ = true;
      return;
    }
    switch (msg::recognizeHubCommand(text)) {
      case msg::HubCommand::NewOrder: {
        auto order = msg::parseNewOrder(text);
        if (!order) {
          shared_.problems.add(name_ + ": unreadable new order " + text.substr(0, 60));
          return;
        }
        const std::int64_t number = proto::parseInteger((*order)[proto::OrderField::OrderSn]).value_or(0) - kFirstOrderSn - 1;
        {
          std::lock_guard lock(mutex_);
          notices_.push_back(number);
        }
        std::lock_guard lock(shared_.noticeMutex);
        if (number >= 0 && number < static_cast<std::int64_t>(shared_.noticeSent.size()))
          shared_.latency.add(Kind::Notice, now - shared_.noticeSent[number]);
        return;
      }
      case msg::HubCommand::Chat: {
        auto line = msg::parseChatRelay(text);
        const long number = line ? std::atol(line->text.c_str() + 5) : -1;  // "load N"
        {
          std::lock_guard lock(mutex_);
          ++chats_;
        }
        std::lock_guard lock(shared_.chatMutex);
        if (number >= 0 && number < static_cast<long>(shared_.chatSent.size()))
          shared_.note(Kind::Chat, shared_.chatSent[number], now);
        return;
      }
      case msg::HubCommand::YouHere:
        return answered(Kind::Heartbeat, now, text);
      case msg::HubCommand::OrdersList:
        return answered(Kind::List, now, text);
      case msg::HubCommand::LoginOk:
        return answered(Kind::Login, now, text);
      case msg::HubCommand::RecordOnline:
        return;
      case msg::HubCommand::OrderChanged: {
        std::lock_guard lock(mutex_);
        ++orderChanges_;
        return;
      }
      case msg::HubCommand::Msg:
        // A change that came while the database was down: kept, and checked
        // in the database like every other.
        if (text == msg::buildMsg(hub::text::kChangeKept)) {
          std::lock_guard lock(mutex_);
          ++kept_;
          return;
        }
        // A list the database could not give: said so, not an empty file.
        if (text == msg::buildMsg(hub::text::kDatabaseUnavailable)) return listUnavailable(now, text);
        [[fallthrough]];
      default:
        shared_.problems.add(name_ + ": unexpected " + text.substr(0, 60));
    }
  }

  void listUnavailable(Clock::time_point now, const std::string& text) {
    Pending p;
    {
      std::lock_guard lock(mutex_);
      const auto first =
          std::find_if(pending_.begin(), pending_.end(), [](const Pending& q) { return q.kind == Kind::List; });
      if (first == pending_.end()) {
        shared_.problems.add(name_ + ": answer nobody asked for: " + text.substr(0, 40));
        return;
      }
      p = *first;
      pending_.erase(first);
    }
    shared_.latency.add(Kind::List, now - p.sent);
    if (shared_.duringOutage(p.sent, now))
      ++shared_.unavailableWhileDown;
    else
      shared_.problems.add(name_ + ": a list answered that the database is away while it was not");
  }

  void answered(Kind kind, Clock::time_point now, const std::string& text) {
    Pending p;
    {
      std::lock_guard lock(mutex_);
      const auto first = std::find_if(pending_.begin(), pending_.end(), [&](const Pending& q) { return q.kind == kind; });
      if (first == pending_.end()) {
        shared_.problems.add(name_ + ": answer nobody asked for: " + text.substr(0, 40));
        return;
      }
      p = *first;
      pending_.erase(first);
      if (kind == Kind::List) ++listsAnswered_;
    }
    shared_.note(kind, p.sent, now);
    if (kind != Kind::List) return;
    const std::string file = msg::payloadOf(text, msg::kOrdersList);
    auto bytes = platform::readFile(shared_.road + file);
    const auto rows = bytes ? proto::splitRows(proto::textFromBytes(shared_.cipher.decrypt(*bytes)))
                            : std::vector<std::string>{};
    std::int64_t good = 0;
    for (const auto& r : rows) good += proto::OrderSummary::parse(r).has_value();
    if (bytes && rows.empty() && shared_.duringOutage(p.sent, now))
      ++shared_.emptyWhileDown;  // the database was down: an empty list, as the hub answers then
    else if (!bytes || good != p.expectedRows || good != static_cast<std::int64_t>(rows.size()))
      shared_.problems.add(name_ + ": list " + file + " has " + std::to_string(good) + " good rows of " +
                           std::to_string(rows.size()) + ", expected " + std::to_string(p.expectedRows));
    link_.send(shared_.cipher.encrypt(msg::buildPlsDel(file)));
  }

  std::string name_;
  Shared& shared_;
  proto::HubLink link_;
  std::mutex mutex_;
  std::deque<Pending> pending_;
  std::vector<std::int64_t> notices_;
  int chats_ = 0;
  int kept_ = 0;  // changes the hub kept in its journal
  int orderChanges_ = 0;  // "orderchanged|" heard
  long listsAnswered_ = 0;
  bool disconnected_ = false;
};

// One notice on the new-order port; true when answered "ok".
bool notice(int port, const std::string& orderSn) { return reliability::sendNotice(port, orderSn) == msg::kNoticeOk; }

// The shop's hook waits this long for "ok" (contrib/ecshop/lib_orderdesk.php).
constexpr auto kShopWaits = 3s;

// Calls `step(i)` `perSecond` times a second, evenly, until `stop`.
template <typename Step>
std::thread paced(double perSecond, std::atomic<bool>& stop, Step step) {
  return std::thread([=, &stop]() mutable {
    if (perSecond <= 0) return;  // this kind left out
    const auto period = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / perSecond));
    auto next = Clock::now();
    for (long i = 0; !stop; ++i) {
      step(i);
      next += period;
      std::this_thread::sleep_until(next);
    }
  });
}

double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<std::size_t>(p * static_cast<double>(v.size())))];
}

int runLoad(const Options& o, const char* self) {
  std::unique_ptr<reliability::PrivateMariadb> ownServer;
  if (o.dbRestart) {
    ownServer = std::make_unique<reliability::PrivateMariadb>();
    if (!ownServer->start()) {
      std::cerr << ownServer->error() << "\n";
      return 2;
    }
    ownServer->exportEnvironment();  // for the hub's process and the checks below
  }
  testsupport::ChildProcess hub;
  if (!hub.start({self, "--serve", std::to_string(o.desks), std::to_string(o.orders), o.timeIndex ? "index" : "-",
                  o.engine}))
    return 2;
  auto ready = hub.waitFor("ready ", 600s);
  if (!ready) {
    std::cerr << "the hub did not start\n";
    return 2;
  }
  std::istringstream words(ready->substr(6));
  int deskPort = 0, noticePort = 0;
  std::string dbName;
  auto shared = std::make_unique<Shared>();
  words >> deskPort >> noticePort >> dbName >> shared->road;
  const auto server = *testsupport::MysqlServer::fromEnvironment();

  std::vector<std::unique_ptr<LoadDesk>> desks;
  auto loggingIn = [&] { return std::any_of(desks.begin(), desks.end(), [](auto& d) { return d->pendingCount(); }); };
  for (int i = 0; i < o.desks; ++i) {
    // The hub keeps at most kStrangersPerAddress connections of one address
    // that have not logged in: all desks here come from 127.0.0.1.
    if (i % (proto::DeskListener::kStrangersPerAddress / 2) == 0)
      for (int wait = 0; wait < 300 && loggingIn(); ++wait) std::this_thread::sleep_for(100ms);
    desks.push_back(std::make_unique<LoadDesk>(i, *shared));
    auto& d = *desks.back();
    if (!d.connect(deskPort) || !d.request(Kind::Login, msg::buildLogin(d.name(), "pw"))) {
      std::cerr << d.name() << " could not connect\n";
      return 2;
    }
  }
  for (int i = 0; i < 600 && loggingIn(); ++i) std::this_thread::sleep_for(100ms);
  // Each desk asks for the roster after its login, as desks do, and every
  // request goes to every desk: wait until that storm is over.
  for (auto& d : desks) d->send(msg::buildRecordOnlineRequest());
  for (int i = 0; i < 600; ++i) {
    const long before = shared->received.load();
    std::this_thread::sleep_for(500ms);
    if (shared->received.load() == before) break;
  }
  auto trimmedRss = [&] {
    hub.writeLine("trim");
    hub.waitFor("done trim", 30s);
    return testsupport::residentKiB(hub.pid());
  };
  const long rssStart = testsupport::residentKiB(hub.pid());
  const long rssStartTrimmed = trimmedRss();
  const double cpuStart = testsupport::cpuSeconds(hub.pid());
  const auto t0 = Clock::now();

  std::atomic<bool> stop{false};
  std::vector<std::thread> threads;
  std::atomic<long> noticesRefused{0}, noticesLate{0};
  // Notices come on the shop's schedule, not one after the other: several
  // checkouts may wait for the hub at once.
  const long planned = static_cast<long>(o.noticesPerSecond * (o.seconds + 1));
  shared->noticeSent.resize(static_cast<std::size_t>(planned));
  std::vector<char> noticeOk(static_cast<std::size_t>(planned), 0);
  std::atomic<long> noticesSent{0};
  constexpr int kShopThreads = 8;
  for (int t = 0; t < kShopThreads; ++t) {
    threads.push_back(std::thread([&, t] {
      const auto period = std::chrono::duration<double>(kShopThreads / o.noticesPerSecond);
      for (long i = t; !stop && i < planned; i += kShopThreads) {
        std::this_thread::sleep_until(t0 + std::chrono::duration_cast<Clock::duration>(period * (i / kShopThreads)) +
                                      std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(t / o.noticesPerSecond)));
        if (stop) break;
        {
          std::lock_guard lock(shared->noticeMutex);
          shared->noticeSent[static_cast<std::size_t>(i)] = Clock::now();
        }
        ++noticesSent;
        const auto asked = Clock::now();
        const bool ok = notice(noticePort, std::to_string(kFirstOrderSn + 1 + (i % o.orders)));
        if (ok && Clock::now() - asked > kShopWaits) ++noticesLate;
        if (ok && shared->inLock(asked)) shared->duringLock.add(Kind::Notice, Clock::now() - asked);
        std::lock_guard lock(shared->noticeMutex);
        noticeOk[static_cast<std::size_t>(i)] = ok;
        if (!ok) ++noticesRefused;
      }
    }));
  }
  threads.push_back(paced(o.listsPerSecond, stop, [&](long i) {
    auto& d = *desks[static_cast<std::size_t>(i) % desks.size()];
    const std::int64_t start = kFirstAddTime + (i * 7919 % 30) * kDay;  // one day of about 2,900 orders
    d.request(Kind::List, msg::buildCheckOrders(start, start + kDay - 1, "-1"), rowsIn(start, start + kDay - 1, o.orders));
  }));
  std::atomic<long> changes{0};
  threads.push_back(paced(o.changesPerSecond, stop, [&](long i) {
    auto& d = *desks[static_cast<std::size_t>(i * 31) % desks.size()];
    const std::string id = std::to_string(o.orders / 2 + i);
    switch (i % 3) {
      case 0: d.send(msg::buildConfirm(id)); break;
      case 1: d.send(msg::buildShip(id, hubtest::gbk("顺丰速运"), "LD" + id)); break;
      default: d.send(msg::buildReceipt(id, "12.5")); break;
    }
    changes = i + 1;
  }));
  std::atomic<long> chats{0};
  threads.push_back(paced(o.chatsPerSecond, stop, [&](long i) {
    {
      std::lock_guard lock(shared->chatMutex);
      shared->chatSent.push_back(Clock::now());
    }
    desks[static_cast<std::size_t>(i * 17) % desks.size()]->send(msg::buildChat("load " + std::to_string(i)));
    chats = i + 1;
  }));
  // A list of every order, one at a time, and the web shop's order page
  // beside it (ECSHOP's user.php reads the order so), timed while a whole
  // list is out: what a long list's table lock costs the shop.
  std::atomic<bool> wholeListOut{false};
  if (o.wholeList) {
    threads.push_back(std::thread([&] {
      auto& d = *desks.front();
      const std::int64_t end = kFirstAddTime + o.orders * kSpacing;
      while (!stop) {
        const long before = d.listsAnswered();
        wholeListOut = true;
        d.request(Kind::List, msg::buildCheckOrders(kFirstAddTime, end, "-1"), rowsIn(kFirstAddTime, end, o.orders));
        while (!stop && d.listsAnswered() == before) std::this_thread::sleep_for(1ms);
        wholeListOut = false;
      }
    }));
    // Timed from when the page was due, not from when this one thread got
    // to it: a read held up a second holds up the second's 200 pages.
    constexpr auto kShopReadEvery = 5ms;
    threads.push_back(paced(1s / kShopReadEvery, stop,
                            [&, shop = std::make_shared<testsupport::SqlSession>(server, dbName),
                             first = std::make_shared<Clock::time_point>()](long i) {
                              if (i == 0) *first = Clock::now();
                              const bool during = wholeListOut;
                              shop->rows("SELECT * FROM ecs_order_info WHERE order_id = " +
                                         std::to_string(1 + i * 7919 % o.orders));
                              if (during && wholeListOut)
                                shared->latency.add(Kind::ShopRead, Clock::now() - (*first + i * kShopReadEvery));
                            }));
  }
  const double heartbeatsPerSecond = o.desks / std::chrono::duration<double>(o.heartbeatEvery).count();
  threads.push_back(paced(heartbeatsPerSecond, stop, [&](long i) {
    auto& d = *desks[static_cast<std::size_t>(i) % desks.size()];
    d.request(Kind::Heartbeat, msg::buildHeartbeat(d.name()));
  }));

  if (o.dbRestart) {
    std::this_thread::sleep_for(std::chrono::seconds(o.seconds) / 3);
    shared->downFrom = Clock::now().time_since_epoch().count();
    ownServer->kill(SIGKILL);
    std::this_thread::sleep_for(3s);
    if (!ownServer->restart()) std::cerr << ownServer->error() << "\n";
    hub.writeLine("tick");  // the reconnect timer's next period, without waiting 20 s
    hub.waitFor("done tick", 60s);
    shared->downUntil = Clock::now().time_since_epoch().count();
    std::this_thread::sleep_until(t0 + std::chrono::seconds(o.seconds));
  } else if (o.tableLockSeconds > 0) {
    std::this_thread::sleep_for(std::chrono::seconds(o.seconds) / 3);
    testsupport::SqlSession locker(server, dbName);
    if (!locker.exec("LOCK TABLES ecs_order_info WRITE")) std::cerr << locker.error() << "\n";
    shared->lockFrom = Clock::now().time_since_epoch().count();
    std::this_thread::sleep_for(std::chrono::seconds(o.tableLockSeconds));
    locker.exec("UNLOCK TABLES");
    shared->lockUntil = Clock::now().time_since_epoch().count();
    std::this_thread::sleep_until(t0 + std::chrono::seconds(o.seconds));
  } else {
    std::this_thread::sleep_for(std::chrono::seconds(o.seconds));
  }
  stop = true;
  for (auto& t : threads) t.join();
  const double loadSeconds = std::chrono::duration<double>(Clock::now() - t0).count();
  const double cpuEnd = testsupport::cpuSeconds(hub.pid());

  // Let the last answers and notices arrive.
  const long sent = noticesSent;
  long okCount = 0;
  for (char ok : noticeOk) okCount += ok;
  auto settled = [&] {
    for (auto& d : desks)
      if (d->pendingCount() || static_cast<long>(d->notices().size()) < okCount || d->chats() < chats) return false;
    return true;
  };
  for (int i = 0; i < 1200 && !settled(); ++i) std::this_thread::sleep_for(100ms);
  // Changes get no answer: a heartbeat behind them on every desk shows the
  // hub has handled them.
  for (auto& d : desks) d->request(Kind::Heartbeat, msg::buildHeartbeat(d->name()));
  for (int i = 0; i < 600 && !settled(); ++i) std::this_thread::sleep_for(100ms);
  // The change lane may still be catching up (a locked table held it):
  // until it has written all, then a heartbeat behind what it announced.
  auto changesWaiting = [&] {
    hub.writeLine("changes");
    long waiting = -1;
    while (auto line = hub.readLine(30s)) {
      if (*line == "done changes") break;
      if (line->rfind("changes ", 0) == 0) waiting = std::atol(line->c_str() + 8);
    }
    return waiting;
  };
  for (int i = 0; i < 1200 && changesWaiting() != 0; ++i) std::this_thread::sleep_for(100ms);
  for (auto& d : desks) d->request(Kind::Heartbeat, msg::buildHeartbeat(d->name()));
  for (int i = 0; i < 600 && !settled(); ++i) std::this_thread::sleep_for(100ms);
  const long rssEnd = testsupport::residentKiB(hub.pid());
  const long rssEndTrimmed = trimmedRss();

  // Nothing lost: notices, answers, changes.
  int lost = 0;
  auto loss = [&](const std::string& what) {
    if (++lost <= 20) std::cout << "LOST: " << what << "\n";
  };
  if (noticesRefused) loss(std::to_string(noticesRefused) + " notices got no \"ok\"");
  // Every desk has the same notices in the same order, each once, and they
  // are exactly those the shop heard "ok" for.
  const auto reference = desks.front()->notices();
  {
    std::vector<char> seen(static_cast<std::size_t>(planned), 0);
    long dupes = 0, unasked = 0;
    for (auto n : reference) {
      if (n < 0 || n >= planned || !noticeOk[static_cast<std::size_t>(n)]) ++unasked;
      else if (seen[static_cast<std::size_t>(n)]++) ++dupes;
    }
    if (dupes || unasked || static_cast<long>(reference.size()) != okCount)
      loss(desks.front()->name() + " has " + std::to_string(reference.size()) + " notices for " + std::to_string(okCount) +
           " answered \"ok\" (" + std::to_string(dupes) + " twice, " + std::to_string(unasked) + " never answered)");
  }
  for (auto& d : desks) {
    if (d->notices() != reference) loss(d->name() + " did not get the same notices in the same order as " + desks.front()->name());
    if (d->pendingCount()) loss(d->name() + " waits for " + std::to_string(d->pendingCount()) + " answers");
    if (d->chats() != chats) loss(d->name() + " has " + std::to_string(d->chats()) + " of " + std::to_string(chats.load()) + " chats");
    if (d->lost()) loss(d->name() + " lost its connection");
  }
  // Every change is in the database (one that came while it was down after
  // waiting in the hub's journal), or the hub named it in its log as not
  // written; never both, never neither.
  long named = 0, keptChanges = 0, appliedChanges = 0;
  for (auto& d : desks) keptChanges += d->kept();
  {
    std::set<long> lostIds;
    hub.writeLine("log");
    while (auto line = hub.readLine(30s)) {
      if (*line == "done log") break;
      const auto at = line->find(hub::text::kOrderChangeLostPrefix);
      if (at == std::string::npos) continue;
      const auto pieces = proto::splitText(line->substr(at + hub::text::kOrderChangeLostPrefix.size()));
      if (pieces.size() > 1) lostIds.insert(std::atol(pieces[1].c_str()));
    }
    testsupport::SqlSession sql(server, dbName);
    const long first = o.orders / 2, n = changes;
    const std::string f = std::to_string(first);
    std::set<long> applied;
    for (const auto& row : sql.rows("SELECT order_id FROM ecs_order_info WHERE order_id >= " + f + " AND order_id < " +
                                    std::to_string(first + n) + " AND (((order_id - " + f +
                                    ") % 3 = 0 AND order_status = 5) OR ((order_id - " + f +
                                    ") % 3 = 1 AND shipping_status = 1 AND invoice_no = CONCAT('LD', order_id)) OR "
                                    "((order_id - " + f + ") % 3 = 2 AND pay_status = 2 AND order_amount = 12.5))"))
      applied.insert(std::atol(row[0].value_or("0").c_str()));
    long missing = 0, both = 0;
    for (long id = first; id < first + n; ++id) {
      const bool inDb = applied.count(id), inLog = lostIds.count(id);
      missing += !inDb && !inLog;
      both += inDb && inLog;
    }
    named = static_cast<long>(lostIds.size());
    appliedChanges = static_cast<long>(applied.size());
    if (missing) loss(std::to_string(missing) + " order changes neither in the database nor named in the log");
    if (both) loss(std::to_string(both) + " order changes in the database and also named as not written");
  }
  // Every desk heard of every change written, once.
  for (auto& d : desks)
    if (d->orderChanges() != appliedChanges)
      loss(d->name() + " heard of " + std::to_string(d->orderChanges()) + " order changes, " +
           std::to_string(appliedChanges) + " written");
  for (auto& l : shared->problems.lines) loss(l);

  std::printf("desks %d, %.1f s, orders in the shop %d\n", o.desks, loadSeconds, o.orders);
  std::printf("sent: %ld new orders (%.1f/s), %zu lists, %ld order changes, %ld chats\n", sent, sent / loadSeconds,
              shared->latency.ms[static_cast<int>(Kind::List)].size(), changes.load(), chats.load());
  std::printf("new orders answered \"ok\" later than the shop waits (%lld s): %ld\n",
              static_cast<long long>(kShopWaits.count()), noticesLate.load());
  if (o.dbRestart)
    std::printf("database killed at %.1f s, the hub reconnected %.1f s later: %ld order changes kept in the journal, "
                "%ld named in the log as not written, %ld lists empty, %ld answered that the database is away\n",
                std::chrono::duration<double>(Clock::time_point(Clock::duration(shared->downFrom.load())) - t0).count(),
                std::chrono::duration<double>(Clock::duration(shared->downUntil.load() - shared->downFrom.load())).count(),
                keptChanges, named, shared->emptyWhileDown.load(), shared->unavailableWhileDown.load());
  if (o.tableLockSeconds > 0)
    std::printf("order table locked at %.1f s for %.1f s (lists and changes wait for it; notices, logins and "
                "heartbeats must not)\n",
                std::chrono::duration<double>(Clock::time_point(Clock::duration(shared->lockFrom.load())) - t0).count(),
                std::chrono::duration<double>(Clock::duration(shared->lockUntil.load() - shared->lockFrom.load())).count());
  if (o.tableLockSeconds > 0)
    for (Kind k : {Kind::Heartbeat, Kind::Notice, Kind::Chat}) {
      const auto& v = shared->duringLock.ms[static_cast<int>(k)];
      std::printf("  asked during the lock: %-10s n=%-6zu p50 %8.2f ms  p99 %8.2f ms  max %8.2f ms%s\n",
                  kKindNames[static_cast<int>(k)], v.size(), percentile(v, 0.5), percentile(v, 0.99),
                  percentile(v, 1.0), k == Kind::Notice ? " (until \"ok\")" : "");
    }
  std::printf("hub CPU %.1f %% of one core\n", 100.0 * (cpuEnd - cpuStart) / loadSeconds);
  std::printf("hub resident memory: %.1f MiB at start (after the logins), %.1f MiB trimmed; "
              "%.1f MiB at end, %.1f MiB trimmed\n",
              rssStart / 1024.0, rssStartTrimmed / 1024.0, rssEnd / 1024.0, rssEndTrimmed / 1024.0);
  if (o.engine != "MyISAM") std::printf("order tables %s\n", o.engine.c_str());
  for (Kind k : {Kind::Heartbeat, Kind::List, Kind::Notice, Kind::Chat, Kind::Login, Kind::ShopRead}) {
    if (k == Kind::ShopRead && !o.wholeList) continue;
    const auto& v = shared->latency.ms[static_cast<int>(k)];
    std::printf("  %-10s n=%-8zu p50 %8.2f ms  p99 %8.2f ms\n", kKindNames[static_cast<int>(k)], v.size(),
                percentile(v, 0.5), percentile(v, 0.99));
  }
  std::printf("%s\n", lost ? "SOMETHING WAS LOST" : "nothing lost");

  for (auto& d : desks) d->close();
  hub.closeInput();
  hub.wait(60s);
  return lost ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 6 && std::string(argv[1]) == "--serve")
    return serve(std::atoi(argv[2]), std::atoi(argv[3]), std::string(argv[4]) == "index", argv[5]);
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--short") {
      // A check that nothing is lost, kept below the hub's list capacity so
      // that a slow machine does not turn waiting into a false loss.
      o.desks = 50;
      o.seconds = 10;
      o.listsPerSecond = 5;
    } else if (a == "--db-restart") {
      o.dbRestart = true;
    } else if (a == "--table-lock" && i + 1 < argc) {
      o.tableLockSeconds = std::atoi(argv[++i]);
    } else if (a == "--time-index") {
      o.timeIndex = true;
    } else if (a == "--engine" && i + 1 < argc && (std::string(argv[i + 1]) == "innodb" ||
                                                   std::string(argv[i + 1]) == "myisam")) {
      o.engine = std::string(argv[++i]) == "innodb" ? "InnoDB" : "MyISAM";
    } else if (a == "--whole-list") {
      o.wholeList = true;
    } else if (a == "--desks" && i + 1 < argc) {
      o.desks = std::atoi(argv[++i]);
    } else if (a == "--seconds" && i + 1 < argc) {
      o.seconds = std::atoi(argv[++i]);
    } else if (a == "--lists" && i + 1 < argc) {
      o.listsPerSecond = std::atof(argv[++i]);
    } else if (a == "--changes" && i + 1 < argc) {
      o.changesPerSecond = std::atof(argv[++i]);
    } else if (a == "--notices" && i + 1 < argc) {
      o.noticesPerSecond = std::atof(argv[++i]);
    } else if (a == "--orders" && i + 1 < argc) {
      o.orders = std::atoi(argv[++i]);
    } else {
      std::cerr << "usage: bench_load [--short] [--desks N] [--seconds S] [--orders N] [--lists PER_S] [--notices PER_S] [--changes PER_S] [--time-index] [--engine innodb|myisam] [--whole-list] [--db-restart] [--table-lock S]\n";
      return 2;
    }
  }
  if (!o.dbRestart && !testsupport::MysqlServer::fromEnvironment()) {
    std::cerr << "no test MariaDB (OD_TEST_MYSQL_*)\n";
    return 2;
  }
  return runLoad(o, std::filesystem::read_symlink("/proc/self/exe").c_str());
}
