// Batch work: 100 waybills of one form printed to one PDF, and 20 delivery
// notes of 5 goods lines each saved by one LibreOffice Calc, with how long
// the GUI thread went without running its events meanwhile.
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>

#include "pdf_capture.h"

#include "desk/orders/delivery_note_batch.h"
#include "desk/orders/delivery_note_writer.h"
#include "desk/orders/spreadsheet_calc_engine.h"
#include "desk/waybills/print_font.h"
#include "desk/waybills/waybill_batch.h"

namespace {

using desk::testing::PdfPrintDialogs;

// Ticks every 10 ms on the GUI thread and keeps the longest gap between two.
class GuiGapMeter {
 public:
  GuiGapMeter() {
    timer_.setInterval(10);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      maxGapMs_ = std::max(maxGapMs_, clock_.restart());
    });
    clock_.start();
    timer_.start();
  }
  qint64 maxGapMs() const { return maxGapMs_; }

 private:
  QTimer timer_;
  QElapsedTimer clock_;
  qint64 maxGapMs_ = 0;
};

std::vector<desk::WaybillOrder> waybillOrders(int count) {
  std::vector<desk::WaybillOrder> orders;
  for (int n = 0; n < count; ++n)
    orders.push_back({QString::fromUtf8("收件人%1").arg(n), QStringLiteral("member%1").arg(n),
                      QString::fromUtf8("天河区体育西路%1号天河城大厦B座%2室").arg(n).arg(1200 + n),
                      QStringLiteral("139%1").arg(n, 8, 10, QChar(u'0')), QStringLiteral("020-8765%1").arg(n, 4, 10, QChar(u'0')),
                      QString::fromUtf8("广东"), QStringLiteral("510620"), QStringLiteral("%1.5").arg(100 + n),
                      n % 2 ? QString::fromUtf8("货到付款") : QString::fromUtf8("支付宝")});
  return orders;
}

void BM_BatchWaybills(benchmark::State& state) {
  QTemporaryDir work;
  const desk::SenderProfile sender{QString::fromUtf8("张三"), QString::fromUtf8("好物小店"),
                                   QString::fromUtf8("白云区机场路1号"), "020-12345678", "13800138000", "020"};
  const std::vector<desk::WaybillOrder> orders = waybillOrders(static_cast<int>(state.range(0)));
  const QFont font = desk::waybillFont();
  PdfPrintDialogs dialogs(work.filePath("batch.pdf"), true);
  for (auto _ : state) {
    // From the click on "打印": the pages made, painted and written.
    const std::vector<desk::FieldValues> pages =
        desk::batchPages(desk::Courier::Lht, orders, sender, QDate(2026, 12, 21));
    desk::printWaybill(desk::waybillLayout(desk::Courier::Lht), pages, font, dialogs, nullptr);
  }
}
BENCHMARK(BM_BatchWaybills)->Arg(100)->Iterations(1)->Repetitions(5)->UseRealTime()->Unit(benchmark::kMillisecond);

// Goods answered on the next turn of the event loop, as replies come.
class ReadyGoods final : public desk::GoodsSource {
 public:
  explicit ReadyGoods(int lines) {
    for (int n = 1; n <= lines; ++n)
      rows_.push_back({QStringLiteral("ECS%1").arg(n, 6, 10, QChar(u'0')), QString::fromUtf8("商品名称 %1 号").arg(n),
                       QString::number(n), "99.00", "79.50", QString::number(79.5 * n)});
  }
  bool requestGoods(const QString&, Arrived arrived) override {
    QTimer::singleShot(0, [this, arrived] { arrived(rows_); });
    return true;
  }

 private:
  std::vector<desk::GoodsListRow> rows_;
};

void BM_BatchDeliveryNotes(benchmark::State& state) {
  const int notes = static_cast<int>(state.range(0));
  ReadyGoods goods(5);
  qint64 maxGapMs = 0;
  for (auto _ : state) {
    QTemporaryDir folder;
    std::vector<desk::BatchNoteOrder> orders;
    for (int n = 0; n < notes; ++n) {
      desk::BatchNoteOrder o;
      o.orderId = QString::number(4700 + n);
      o.note.orderNumber = QStringLiteral("20261221%1").arg(n, 5, 10, QChar(u'0'));
      o.note.orderTime = "2026-12-21 09:30";
      o.note.consignee = QString::fromUtf8("李四");
      o.note.address = QString::fromUtf8("天河区体育西路100号");
      orders.push_back(std::move(o));
    }
    GuiGapMeter meter;
    // From the folder chosen to the spreadsheet program gone.
    {
      desk::DeliveryNoteWriter writer({}, OD_DELIVERY_NOTE_TEMPLATE);
      desk::DeliveryNoteBatch batch(std::move(orders), folder.path(), goods, writer);
      QEventLoop loop;
      QObject::connect(&batch, &desk::DeliveryNoteBatch::finished, &loop, &QEventLoop::quit);
      batch.start();
      loop.exec();
      if (batch.saved().size() != notes) state.SkipWithError("not every note was saved");
    }
    maxGapMs = std::max(maxGapMs, meter.maxGapMs());
  }
  state.counters["gui_max_gap_ms"] = static_cast<double>(maxGapMs);
}
BENCHMARK(BM_BatchDeliveryNotes)->Arg(20)->Iterations(1)->Repetitions(3)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // The shared profile goes to a cache folder of this run, not the user's.
  QTemporaryDir cache;
  qputenv("XDG_CACHE_HOME", cache.path().toUtf8());
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
