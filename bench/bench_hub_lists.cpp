// Order lists while the other desks work. Many desks ask at once for the
// same day, or each for a day of its own; or one desk asks for every order
// of the shop. Meanwhile a bystander desk's heartbeat round trip and a
// new-order notice's "ok" are timed, and the hub's peak resident size is
// read (the desks here hold no lists: they do not fetch the files).
//   bench_hub_lists                  100,000 orders, 200 desks: same day, then 200 days
//   options: --orders N --desks N --read-links N --time-index
//            --whole   one list of every order (with --orders 1000000), beside
//                      the database's own time for the same statements (C API, streamed),
//                      and the web shop's own SELECT on the order table timed meanwhile
//            --replica the lists read from a replica (two private servers in
//                      MariaDB's replication) instead of the shop's server
#include <mysql.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "hub/core/order_queries.h"
#include "protocol/messages.h"
#include "tests/support/hub_harness.h"
#include "tests/support/bulk_orders.h"
#include "tests/support/private_mariadb.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
namespace msg = proto::msg;

constexpr std::int64_t kFirst = 1324600000, kSpacing = 30, kDay = 86400;

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

long long statusKb(const char* key) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(key, 0) == 0) return std::atoll(line.c_str() + std::strlen(key));
  return 0;
}
void resetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

struct Samples {
  std::vector<double> values;
  double quantile(double q) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, static_cast<std::size_t>(q * values.size()))];
  }
};

// A bystander desk's heartbeats and the web shop's notices, while `stop` is false.
struct Bystanders {
  Bystanders(hubtest::HubHarness& h, testsupport::DeskPeer& desk, int orders) {
    heartbeats = std::thread([&] {
      while (!stop) {
        const auto t0 = Clock::now();
        desk.send(msg::buildHeartbeat("bystander"));
        if (!desk.nextWith("youhere|", 30s)) ++lost;
        heartbeat.values.push_back(ms(Clock::now() - t0));
        std::this_thread::sleep_for(2ms);
      }
    });
    notices = std::thread([&h, this, orders] {
      for (int i = 1; !stop; ++i) {
        const auto t0 = Clock::now();
        if (h.notice("neworder|" + std::to_string(2011000000000LL + (i % orders) + 1)) != "ok") ++lost;
        notice.values.push_back(ms(Clock::now() - t0));
        std::this_thread::sleep_for(20ms);
      }
    });
  }
  void finish() {
    stop = true;
    heartbeats.join();
    notices.join();
    std::printf("  bystander heartbeat p50 %.1f ms, p99 %.1f ms, max %.1f ms (%zu); "
                "notice ok p50 %.1f ms, p99 %.1f ms, max %.1f ms (%zu); lost %d\n",
                heartbeat.quantile(0.5), heartbeat.quantile(0.99), heartbeat.quantile(1), heartbeat.values.size(),
                notice.quantile(0.5), notice.quantile(0.99), notice.quantile(1), notice.values.size(), lost.load());
  }
  std::atomic<bool> stop{false};
  std::atomic<int> lost{0};
  Samples heartbeat, notice;
  std::thread heartbeats, notices;
};

// The web shop reading an order on the shop's server every 20 ms, as its
// pages do; MyISAM holds such a read behind a change waiting for a long scan.
struct ShopReader {
  explicit ShopReader(hubtest::HubHarness& h) : reader([this, &h] {
      testsupport::SqlSession s(h.db().server(), h.db().name());
      for (int i = 1; !stop; ++i) {
        const auto t0 = Clock::now();
        s.scalar("SELECT order_sn FROM ecs_order_info WHERE order_id = " + std::to_string(i % 1000 + 1));
        took.values.push_back(ms(Clock::now() - t0));
        std::this_thread::sleep_for(20ms);
      }
    }) {}
  void finish() {
    stop = true;
    reader.join();
    std::printf("  the shop's own SELECT meanwhile: p50 %.1f ms, p99 %.1f ms, max %.1f ms (%zu)\n",
                took.quantile(0.5), took.quantile(0.99), took.quantile(1), took.values.size());
  }
  std::atomic<bool> stop{false};
  Samples took;
  std::thread reader;
};

// Every desk sends its request at once; gives the time to the last answer.
double askAll(std::vector<std::unique_ptr<testsupport::DeskPeer>>& desks, const std::vector<std::string>& requests) {
  const auto t0 = Clock::now();
  for (std::size_t i = 0; i < desks.size(); ++i) desks[i]->send(requests[i]);
  Samples each;
  int missing = 0;
  for (auto& d : desks) {
    if (!d->nextWith("orderslist|", 120s)) ++missing;
    each.values.push_back(ms(Clock::now() - t0));
  }
  if (missing) std::printf("  %d desks got no answer\n", missing);
  std::printf("  answers p50 %.0f ms, last %.0f ms\n", each.quantile(0.5), each.quantile(1));
  return each.quantile(1);
}

// Statements through the C API, the rows streamed and each value touched.
double databaseOwnMs(hubtest::HubHarness& h, const std::vector<std::string>& statements, const char* what) {
  const auto& s = h.db().server();
  MYSQL* m = mysql_init(nullptr);
  mysql_options(m, MYSQL_SET_CHARSET_NAME, "gbk");
  if (!mysql_real_connect(m, s.host.c_str(), s.user.c_str(), s.password.c_str(), h.db().name().c_str(),
                          static_cast<unsigned>(s.port), nullptr, 0))
    return -1;
  const auto t0 = Clock::now();
  std::size_t bytes = 0;
  for (const std::string& sql : statements) {
    mysql_real_query(m, sql.data(), sql.size());
    MYSQL_RES* r = mysql_use_result(m);
    const unsigned n = mysql_num_fields(r);
    while (MYSQL_ROW row = mysql_fetch_row(r)) {
      const unsigned long* len = mysql_fetch_lengths(r);
      for (unsigned c = 0; c < n; ++c) bytes += row[c] ? len[c] : 0;
    }
    mysql_free_result(r);
  }
  const double took = ms(Clock::now() - t0);
  mysql_close(m);
  std::printf("  %s (C API, streamed, %zu bytes of values): %.0f ms\n", what, bytes, took);
  return took;
}

}  // namespace

int main(int argc, char** argv) {
  int orders = 100000, deskCount = 200;
  std::size_t readLinks = hub::HubConfig::kDefaultReadLinks;
  bool timeIndex = false, whole = false, useReplica = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--orders" && i + 1 < argc) orders = std::atoi(argv[++i]);
    else if (a == "--desks" && i + 1 < argc) deskCount = std::atoi(argv[++i]);
    else if (a == "--read-links" && i + 1 < argc) readLinks = static_cast<std::size_t>(std::atoi(argv[++i]));
    else if (a == "--time-index") timeIndex = true;
    else if (a == "--whole") whole = true;
    else if (a == "--replica") useReplica = true;
  }
  reliability::PrivateMariadb primary, replica;
  if (useReplica) {
    std::string error;
    if (!reliability::startReplicated(primary, replica, error)) {
      std::fprintf(stderr, "%s\n", error.c_str());
      return 1;
    }
    primary.exportEnvironment();
  }
  if (!testsupport::MysqlServer::fromEnvironment()) {
    std::fprintf(stderr, "no test MariaDB (OD_TEST_MYSQL_*)\n");
    return 1;
  }
  hubtest::HubHarness h(false);
  testsupport::BulkOrders bulk;
  bulk.count = orders;
  bulk.firstAddTime = kFirst;
  bulk.spacing = kSpacing;
  bulk.goods = false;
  if (!testsupport::insertBulkOrders(h.db().sql(), bulk) ||
      (timeIndex && !h.db().sql().exec("ALTER TABLE ecs_order_info ADD INDEX add_time (add_time)"))) {
    std::fprintf(stderr, "%s\n", h.db().sql().error().c_str());
    return 1;
  }
  if (useReplica) {
    // Every order on the replica before the lists begin.
    testsupport::SqlSession r(replica.server(), h.db().name());
    while (std::atoi(r.scalar("SELECT COUNT(*) FROM ecs_order_info").c_str()) < orders) std::this_thread::sleep_for(200ms);
    auto params = h.params();
    params.host = replica.server().host;
    params.port = replica.server().port;
    h.tweakOptions([params](hub::HubOptions& o) { o.readReplica = params; });
  }
  h.start(h.params(), hub::AddressAllowlist::loopbackOnly(), proto::DeskListener::kLoginDeadline, readLinks);
  std::printf("%d orders, %s, %zu read links%s\n", orders, timeIndex ? "index on add_time" : "no index", readLinks,
              useReplica ? ", lists from a replica" : "");
  auto bystander = h.loggedIn("bystander");

  if (whole) {
    auto desk = h.loggedIn("lister");
    auto changer = h.loggedIn("changer");
    const std::string tail = "WHERE a.add_time >= 0 AND a.add_time <= 2147483647 ORDER BY a.add_time DESC";
    // The floor: a plain read of the list's columns; beside it the hub's own statements.
    const double plain = databaseOwnMs(h, {hub::orderSummaryByRegionIdWithoutBuyerSelect(tail)},
                                       "plain read of the list's columns");
    const double own = databaseOwnMs(h,
                                     {std::string(hub::kRegionNamesSelect), "SELECT COUNT(*) FROM ecs_users",
                                      "SELECT user_id, user_name FROM ecs_users",
                                      hub::orderSummaryByRegionIdWithoutBuyerSelect(tail)},
                                     "the hub's own statements");
    databaseOwnMs(h, {std::string(hub::kRegionNamesSelect), hub::orderSummaryByRegionIdSelect(tail)},
                  "the statements before, ecs_users joined");
    resetPeak();
    const long long before = statusKb("VmRSS:");
    Bystanders by(h, *bystander, orders);
    ShopReader shop(h);
    const auto t0 = Clock::now();
    desk->send(msg::buildCheckOrders(0, 2147483647, "-1"));
    // An order change while the list reads the table: MyISAM makes it wait for the scan.
    std::this_thread::sleep_for(300ms);
    const auto c0 = Clock::now();
    changer->send(msg::buildConfirm("1"));
    hubtest::HubHarness::settle(*changer);
    while (h.service().changesPending() != 0) std::this_thread::sleep_for(1ms);
    const double changeMs = ms(Clock::now() - c0);
    const auto answer = desk->nextWith("orderslist|", 600s);
    const double took = ms(Clock::now() - t0);
    std::printf("  an order change sent 300 ms into the list was written after %.0f ms\n", changeMs);
    by.finish();
    shop.finish();
    const long long peak = statusKb("VmHWM:");
    std::printf("  whole list %.0f ms (%.2fx the plain read, %.2fx the hub's own statements), file %lld bytes; "
                "peak RSS grew %.1f MiB\n",
                took, took / plain, took / own,
                answer ? static_cast<long long>(std::filesystem::file_size(
                             h.road() + msg::payloadOf(*answer, msg::kOrdersList)))
                       : -1LL,
                (peak - before) / 1024.0);
    return 0;
  }

  std::vector<std::unique_ptr<testsupport::DeskPeer>> desks;
  for (int i = 0; i < deskCount; ++i) desks.push_back(h.loggedIn("desk" + std::to_string(i)));
  const std::int64_t span = static_cast<std::int64_t>(orders) * kSpacing;
  for (bool sameDay : {true, false}) {
    std::vector<std::string> requests;
    for (int i = 0; i < deskCount; ++i) {
      // Different days: one-day ranges spread over the shop, none the same.
      const std::int64_t from = kFirst + (sameDay ? 0 : (span - kDay) * i / deskCount);
      requests.push_back(msg::buildCheckOrders(from, from + kDay - 1, "-1"));
    }
    std::printf("%d desks, %s:\n", deskCount, sameDay ? "the same day" : "a day each");
    const std::size_t queries = h.service().listQueriesRun();
    Bystanders by(h, *bystander, orders);
    askAll(desks, requests);
    by.finish();
    std::printf("  queries run %zu\n", h.service().listQueriesRun() - queries);
  }
  return 0;
}
