// Renders the detail window filled with an order and the tracking window
// with route events into PNGs, to look at the layouts:
//   xvfb-run -a detail_screenshots <directory>
#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QTimer>

#include "desk/core/gbk.h"
#include "desk/orders/order_detail_window.h"
#include "desk/orders/tracking_window.h"
#include "protocol/messages.h"
#include "protocol/time_encoding.h"
#include "tests/support/detail_test_support.h"

using namespace desk;

namespace {

class GoodsFile final : public ExchangeFetcher {
 public:
  std::string fetchExchangeFile(const std::string&) override {
    return toGbk(QStringLiteral("SN000101|真丝印花长款围巾 秋冬新款|199|168.5|2\r\n"
                                "SN000233|手工青花瓷茶杯 礼盒装|88|75|3\r\n"
                                "SN000519|竹纤维毛巾三件套|59.9|49.9|1\r\n"));
  }
};

void save(QWidget& window, const QString& file) {
  window.show();
  QApplication::processEvents();
  window.grab().save(file);
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const QString dir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();

  test::OrderStoreFixture fixture;
  test::RecordingChannel channel;
  test::RecordingBoxes boxes;
  GoodsFile goods;
  OrderDetailWindow detail(OrderDetailParts{fixture.store, fixture.key, channel, boxes, OD_SHIPPED_COURIER_LIST, {}});
  detail.start();
  detail.showGoods(goodsListRows(goods.fetchExchangeFile("shot.txt")));
  const std::int64_t placed = proto::countFromTime({2026, 12, 19, 10, 41, 0});
  auto entry = [](const char* user, std::int64_t at, const char* codes, const char* note) {
    return toGbk(QString::fromUtf8(user)) + "|" + std::to_string(at) + "|" + codes + "|" + toGbk(QString::fromUtf8(note));
  };
  detail.showHistory(proto::msg::parseOrderHistoryFile(
      "4711\r\n" + toGbk(QStringLiteral("请用顺丰发货，周末也可以送")) + "\r\n" +
      entry("kefu1", placed + 7300, "5|1|0", "订单台发货 顺丰速运 SF1234567890") + "\r\n" +
      entry("kefu2", placed + 3600, "5|0|0", "客户来电确认地址") + "\r\n" +
      entry("kefu2", placed + 3000, "5|0|0", "订单台确认") + "\r\n" + entry("买家", placed, "0|0|0", "") + "\r\n"));
  save(detail, dir + "/order_detail_window.png");

  TrackingWindow tracking(QStringLiteral("顺丰速运"), QStringLiteral("SF1234567890"));
  TrackingReply reply;
  reply.state = "3";
  reply.events = QStringList{
      QStringLiteral("2026-12-19 18:02:11 【深圳市】顺丰速运 已收取快件"),
      QStringLiteral("2026-12-19 23:40:05 快件已发车，离开【深圳宝安中转场】"),
      QStringLiteral("2026-12-20 14:12:47 快件到达【上海浦东集散中心】"),
      QStringLiteral("2026-12-21 08:30:19 【上海市】快递员 张师傅 正在派件（电话：13900001111）"),
      QStringLiteral("2026-12-21 11:05:52 已签收，签收人：本人。感谢使用顺丰，期待再次为您服务"),
  };
  tracking.showReply(reply);
  save(tracking, dir + "/tracking_window.png");
  return 0;
}
