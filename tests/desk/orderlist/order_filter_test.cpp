// The list as the agent sees it: the filter box's matching and the column
// sort, as tables over a store of tricky orders (a GBK trail byte 0x7C in a
// name, full-width digits, equal order times, amounts 9.9, 10 and 100).
#include <gtest/gtest.h>

#include "desk/core/gbk.h"
#include "desk/orderlist/order_filter_model.h"
#include "desk/orderlist/order_list_model.h"
#include "desk/orderlist/order_store.h"
#include "protocol/gbk_text.h"

namespace desk {
namespace {

using F = proto::OrderField;

struct Row {
  std::string addTime, id, consignee, tel, mobile, amount, address, courier, tracking, user;
};

// One line of an order-list file (GBK), the other fields plain.
std::string listLine(const Row& r) {
  std::vector<std::string> f(proto::OrderSummary::kFieldCount, "0");
  f[static_cast<std::size_t>(F::AddTime)] = r.addTime;
  f[static_cast<std::size_t>(F::OrderSn)] = "20120103" + r.id;
  f[static_cast<std::size_t>(F::UserName)] = r.user;
  f[static_cast<std::size_t>(F::Consignee)] = r.consignee;
  f[static_cast<std::size_t>(F::Tel)] = r.tel;
  f[static_cast<std::size_t>(F::Mobile)] = r.mobile;
  f[static_cast<std::size_t>(F::GoodsAmount)] = r.amount;
  f[static_cast<std::size_t>(F::MoneyPaid)] = "0";
  f[static_cast<std::size_t>(F::OrderStatus)] = "0";
  f[static_cast<std::size_t>(F::ShippingStatus)] = "0";
  f[static_cast<std::size_t>(F::PayStatus)] = "0";
  f[static_cast<std::size_t>(F::Address)] = r.address;
  f[static_cast<std::size_t>(F::OrderId)] = r.id;
  f[static_cast<std::size_t>(F::InvoiceName)] = r.courier;
  f[static_cast<std::size_t>(F::InvoiceNo)] = r.tracking;
  return proto::joinPieces(f, 0, f.size()) + "\r\n";
}

const std::string kBarTrail = "\x83\x7c";  // 億

struct FilterTest : ::testing::Test {
  void SetUp() override {
    const std::string file =
        listLine({"1000", "01", toGbk("王") + kBarTrail, "010-6234 5678", "13800001111", "9.9",
                  toGbk("长安街1号"), "", "", "Buyer"}) +
        listLine({"1000", "02", toGbk("赵六"), "", toGbk("１３９１２３４５６７８"), "10", "", "", "", ""}) +
        listLine({"2000", "03", "John Smith", "", "139-1234-0000", "100", "", toGbk("顺丰"), "ZT'55", ""});
    store.replaceAll(ordersOfListFile(file));
    shown.setSourceModel(&model);
    shown.sort(OrderFilterModel::kDateColumn, Qt::DescendingOrder);
  }
  // The order ids in the order the list shows them.
  std::vector<std::string> ids() const {
    std::vector<std::string> out;
    for (int r = 0; r < shown.rowCount(); ++r) out.push_back(shown.index(r, 17).data().toString().toStdString());
    return out;
  }

  OrderStore store;
  OrderListModel model{store};
  OrderFilterModel shown;
};

using Ids = std::vector<std::string>;

TEST_F(FilterTest, TextMatchesItsColumns) {
  const std::pair<QString, Ids> table[] = {
      {"", {"03", "02", "01"}},
      {fromGbk(kBarTrail), {"01"}},                    // the name's character with trail byte "|"
      {"SMITH", {"03"}},                               // Latin letters in any case
      {"ｓｍｉｔｈ", {"03"}},                          // full-width letters
      {"６２３４５", {"01"}},                          // full-width digits, the space of "6234 5678" ignored
      {"139 1234", {"03", "02"}},                      // "-" and full-width digits in the mobile numbers
      {"010-62345678", {"01"}},
      {"2012010302", {"02"}},                          // order number
      {"buyer", {"01"}},                               // user name
      {"长安", {"01"}},                                 // address
      {"顺丰", {"03"}},                                 // courier
      {"zt'55", {"03"}},                               // tracking number
      {"  smith ", {"03"}},                            // blanks around the text
      {"9.9", {}},                                     // amounts are not searched
      {"周", {}},
  };
  for (const auto& [text, expected] : table) {
    shown.setFilterText(text);
    EXPECT_EQ(ids(), expected) << text.toStdString();
  }
}

TEST_F(FilterTest, ChangedAndNewOrdersAreFilteredAsTheyCome) {
  shown.setFilterText("new123");
  EXPECT_EQ(ids(), Ids{});
  ASSERT_TRUE(store.update(store.keyAt(0), [](DeskOrder& o) { o.setText(F::InvoiceNo, "NEW123"); }));
  EXPECT_EQ(ids(), Ids{"01"});
  store.append(ordersOfListFile(listLine({"1500", "04", "", "", "", "1", "", "", "new1234", ""})).front());
  EXPECT_EQ(ids(), (Ids{"04", "01"}));
}

TEST_F(FilterTest, ColumnsSortByValue) {
  const struct {
    int column;
    Qt::SortOrder order;
    Ids expected;
  } table[] = {
      {0, Qt::DescendingOrder, {"03", "02", "01"}},  // equal times: the later arrival first
      {0, Qt::AscendingOrder, {"01", "02", "03"}},
      {6, Qt::AscendingOrder, {"01", "02", "03"}},   // 9.9 < 10 < 100, not as texts
      {6, Qt::DescendingOrder, {"03", "02", "01"}},
      {3, Qt::AscendingOrder, {"03", "01", "02"}},   // texts as texts: Latin before CJK
  };
  for (const auto& c : table) {
    shown.sort(c.column, c.order);
    EXPECT_EQ(ids(), c.expected) << c.column << " " << c.order;
  }
}

TEST_F(FilterTest, ANewOrderTakesItsPlaceInTheOrderShown) {
  store.append(ordersOfListFile(listLine({"1500", "04", "", "", "", "50", "", "", "", ""})).front());
  EXPECT_EQ(ids(), (Ids{"03", "04", "02", "01"}));
  store.append(ordersOfListFile(listLine({"3000", "05", "", "", "", "1", "", "", "", ""})).front());
  EXPECT_EQ(ids().front(), "05");  // newest first: at the top
  shown.sort(6, Qt::AscendingOrder);
  EXPECT_EQ(ids(), (Ids{"05", "01", "02", "04", "03"}));
}

}  // namespace
}  // namespace desk
