// Shipping at the desk's speed: 100 electronic waybills asked of the waybill
// stand-in (answering each in 50 ms), drawn and printed to one PDF and
// shipped; and a scanned pair (order number, tracking number, typed at a
// scanner's speed into "扫描发货") until the hub has written the shipment,
// beside the same "fhorder|" sent straight by a protocol peer (the floor).
#include <benchmark/benchmark.h>

#include "pdf_capture.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QLineEdit>
#include <QPrinter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "bench/bench_hub_process.h"
#include "desk/core/desk_app.h"
#include "desk/orders/electronic_waybill_job.h"
#include "desk/orders/scan_ship_window.h"
#include "desk/waybills/kuaidi100_label.h"
#include "desk/waybills/print_font.h"
#include "desk/waybills/waybill_printing.h"
#include "protocol/messages.h"
#include "tests/support/desk_driver.h"
#include "tests/support/desk_fleet.h"
#include "tests/support/detail_test_support.h"
#include "tests/support/gbk_text.h"
#include "tests/support/hub_harness.h"
#include "tests/support/recording_fakes.h"
#include "tests/support/test_database.h"
#include "tests/support/waybill_standin.h"

namespace {

using namespace desk;
using F = proto::OrderField;

using desk::testing::PdfPrintDialogs;

template <class Done>
bool runUntil(Done done, int timeoutMs) {
  QEventLoop loop;
  QTimer limit;
  limit.setSingleShot(true);
  limit.start(timeoutMs);
  while (!done() && limit.isActive()) loop.processEvents(QEventLoop::WaitForMoreEvents);
  return done();
}

void BM_HundredElectronicWaybills(benchmark::State& state) {
  constexpr int kOrders = 100, kDelayMs = 50;
  test::WaybillStandIn standIn({QStringLiteral("--delay-ms"), QString::number(kDelayMs)});
  if (!standIn.running()) return state.SkipWithError("the waybill stand-in did not start");
  LabelJobSetup setup;
  setup.settings = LabelSettings{standIn.url(), QString::fromLatin1(test::WaybillStandIn::kKey),
                                 QString::fromLatin1(test::WaybillStandIn::kSecret), DeskConfig::fromValues({}, {}, {}, "k")};
  setup.sender = {QStringLiteral("张三"), QStringLiteral("好物小店"), QStringLiteral("广州市白云区机场路1号"),
                  QStringLiteral("020-12345678"), QStringLiteral("13800138000"), {}};
  setup.font = waybillFont();
  setup.courier = QStringLiteral("中通快递");
  // The account as config.ini would hold it.
  QTemporaryDir dir;
  {
    QFile ini(dir.filePath(QStringLiteral("config.ini")));
    ini.open(QIODevice::WriteOnly);
    ini.write(("[SETUP]\r\n" + standIn.configLines({QStringLiteral("zhongtong")})).c_str());
  }
  setup.settings.config = DeskConfig::forFile(dir.filePath(QStringLiteral("config.ini")).toStdU16String());
  int round = 0;
  double fetchTotal = 0, printTotal = 0;
  for (auto _ : state) {
    OrderStore store;
    std::vector<OrderKey> keys;
    for (int n = 0; n < kOrders; ++n) {
      proto::OrderSummary o = test::sampleOrder();
      o[F::OrderSn] = std::to_string(2027010200000LL + round * 1000 + n);
      o[F::OrderId] = std::to_string(n + 1);
      o[F::ShippingStatus] = "0";
      keys.push_back(store.append(DeskOrder::fromSummary(o)));
    }
    ++round;
    test::RecordingChannel channel;
    Kuaidi100LabelProvider provider(setup.settings);
    ElectronicWaybillJob job(store, channel, provider, keys, setup);
    PdfPrintDialogs pdf(dir.filePath(QStringLiteral("labels.pdf")), true);
    QElapsedTimer clock;
    clock.start();
    bool done = false;
    QObject::connect(&job, &ElectronicWaybillJob::numbersDone, [&] { done = true; });
    job.start();
    if (!runUntil([&] { return done; }, 60000) || job.withNumber() != kOrders)
      return state.SkipWithError("not every order got its number");
    const double fetched = clock.nsecsElapsed() / 1e9;
    if (!job.printAndShip(pdf, nullptr) || channel.sent.size() != kOrders)
      return state.SkipWithError("not every label printed and shipped");
    const double total = clock.nsecsElapsed() / 1e9;
    fetchTotal += fetched;
    printTotal += total - fetched;
    state.SetIterationTime(total);
  }
  state.counters["fetch_s"] = fetchTotal / state.iterations();
  state.counters["draw_print_ship_s"] = printTotal / state.iterations();
  // The stand-in's own delay, four at a time: no client can ask faster.
  state.counters["floor_s"] = kOrders * kDelayMs / 1000.0 / ElectronicWaybillJob::kInFlight;
}
BENCHMARK(BM_HundredElectronicWaybills)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

void BM_ScanPairToTheHubsShipment(benchmark::State& state) {
  if (!testsupport::MysqlServer::fromEnvironment()) return state.SkipWithError("no test MariaDB (OD_TEST_MYSQL_*)");
  benchhub::HubProcess hub(2);
  if (!hub.ready()) return state.SkipWithError("hub process did not start");
  const std::string key = testsupport::gbk("青松白鹤5172");
  testsupport::DeskFleet peer(hub.deskPort(), key, 1, "desk");
  if (!peer.loginAll(std::chrono::seconds(30))) return state.SkipWithError("the peer did not log in");
  test::RecordingBoxes boxes;
  test::RecordingSound sound;
  const QString nowhere = QStringLiteral("http://127.0.0.1:%1/").arg(test::deadPort());
  DeskApp real(DeskConfig::fromValues("127.0.0.1", nowhere.toStdString(), "x/", key),
               DeskAppOptions{hub.deskPort(), "/snd", nullptr, &boxes, &sound});
  if (!test::startAs(real, QStringLiteral("desk1"), "pw")) return state.SkipWithError("the real desk did not log in");
  OrderStore& store = real.orders();
  if (hubtest::sendNotice(hub.noticePort(), "neworder|2012010301") != "ok" ||
      !runUntil([&] { return store.size() == 1; }, 10000))
    return state.SkipWithError("the real desk did not get the order");
  const QString orderSn = store.at(0).text(F::OrderSn);
  ScanShipWindow window(store, real.channel(), {QStringLiteral("EMS快递")}, [] {});
  window.show();
  auto* box = window.findChild<QLineEdit*>(QStringLiteral("编辑框_扫描"));
  std::vector<double> scanMs, floorMs;
  int n = 0;
  for (auto _ : state) {
    // Reopened for the next pair: the order goes back to unshipped here.
    store.update(store.keyAt(0), [](DeskOrder& o) { o.setCode(StatusKind::Shipping, kNotShipped); });
    const std::string number = "EA" + std::to_string(100000000 + ++n) + "CN";
    peer.watch("orderchanged|");
    const auto start = std::chrono::steady_clock::now();
    QTest::keyClicks(box, orderSn);
    QTest::keyClick(box, Qt::Key_Return);
    QTest::keyClicks(box, QString::fromStdString(number));
    QTest::keyClick(box, Qt::Key_Return);
    std::chrono::steady_clock::time_point written;
    if (!peer.waitWatched(std::chrono::seconds(10), &written)) return state.SkipWithError("the hub announced nothing");
    const double ms = std::chrono::duration<double>(written - start).count() * 1e3;
    scanMs.push_back(ms);
    state.SetIterationTime(ms / 1e3);
    // The floor: the same shipment sent straight by a protocol peer.
    peer.watch("orderchanged|");
    const auto direct = std::chrono::steady_clock::now();
    peer.send(0, proto::msg::buildShip("1", testsupport::gbk("EMS快递"), number + "X"));
    if (peer.waitWatched(std::chrono::seconds(10), &written))
      floorMs.push_back(std::chrono::duration<double>(written - direct).count() * 1e3);
    runUntil([] { return false; }, 5);  // the desk takes the announcements
  }
  state.counters["scan_p50_ms"] = benchhub::percentile(scanMs, 0.50);
  state.counters["scan_p99_ms"] = benchhub::percentile(scanMs, 0.99);
  state.counters["floor_p50_ms"] = benchhub::percentile(floorMs, 0.50);
  state.counters["floor_p99_ms"] = benchhub::percentile(floorMs, 0.99);
}
BENCHMARK(BM_ScanPairToTheHubsShipment)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(50);

}  // namespace
