// The list as the agent sees it: the filter box's matching and the column
// sort, as tables over a store of tricky orders (a GBK trail byte 0x7C in a
// name, full-width digits, equal order times, amounts 9.9, 10 and 100).
#include <gtest/gtest.h>

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTableView>
#include <QWidget>

#include "desk/core/gbk.h"
#include "desk/orderlist/order_filter_model.h"
#include "desk/orderlist/order_finder.h"
#include "desk/orderlist/order_list_request.h"
#include "desk/orderlist/printed_marks.h"
#include "tests/support/recording_fakes.h"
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

// Typed one character after another: a longer text searches only the rows
// shown, unless it newly looks in the phones.
TEST_F(FilterTest, TypingOnNarrowsAndWidensAlike) {
  const std::pair<QString, Ids> typed[] = {
      {"1", {"03", "02", "01"}},   {"13", {"03", "02", "01"}},       {"139", {"03", "02"}},
      {"1391234", {"03", "02"}},   {"13912345", {"02"}},             {"1391234", {"03", "02"}},
      {"-", {}},                   {"-6", {"02", "01"}},             {"-62", {"01"}},
      {"-6", {"02", "01"}},        {"", {"03", "02", "01"}},
  };
  for (const auto& [text, expected] : typed) {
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

// The list as a view shows it: the selection stays on its orders through a
// filter and a sort, the view's rows follow the count, and an order changed
// in place is repainted where it stands, or moved, still selected.
struct FilterViewTest : FilterTest {
  void SetUp() override {
    FilterTest::SetUp();
    view.setModel(&shown);
    view.setSelectionBehavior(QAbstractItemView::SelectRows);
    view.setSelectionMode(QAbstractItemView::ExtendedSelection);
  }
  Ids selected() const {
    Ids out;
    for (const QModelIndex& row : view.selectionModel()->selectedRows(17))
      out.push_back(row.data().toString().toStdString());
    std::sort(out.begin(), out.end());
    return out;
  }
  void select(int row) {
    view.selectionModel()->select(shown.index(row, 0),
                                  QItemSelectionModel::Select | QItemSelectionModel::Rows);
  }
  QTableView view;
};

TEST_F(FilterViewTest, SelectionFollowsItsOrdersThroughFilterAndSort) {
  select(1);  // 02
  select(2);  // 01
  view.selectionModel()->setCurrentIndex(shown.index(1, 3), QItemSelectionModel::NoUpdate);
  shown.setFilterText("139");  // 03 and 02
  EXPECT_EQ(ids(), (Ids{"03", "02"}));
  EXPECT_EQ(view.verticalHeader()->count(), 2);
  EXPECT_EQ(selected(), Ids{"02"});
  EXPECT_EQ(view.currentIndex().row(), 1);
  EXPECT_EQ(view.currentIndex().column(), 3);
  shown.sort(6, Qt::DescendingOrder);  // 100 (03) before 10 (02)
  EXPECT_EQ(ids(), (Ids{"03", "02"}));
  shown.sort(6, Qt::AscendingOrder);
  EXPECT_EQ(ids(), (Ids{"02", "03"}));
  EXPECT_EQ(selected(), Ids{"02"});
  EXPECT_EQ(view.currentIndex().row(), 0);
  shown.setFilterText("周");
  EXPECT_EQ(view.verticalHeader()->count(), 0);
  EXPECT_EQ(selected(), Ids{});
  shown.setFilterText("");
  EXPECT_EQ(view.verticalHeader()->count(), 3);
  EXPECT_EQ(ids(), (Ids{"01", "02", "03"}));
}

TEST_F(FilterViewTest, AnOrderChangedInPlaceIsRepaintedOrMovedAndStaysSelected) {
  select(0);  // 03
  QSignalSpy changed(&shown, &QAbstractItemModel::dataChanged);
  ASSERT_TRUE(store.update(store.keyAt(2), [](DeskOrder& o) { o.setText(F::InvoiceNo, "SF1"); }));
  ASSERT_EQ(changed.size(), 1);
  EXPECT_EQ(changed[0][0].toModelIndex().row(), 0);
  // Sorted by the tracking number, a change that sorts it elsewhere moves it.
  shown.sort(19, Qt::AscendingOrder);
  EXPECT_EQ(ids(), (Ids{"01", "02", "03"}));  // "", "", "SF1": equal ones in arrival order
  ASSERT_TRUE(store.update(store.keyAt(0), [](DeskOrder& o) { o.setText(F::InvoiceNo, "ZZ"); }));
  EXPECT_EQ(ids(), (Ids{"02", "03", "01"}));
  EXPECT_EQ(selected(), Ids{"03"});
  EXPECT_EQ(view.verticalHeader()->count(), 3);
}

// The "打单" marks: a change over every row repaints that column alone, and
// sorted by it the marked orders take their places.
TEST_F(FilterViewTest, MarksOverEveryRowRepaintOnceOrSortAgain) {
  PrintedMarks marks;  // no file: kept in memory
  model.showPrinted(&marks);
  QSignalSpy changed(&shown, &QAbstractItemModel::dataChanged);
  marks.mark({"2012010302"});
  ASSERT_FALSE(changed.empty());
  for (const QList<QVariant>& c : changed) {
    EXPECT_EQ(c[0].toModelIndex().column(), OrderListModel::kPrintedColumn);
    EXPECT_EQ(c[1].toModelIndex().column(), OrderListModel::kPrintedColumn);
  }
  EXPECT_EQ(ids(), (Ids{"03", "02", "01"}));
  shown.sort(OrderListModel::kPrintedColumn, Qt::DescendingOrder);
  EXPECT_EQ(ids().front(), "02");
  marks.mark({"2012010301"});
  EXPECT_EQ(ids(), (Ids{"02", "01", "03"}));
}

// "N / M" beside the box: M counts every loaded order, also one that arrives
// while the filter hides it.
TEST_F(FilterTest, TheCountFollowsOrdersThatArriveUnderAFilter) {
  QWidget bar;
  OrderListRequest request;
  test::RecordingChannel channel;
  test::RecordingBoxes boxes;
  OrderFinder finder(bar, shown, request, channel, boxes);
  const auto count = [&] { return bar.findChild<QLabel*>("标签_筛选数")->text(); };
  EXPECT_EQ(count(), "3 / 3");
  finder.box()->setText("smith");
  EXPECT_EQ(count(), "1 / 3");
  store.append(ordersOfListFile(listLine({"1500", "04", "", "", "", "1", "", "", "", ""})).front());
  EXPECT_EQ(count(), "1 / 4");
  store.append(ordersOfListFile(listLine({"1600", "05", "Smith", "", "", "1", "", "", "", ""})).front());
  EXPECT_EQ(count(), "2 / 5");
  store.replaceAll(ordersOfListFile(listLine({"1", "06", "", "", "", "1", "", "", "", ""})));
  EXPECT_EQ(count(), "0 / 1");
  finder.box()->clear();
  EXPECT_EQ(count(), "1 / 1");
}

}  // namespace
}  // namespace desk
