// Time the agent waits after choosing the file name: soffice start, template
// open, the cells of a 10-line order, save, quit.
#include "desk/orders/delivery_note.h"
#include "desk/orders/spreadsheet_calc_engine.h"

#include <QCoreApplication>
#include <QDir>
#include <QLockFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

desk::DeliveryNote tenLineOrder() {
  desk::DeliveryNote note;
  note.orderNumber = "2024050112345";
  note.orderTime = "2024-05-01 09:30";
  for (int n = 1; n <= 10; ++n)
    note.goods.push_back({QString("ECS%1").arg(n, 6, 10, QChar('0')), QString("商品名称 %1 号 白色 XL").arg(n),
                          QString::number(n), "99.00", "79.50", QString::number(79.5 * n)});
  note.bonus = "20.00";
  note.pointsAmount = "5.00";
  note.consignee = "李四";
  note.province = "广东";
  note.address = "广州市天河区体育西路100号";
  note.phone = "020-87654321";
  note.mobile = "13912345678";
  return note;
}

// Arg 0: the desk's default, its soffice profile reused from export to
// export. Arg 1: a new profile made and removed around the export, what the
// first export on a PC costs and what the desk falls back to while another
// export holds the shared profile.
void BM_DeliveryNoteTenLines(benchmark::State& state) {
  QTemporaryDir work;
  const desk::DeliveryNote note = tenLineOrder();
  const QString shared =
      QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + "/orderdesk/calc-profile";
  QLockFile holdShared(shared + ".lock");
  if (state.range(0) == 1 && !(QDir().mkpath(shared) && holdShared.tryLock(0)))
    state.SkipWithError("cannot hold the shared profile");
  for (auto _ : state) {
    desk::CalcSpreadsheetEngine engine;
    if (!desk::writeDeliveryNote(note, work.filePath("note.xls"), engine, OD_DELIVERY_NOTE_TEMPLATE))
      state.SkipWithError(("no note written: " + engine.lastError()).toStdString().c_str());
  }
}
BENCHMARK(BM_DeliveryNoteTenLines)
    ->ArgName("new_profile")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->Repetitions(9)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // The shared profile goes to a cache folder of this run, not the user's.
  QTemporaryDir cache;
  qputenv("XDG_CACHE_HOME", cache.path().toUtf8());
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
