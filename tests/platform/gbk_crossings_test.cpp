// Every place a GBK text becomes visible reads it alike: the desk's texts
// and order-list cells, the hub's console window and its headless log.
#include <gtest/gtest.h>

#include <QString>

#include "desk/core/gbk.h"
#include "desk/orderlist/desk_order.h"
#include "hub/console_text.h"
#include "platform/gbk.h"
#include "protocol/order_rows.h"

namespace {

TEST(GbkCrossings, DamagedAndUnusualBytesReadTheSameEverywhere) {
  const std::vector<std::string> texts = {
      "\xc9\xcf\xba\xa3",  // 上海
      "\x81 x", "a\xc7", "\xc7\xc7\xc7", "\x81\x30\x81\x30", "\x80", "a\xff" "b", "\xaa\xa1", "\x81\x7f",
  };
  for (const std::string& gbk : texts) {
    const QString desk = desk::fromGbk(gbk);
    EXPECT_EQ(hub::consoleText(QByteArray::fromStdString(gbk)), desk) << gbk;
    EXPECT_EQ(QString::fromStdString(platform::gbkToUtf8(gbk)), desk) << gbk;  // the headless log
    const std::vector<std::string> fields(proto::OrderSummary::kFieldCount, gbk);
    const desk::DeskOrder order = desk::DeskOrder::fromFields(fields, 0);
    for (auto f : {proto::OrderField::OrderSn, proto::OrderField::Consignee, proto::OrderField::Address,
                   proto::OrderField::InvoiceNo})
      EXPECT_EQ(order.text(f), desk) << gbk;
  }
}

TEST(GbkCrossings, TheDeskWritesWhatItRead) {
  const QString text = QString::fromUtf8("订单｜億 € 　abc");
  EXPECT_EQ(desk::fromGbk(desk::toGbk(text)), text);
  EXPECT_EQ(desk::toGbk(QString::fromUtf8("a\xF0\x9F\x98\x80" "b")), "a?b");
}

}  // namespace
