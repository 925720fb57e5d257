// The order list refilled from an exchange file of 100,000 and 1,000,000
// orders: fetched over loopback HTTP, deciphered, split, rows built and
// shown in the view. The floor is written apart from the desk's code: the
// body deciphered and split into rows of fields on every core, measured
// between the refills of the same run ("ratio_to_floor"). Peak
// resident memory is the counter "peak_rss_MB" (VmHWM of the process,
// restarted when each benchmark's own files are made, after what earlier
// ones freed was handed back). The refills run first, so their peak holds
// little beyond Qt, the shown window and the list itself. Then a keystroke
// in the filter box over the loaded orders, and the first one after a
// refill.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QScrollBar>
#include <QTableView>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <memory>
#include <fstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>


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

std::string readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

double msSince(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

// The floor's rows: each line of 25 fields copied into one buffer, the
// fields' starts beside it. Its own splitter, not the desk's: lines end at
// "\n" (a "\r" before it dropped), fields at "|" outside a GBK character.
// Every run writes into its own part of two buffers made once before the
// threads start, so no thread leaves memory behind that the desk's refill
// would find in the heap afterwards.
struct FloorRun {
  std::string_view text;
  char* bytes;            // at most text.size()
  std::uint32_t* starts;  // at most 2 * text.size() + 32 (26 a row of at least 24 bytes)
  std::size_t rows = 0;
};

void floorSplit(FloorRun& run) {
  constexpr std::size_t kFields = 25;
  const std::string_view text = run.text;
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  std::size_t at = 0, bytes = 0, starts = 0;
  while (at < text.size()) {
    const void* nl = std::memchr(p + at, '\n', text.size() - at);
    const std::size_t next = nl ? static_cast<std::size_t>(static_cast<const unsigned char*>(nl) - p) + 1 : text.size();
    std::size_t end = nl ? next - 1 : next;
    if (end > at && p[end - 1] == '\r') --end;
    const std::size_t base = bytes, firstStart = starts;
    std::memcpy(run.bytes + bytes, text.data() + at, end - at);
    bytes += end - at;
    run.starts[starts++] = static_cast<std::uint32_t>(base);
    std::size_t fields = 1;
    for (std::size_t i = at; i < end;) {
      if (p[i] >= 0x81 && i + 1 < end) {
        i += 2;
      } else {
        if (p[i] == '|' && ++fields <= kFields) run.starts[starts++] = static_cast<std::uint32_t>(base + i - at + 1);
        ++i;
      }
    }
    if (fields == kFields) {
      run.starts[starts++] = static_cast<std::uint32_t>(bytes);
      ++run.rows;
    } else {
      bytes = base;
      starts = firstStart;
    }
    at = next;
  }
}

// Deciphers `body` where it stands and splits it on every core; the rows.
std::size_t floorRows(std::string& body) {
  if (!cipher().decryptInPlace(body)) return 0;
  const std::string_view text = body;
  const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
  // Left uninitialised: only what is written becomes resident.
  const std::unique_ptr<char[]> bytes(new char[text.size() + 1]);
  const std::unique_ptr<std::uint32_t[]> starts(new std::uint32_t[2 * text.size() + 32 * cores]);
  std::vector<FloorRun> runs;
  for (std::size_t r = 0, from = 0; r < cores && from < text.size(); ++r) {
    std::size_t to = text.size();
    if (r + 1 < cores) {
      const std::size_t nl = text.find('\n', std::max(from, text.size() / cores * (r + 1)));
      if (nl != std::string_view::npos) to = nl + 1;
    }
    runs.push_back({text.substr(from, to - from), bytes.get() + from, starts.get() + 2 * from + 32 * r});
    from = to;
  }
  {
    std::vector<std::jthread> threads;
    for (std::size_t r = 1; r < runs.size(); ++r) threads.emplace_back([&, r] { floorSplit(runs[r]); });
    if (!runs.empty()) floorSplit(runs[0]);
  }
  std::size_t count = 0;
  for (const FloorRun& r : runs) count += r.rows;
  return count;
}

// One floor run over a copy of `file` (the copy not timed); its time in ms.
double floorMs(std::string body, std::size_t expected, benchmark::State& state) {
  const auto t0 = std::chrono::steady_clock::now();
  const std::size_t rows = floorRows(body);
  const double ms = msSince(t0);
  if (rows != expected) state.SkipWithError("floor rows missing");
  return ms;
}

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
  // The floor reads its copy from a file of its own, so the refills' peak
  // holds no third copy of the list.
  const std::string floorFile = (std::filesystem::temp_directory_path() /
                                 ("od_bench_floor_" + std::to_string(QCoreApplication::applicationPid())))
                                    .string();
  {
    const std::string file = cipher().encrypt(plainFile(ordersOf(state)));
    http.put("orders_bench.txt", file);
    std::ofstream(floorFile, std::ios::binary) << file;
  }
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
  // Each refill alternates with a floor run; the peak is the highest of the
  // refills' own (restarted after each floor run, with the last list held).
  double refillMs = 0, floorTotal = 0, peak = 0;
  for (auto _ : state) {
    state.PauseTiming();
    floorTotal += floorMs(readAll(floorFile), static_cast<std::size_t>(ordersOf(state)), state);
    restartPeakRss();
    state.ResumeTiming();
    const auto t0 = std::chrono::steady_clock::now();
    dispatcher.handleMessage("orderslist|orders_bench.txt");
    window.orderView()->viewport()->repaint();
    QApplication::processEvents();
    refillMs += msSince(t0);
    state.PauseTiming();
    peak = std::max(peak, peakRssMb());
    state.ResumeTiming();
    if (window.orderModel().rowCount() != ordersOf(state)) state.SkipWithError("rows missing");
  }
  std::filesystem::remove(floorFile);
  state.counters["floor_ms"] = floorTotal / static_cast<double>(state.iterations());
  state.counters["ratio_to_floor"] = refillMs / floorTotal;
  state.counters["rss_after_MB"] = statusMb("VmRSS:");
  state.counters["peak_rss_MB"] = peak;
}
BENCHMARK(BM_RefillOverHttp)->Arg(kOrders)->Arg(10 * kOrders)->Unit(benchmark::kMillisecond)->Iterations(5);

// The independent floor alone: decipher and split on every core.
void BM_Floor(benchmark::State& state) {
  const std::string file = cipher().encrypt(plainFile(ordersOf(state)));
  restartPeakRss();
  for (auto _ : state) state.SetIterationTime(floorMs(file, static_cast<std::size_t>(ordersOf(state)), state) / 1000);
  state.counters["peak_rss_MB"] = peakRssMb();
}
BENCHMARK(BM_Floor)->Arg(kOrders)->Arg(10 * kOrders)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

// The desk's own decipher and row building, without fetch or view.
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

// One keystroke in the filter box over 100,000 or 1,000,000 loaded orders,
// the list sorted newest first and painted: the texts typed in turn grow
// and shrink a phone number and a name. The first keystroke after the rows
// arrived also folds every row's texts once (counter "first_keystroke_ms").
// "peak_rss_MB" is the process's peak from the list loaded (the text it was
// built from freed) through every keystroke; "list_rss_MB" before the first.
void BM_FilterKeystroke(benchmark::State& state) {
  NullChannel channel;
  desk::QtMessageBoxes boxes;
  desk::DeskSession session({channel, boxes, [] { return false; }});
  desk::OrderStore orders;
  desk::DeskMainWindow window({channel, boxes, session, orders, nullptr});
  orders.replaceAll(desk::ordersOfListFile(plainFile(ordersOf(state))));
  window.show();
  QApplication::processEvents();
  restartPeakRss();
  state.counters["list_rss_MB"] = statusMb("VmRSS:");
  QLineEdit* box = window.findChild<QLineEdit*>(QStringLiteral("编辑框_筛选"));
  const QStringList typed = {"1", "13", "138", "1380", "13800", "138000", "13800", "1380", "138", "13", "1", "",
                             "S", "SF", "SF9", "SF99", "SF9", "SF", "S", "", QStringLiteral("李"), ""};
  const auto t0 = std::chrono::steady_clock::now();
  box->setText(typed[0]);
  window.orderView()->viewport()->repaint();
  state.counters["first_keystroke_ms"] = msSince(t0);
  qsizetype i = 1;
  for (auto _ : state) {
    box->setText(typed[i++ % typed.size()]);
    window.orderView()->viewport()->repaint();
  }
  state.counters["peak_rss_MB"] = peakRssMb();
}
BENCHMARK(BM_FilterKeystroke)->Arg(kOrders)->Arg(10 * kOrders)->Unit(benchmark::kMillisecond)->Iterations(44);

}  // namespace
