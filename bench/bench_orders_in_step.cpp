// An order shipped at one desk reaching another desk's list: 200 desks
// logged in to the hub (its own process, bench_hub_server), 199 of them
// plain protocol peers read by one thread, one a real desk (link,
// dispatcher, store, main window, offscreen). Per shipment: from desk A's
// "fhorder|" until the real desk's store row shows the new number.
#include <benchmark/benchmark.h>

#include <QEventLoop>
#include <QTimer>

#include "bench/bench_hub_process.h"
#include "desk/core/desk_app.h"
#include "tests/support/desk_driver.h"
#include "tests/support/http_root.h"
#include "protocol/messages.h"
#include "tests/support/recording_fakes.h"
#include "tests/support/hub_harness.h"
#include "tests/support/desk_fleet.h"
#include "tests/support/gbk_text.h"
#include "tests/support/test_database.h"

namespace {

using namespace desk;

constexpr int kDesks = 200;

// Runs the event loop until `done` holds, at most `timeoutMs`.
template <class Done>
bool runUntil(Done done, int timeoutMs) {
  QEventLoop loop;
  QTimer limit;  // wakes the loop when nothing else does
  limit.setSingleShot(true);
  limit.start(timeoutMs);
  while (!done() && limit.isActive()) loop.processEvents(QEventLoop::WaitForMoreEvents);
  return done();
}

void BM_ShipmentToAnotherDesksRow200Desks(benchmark::State& state) {
  if (!testsupport::MysqlServer::fromEnvironment()) return state.SkipWithError("no test MariaDB (OD_TEST_MYSQL_*)");
  benchhub::HubProcess hub(kDesks);
  if (!hub.ready()) return state.SkipWithError("hub process did not start");
  const std::string key = testsupport::gbk("青松白鹤5172");
  testsupport::DeskFleet peers(hub.deskPort(), key, kDesks - 1, "desk");
  if (!peers.loginAll(std::chrono::seconds(30))) return state.SkipWithError("not every desk logged in");

  test::RecordingBoxes boxes;
  test::RecordingSound sound;
  const QString nowhere = QStringLiteral("http://127.0.0.1:%1/").arg(test::deadPort());
  DeskApp real(DeskConfig::fromValues("127.0.0.1", nowhere.toStdString(), "x/", key),
               DeskAppOptions{hub.deskPort(), "/snd", nullptr, &boxes, &sound});
  if (!test::startAs(real, QStringLiteral("desk%1").arg(kDesks - 1), "pw"))
    return state.SkipWithError("the real desk did not log in");
  // The order comes into the real desk's store as a new order.
  OrderStore& store = real.orders();
  if (hubtest::sendNotice(hub.noticePort(), "neworder|2012010301") != "ok" ||
      !runUntil([&] { return store.size() == 1; }, 10000))
    return state.SkipWithError("the real desk did not get the order");

  std::vector<double> ms, peerMs;
  int n = 0;
  for (auto _ : state) {
    const std::string number = "EA" + std::to_string(++n);
    peers.watch("orderchanged|");
    const auto start = std::chrono::steady_clock::now();
    peers.send(0, proto::msg::buildShip("1", "EMS", number));
    if (!runUntil([&] { return store.at(0).gbk(proto::OrderField::InvoiceNo) == number; }, 10000))
      return state.SkipWithError("the real desk's row was not updated");
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ms.push_back(seconds * 1e3);
    std::chrono::steady_clock::time_point last;
    if (peers.waitWatched(std::chrono::seconds(10), &last))
      peerMs.push_back(std::chrono::duration<double>(last - start).count() * 1e3);
    state.SetIterationTime(seconds);
  }
  state.counters["p50_ms"] = benchhub::percentile(ms, 0.50);
  state.counters["p99_ms"] = benchhub::percentile(ms, 0.99);
  state.counters["max_ms"] = benchhub::percentile(ms, 1.0);
  state.counters["peers_p50_ms"] = benchhub::percentile(peerMs, 0.50);
  state.counters["peers_p99_ms"] = benchhub::percentile(peerMs, 0.99);
}

BENCHMARK(BM_ShipmentToAnotherDesksRow200Desks)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(200);

}  // namespace
