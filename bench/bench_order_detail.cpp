// The detail window's work an agent waits for: opening it on an order
// (courier list read, controls built, labels filled), filling the goods of
// a large order, and reading a long tracking reply.
#include <benchmark/benchmark.h>


#include "desk/core/gbk.h"
#include "desk/orders/order_detail_window.h"
#include "desk/orders/tracking_reply.h"
#include "tests/support/detail_test_support.h"

namespace {

using namespace desk;

class GoodsFile final : public ExchangeFetcher {
 public:
  explicit GoodsFile(int lines) {
    for (int i = 0; i < lines; ++i)
      text += toGbk(QStringLiteral("SN%1|真丝印花长款围巾 秋冬新款 第%1号|199|168.5|%2\r\n").arg(i).arg(i % 7 + 1));
  }
  std::string fetchExchangeFile(const std::string&) override { return text; }
  std::string text;
};

void BM_OpenDetailWindow(benchmark::State& state) {
  test::OrderStoreFixture fixture;
  test::RecordingChannel channel;
  test::RecordingBoxes boxes;
  for (auto _ : state) {
    OrderDetailWindow window(OrderDetailParts{fixture.store, fixture.key, channel, boxes, OD_SHIPPED_COURIER_LIST, {}});
    window.start();
    benchmark::DoNotOptimize(window.labelText("标签_实收"));
    channel.sent.clear();
  }
}
BENCHMARK(BM_OpenDetailWindow)->Unit(benchmark::kMillisecond);

void BM_GoodsReply(benchmark::State& state) {
  test::OrderStoreFixture fixture;
  test::RecordingChannel channel;
  test::RecordingBoxes boxes;
  GoodsFile goods(static_cast<int>(state.range(0)));
  OrderDetailWindow window(OrderDetailParts{fixture.store, fixture.key, channel, boxes, OD_SHIPPED_COURIER_LIST, {}});
  window.start();
  for (auto _ : state) {
    // The rows are built on the delivery thread, then shown.
    window.showGoods(goodsListRows(goods.fetchExchangeFile("bench.txt")));
    channel.sent.clear();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_GoodsReply)->Arg(20)->Arg(2000)->Unit(benchmark::kMillisecond);

void BM_TrackingReply(benchmark::State& state) {
  QByteArray body = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><xml><message>ok</message><status>1</status><state>0</state>";
  for (int i = 0; i < state.range(0); ++i)
    body += "<data><time>2026-12-19 18:02:11</time><context>" +
            QStringLiteral("【深圳市】快件已发车，离开【深圳宝安中转场】%1").arg(i).toUtf8() + "</context></data>";
  body += "</xml>";
  for (auto _ : state) benchmark::DoNotOptimize(parseTrackingReply(body));
}
BENCHMARK(BM_TrackingReply)->Arg(200)->Unit(benchmark::kMillisecond);

}  // namespace
