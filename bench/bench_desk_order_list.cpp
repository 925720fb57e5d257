// The order list refilled from an exchange file of 100,000 and 1,000,000
// orders: fetched over loopback HTTP, deciphered, split, rows built and
// shown in the view. Decipher plus row building alone is the floor. Peak
// resident memory is the counter "peak_rss_MB" (VmHWM of the process,
// restarted when each benchmark's own files are made, after what earlier
// ones freed was handed back). The refills run first, so their peak holds
// little beyond Qt, the shown window and the list itself. Then a keystroke
// in the filter box over the loaded orders.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QScrollBar>
#include <QTableView>
#include <QWidget>
#include <chrono>
#include <cstring>
#include <fstream>
#include <string>

#include "desk/core/desk_dispatcher.h"
#include "desk/core/desk_main_window.h"
#include "desk/core/desk_window_actions.h"
#include "desk/core/gbk.h"
#include "desk/core/http_exchange_fetcher.h"
#include "desk/core/message_boxes.h"
#include "desk/orderlist/order_list_model.h"
#include "platform/working_set.h"
#include "protocol/gbk_text.h"
#include "protocol/payload_cipher.h"
#include "tests/support/http_root.h"
#include "tests/support/scripted_hub.h"

namespace {

constexpr int kOrders = 100000;

double statusMb(const char* key) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind(key, 0) == 0) return std::stod(line.substr(std::strlen(key))) / 1024.0;
  return 0;
}
double peakRssMb() { return statusMb("VmHWM:"); }
// The high-water mark starts again from what is resident now, so each
// benchmark's peak is its own and not that of the files made before it.
void restartPeakRss() {
  platform::trimWorkingSet();  // what earlier benchmarks freed goes back first
  std::ofstream("/proc/self/clear_refs") << "5";
}

// Rows as the hub writes them: Chinese names and addresses, realistic sizes.
std::string plainFile(int orders) {
  const std::string user = desk::toGbk("张小三"), consignee = desk::toGbk("李四"), ship = desk::toGbk("顺丰速运"),
                    pay = desk::toGbk("货到付款"), prov = desk::toGbk("浙江省"), city = desk::toGbk("杭州市"),
                    dist = desk::toGbk("西湖区"), addr = desk::toGbk("文一西路一百二十八号三单元五零二室");
  std::string out;
  out.reserve(static_cast<std::size_t>(orders) * 220);
  for (int i = 0; i < orders; ++i) {
    const std::string n = std::to_string(i);
    const std::vector<std::string> f = {std::to_string(1326590000 - i * 60), "2012011" + n, user + n, consignee,
                                        "0571-8888" + n, "1380000" + n, "128.5", i % 3 ? "0" : "128.5", ship, pay,
                                        std::to_string(i % 2), "0", i % 3 ? "0" : "2", prov, city, dist, addr,
                                        "10", "0", n, ship, "SF" + n, "310000", "0", "0"};
    out += proto::joinPieces(f, 0, f.size());
    out += "\r\n";
  }
  return out;
}

const proto::PayloadCipher& cipher() {
  static const proto::PayloadCipher c(desk::test::kTestKeyText);
  return c;
}

int ordersOf(const benchmark::State& state) { return static_cast<int>(state.range(0)); }

class NullChannel final : public desk::HubChannel {
 public:
  bool sendToHub(const std::string&) override { return true; }
};
class SilentSound final : public desk::SoundPlayer {
 public:
  void play(const QString&) override {}
};

// The real path of an "orderslist|" message: the dispatcher fetches, builds
// the rows and hands them to the main window's list, which is painted.
void BM_RefillOverHttp(benchmark::State& state) {
  desk::test::HttpRoot http;
  if (!http.ready()) {
    state.SkipWithError("no HTTP server");
    return;
  }
  http.put("orders_bench.txt", cipher().encrypt(plainFile(ordersOf(state))));
  desk::HttpExchangeFetcher fetcher(http.address(), http.road(), desk::test::kTestKeyText);
  NullChannel channel;
  SilentSound sound;
  desk::QtMessageBoxes boxes;
  desk::DeskSession session({channel, boxes, [] { return false; }});
  desk::OrderStore orders;
  desk::DeskMainWindow window({channel, boxes, session, orders, nullptr});
  desk::DeskWindowActions actions(window, session, orders, boxes, nullptr);
  desk::GuiExecutor gui(&window);
  desk::DeskDispatcher dispatcher({actions, gui, session.login(), channel, fetcher, sound, QString()});
  window.show();
  QApplication::processEvents();
  state.counters["rss_before_MB"] = statusMb("VmRSS:");
  restartPeakRss();
  for (auto _ : state) {
    dispatcher.handleMessage("orderslist|orders_bench.txt");
    window.orderView()->viewport()->repaint();
    QApplication::processEvents();
    if (window.orderModel().rowCount() != ordersOf(state)) state.SkipWithError("rows missing");
  }
  state.counters["rss_after_MB"] = statusMb("VmRSS:");
  state.counters["peak_rss_MB"] = peakRssMb();
}
BENCHMARK(BM_RefillOverHttp)->Arg(kOrders)->Arg(10 * kOrders)->Unit(benchmark::kMillisecond)->Iterations(5);

// The floor of a refill: the downloaded body deciphered where it stands and
// the rows built from it, as the desk does both, without fetch or view.
void BM_DecipherAndRows(benchmark::State& state) {
  const std::string file = cipher().encrypt(plainFile(ordersOf(state)));
  restartPeakRss();
  for (auto _ : state) {
    state.PauseTiming();
    std::string body = file;
    state.ResumeTiming();
    if (!cipher().decryptInPlace(body)) state.SkipWithError("not deciphered");
    std::vector<desk::DeskOrder> rows = desk::ordersOfListFile(std::move(body));
    if (rows.size() != static_cast<std::size_t>(ordersOf(state))) state.SkipWithError("rows missing");
    state.PauseTiming();
    rows = {};
    state.ResumeTiming();
  }
  state.counters["file_MB"] = static_cast<double>(file.size()) / (1024.0 * 1024.0);
  state.counters["peak_rss_MB"] = peakRssMb();
}
BENCHMARK(BM_DecipherAndRows)->Arg(kOrders)->Arg(10 * kOrders)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_RowsFromText(benchmark::State& state) {
  const std::string text = plainFile(ordersOf(state));
  for (auto _ : state) benchmark::DoNotOptimize(desk::ordersOfListFile(text).size());
  state.counters["peak_rss_MB"] = peakRssMb();
}
BENCHMARK(BM_RowsFromText)->Arg(kOrders)->Unit(benchmark::kMillisecond)->Iterations(5);

// One page down through 100,000 rows, painted: what the agent feels when
// scrolling.
void BM_ScrollOnePage(benchmark::State& state) {
  desk::OrderStore orders;
  desk::OrderListModel model(orders);
  orders.replaceAll(desk::ordersOfListFile(plainFile(kOrders)));
  QTableView view;
  view.setModel(&model);
  view.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  view.resize(896, 288);
  view.show();
  QApplication::processEvents();
  QScrollBar* bar = view.verticalScrollBar();
  for (auto _ : state) {
    if (bar->value() >= bar->maximum()) bar->setValue(0);
    bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    view.viewport()->repaint();
  }
}
BENCHMARK(BM_ScrollOnePage)->Unit(benchmark::kMicrosecond);

// One keystroke in the filter box over 100,000 loaded orders, the list
// sorted newest first and painted: the texts typed in turn grow and shrink
// a phone number and a name. The first keystroke also folds every row's
// texts once (counter "first_keystroke_ms").
void BM_FilterKeystroke(benchmark::State& state) {
  NullChannel channel;
  desk::QtMessageBoxes boxes;
  desk::DeskSession session({channel, boxes, [] { return false; }});
  desk::OrderStore orders;
  desk::DeskMainWindow window({channel, boxes, session, orders, nullptr});
  orders.replaceAll(desk::ordersOfListFile(plainFile(kOrders)));
  window.show();
  QApplication::processEvents();
  QLineEdit* box = window.findChild<QLineEdit*>(QStringLiteral("编辑框_筛选"));
  const QStringList typed = {"1", "13", "138", "1380", "13800", "138000", "13800", "1380", "138", "13", "1", "",
                             "S", "SF", "SF9", "SF99", "SF9", "SF", "S", "", QStringLiteral("李"), ""};
  const auto t0 = std::chrono::steady_clock::now();
  box->setText(typed[0]);
  window.orderView()->viewport()->repaint();
  state.counters["first_keystroke_ms"] =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  qsizetype i = 1;
  for (auto _ : state) {
    box->setText(typed[i++ % typed.size()]);
    window.orderView()->viewport()->repaint();
  }
}
BENCHMARK(BM_FilterKeystroke)->Unit(benchmark::kMillisecond)->Iterations(44);

}  // namespace
