// Finding and following orders in the real main window (offscreen) against
// the real hub, the test MariaDB and a real HTTP server: the filter box and
// the shop-wide search, new orders on top and marked, the pop-up's click,
// Enter, the window's memory across a restart; and a hub that does not know
// the search.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QAction>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QTableView>
#include <QTest>
#include <QTreeWidget>

#include "desk/core/desk_app.h"
#include "desk/core/desk_main_window.h"
#include "desk/core/desk_window_actions.h"
#include "desk/core/popups.h"
#include "desk/orderlist/order_finder.h"
#include "desk/orderlist/order_store.h"
#include "protocol/gbk_text.h"
#include "protocol/messages.h"
#include "protocol/time_encoding.h"
#include "tests/support/bulk_orders.h"
#include "tests/support/desk_driver.h"
#include "tests/support/http_root.h"
#include "tests/support/hub_harness.h"
#include "tests/support/recording_fakes.h"
#include "tests/support/scripted_hub.h"
#include "tests/support/shop_orders.h"
#include "tests/support/temp_dir.h"

namespace desk {
namespace {

using testsupport::gbk;

using test::todayAt;

void insertOrder(testsupport::TestDatabase& db, int id, const std::string& consignee, const std::string& mobile,
                 std::int64_t addTime) {
  test::insertOrder(db, id, "20120103" + std::to_string(id), addTime, consignee, mobile);
}

// Records the ids of the orders it was asked to open.
class RecordingDetail final : public OrderDetailHost {
 public:
  void openDetail(OrderKey key) override {
    const auto order = store->find(key);
    opened.push_back(order ? order->text(proto::OrderField::OrderId) : QStringLiteral("<gone>"));
  }
  std::optional<DetailWindowId> goodsReplyWanted() override { return std::nullopt; }
  void showGoods(DetailWindowId, std::vector<GoodsListRow>) override {}
  QStringList opened;
  const OrderStore* store = nullptr;  // the desk's, once it exists
};

struct Agent {
  test::RecordingBoxes boxes;
  test::RecordingSound sound;
  RecordingDetail detail;
  std::unique_ptr<DeskApp> app;
  Agent(const std::string& address, const std::string& road, int hubPort, const std::string& keyText,
        QString memory = {}) {
    DeskAppOptions options{hubPort, "/snd", &detail, &boxes, &sound};
    options.windowMemory = std::move(memory);
    app = std::make_unique<DeskApp>(DeskConfig::fromValues("127.0.0.1", address, road, keyText), options);
    detail.store = &app->orders();
  }
  DeskMainWindow& main() { return app->mainWindow(); }
  QTableView& list() { return *main().orderView(); }
  int shown() { return list().model()->rowCount(); }
  QString shownId(int row) { return list().model()->index(row, 17).data().toString(); }
  QLineEdit& box() { return *test::childOf<QLineEdit>(main(), "编辑框_筛选"); }
  QString count() { return test::childOf<QLabel>(main(), "标签_筛选数")->text(); }
  void query() { QTest::mouseClick(test::childOf<QPushButton>(main(), "按钮_查询"), Qt::LeftButton); }
};

struct RealHub {
  hubtest::HubHarness hub;
  test::HttpRoot http{hub.road()};
  RealHub() { hub.db().addAdmin("agent1", "pw1"); }
  std::unique_ptr<Agent> agent(QString memory = {}) {
    return std::make_unique<Agent>(http.address(), http.road(), hub.service().deskPort(), hubtest::keyText(),
                                   std::move(memory));
  }
};

TEST(OrderFinding, FilterSearchAndNewOrdersOnTop) {
  OD_REQUIRE_MYSQL();
  RealHub shop;
  ASSERT_TRUE(shop.http.ready());
  insertOrder(shop.hub.db(), 1, gbk("李四"), "13800000000", todayAt(9));
  insertOrder(shop.hub.db(), 2, gbk("王五"), "13800001111", todayAt(10));
  insertOrder(shop.hub.db(), 3, gbk("赵六"), "13912345678", todayAt(0) - 86400 * 400);  // long ago
  // Written behind the hub's back: its search index reads them again.
  ASSERT_TRUE(shop.hub.service().reloadSearchIndex());
  auto a = shop.agent();
  ASSERT_TRUE(test::startAs(*a->app, "agent1", "pw1"));

  // 查询 (F5): today's two orders, newest first; busy until the answer.
  a->main().activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&a->main()));
  QTest::keyClick(&a->main(), Qt::Key_F5);
  EXPECT_FALSE(test::childOf<QPushButton>(a->main(), "按钮_查询")->isEnabled());
  ASSERT_TRUE(QTest::qWaitFor([&] { return a->shown() == 2; }, 5000));
  EXPECT_EQ(a->shownId(0), "2");
  ASSERT_TRUE(QTest::qWaitFor([&] { return test::childOf<QPushButton>(a->main(), "按钮_查询")->isEnabled(); }, 5000));

  // The filter box narrows the loaded orders; Esc clears it.
  QTest::keyClick(&a->main(), Qt::Key_F, Qt::ControlModifier);
  EXPECT_TRUE(a->box().hasFocus());
  QTest::keyClicks(&a->box(), "1111");
  EXPECT_EQ(a->shown(), 1);
  EXPECT_EQ(a->count(), "1 / 2");
  QTest::keyClick(&a->box(), Qt::Key_Escape);
  EXPECT_EQ(a->shown(), 2);

  // Enter searches the whole shop: the old order comes back alone.
  QTest::keyClicks(&a->box(), "139123");
  EXPECT_EQ(a->shown(), 0);
  QTest::keyClick(&a->box(), Qt::Key_Return);
  ASSERT_TRUE(QTest::qWaitFor([&] { return a->shown() == 1 && a->shownId(0) == "3"; }, 5000));
  EXPECT_EQ(a->boxes.texts, QStringList{});
  a->box().clear();

  // A new order arrives on top, marked, and counted in the title.
  insertOrder(shop.hub.db(), 4, gbk("钱七"), "13700000000", todayAt(0) - 86400 * 500);
  EXPECT_EQ(shop.hub.notice("neworder|201201034"), "ok");
  ASSERT_TRUE(QTest::qWaitFor([&] { return a->shown() == 2; }, 5000));
  // Live orders show the date alone; their place comes from the order time.
  EXPECT_EQ(a->shownId(0), "3");
  a->list().sortByColumn(0, Qt::AscendingOrder);
  EXPECT_EQ(a->shownId(0), "4");
  a->list().sortByColumn(0, Qt::DescendingOrder);
  EXPECT_EQ(a->shownId(1), "4");
  EXPECT_TRUE(a->list().model()->index(1, 3).data(Qt::FontRole).value<QFont>().bold());
  EXPECT_FALSE(a->list().model()->index(0, 3).data(Qt::FontRole).value<QFont>().bold());
  EXPECT_EQ(a->main().windowTitle(), "Marlune - 新订单 1");
  a->main().tray().showIcon();
  EXPECT_EQ(a->main().tray().icon()->toolTip(), "Marlune - 新订单 1");

  // A click on the pop-up's row selects that order and opens it; then it is
  // no longer marked.
  NewOrderPopup* popup = a->app->actions().newOrderPopup();
  ASSERT_TRUE(popup);
  auto* rows = popup->findChild<QTreeWidget*>();
  ASSERT_TRUE(rows);
  const QRect first = rows->visualItemRect(rows->topLevelItem(0));
  QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, first.center());
  ASSERT_TRUE(QTest::qWaitFor([&] { return !a->detail.opened.isEmpty(); }, 5000));
  EXPECT_EQ(a->detail.opened, QStringList{"4"});
  EXPECT_EQ(a->list().selectionModel()->selectedRows().value(0).row(), 1);
  EXPECT_FALSE(a->list().model()->index(1, 3).data(Qt::FontRole).value<QFont>().bold());
  EXPECT_EQ(a->main().windowTitle(), "Marlune");
  EXPECT_EQ(a->main().tray().icon()->toolTip(), "Marlune");

  // Enter in the list opens the selected row.
  a->list().setFocus();
  a->list().selectRow(0);
  QTest::keyClick(&a->list(), Qt::Key_Return);
  EXPECT_EQ(a->detail.opened, (QStringList{"4", "3"}));
}

TEST(OrderFinding, AFullAnswerSaysOnlyTheNewestAreShown) {
  OD_REQUIRE_MYSQL();
  RealHub shop;
  ASSERT_TRUE(shop.http.ready());
  testsupport::BulkOrders bulk;
  bulk.count = 1001;
  bulk.goods = false;
  ASSERT_TRUE(testsupport::insertBulkOrders(shop.hub.db().sql(), bulk));
  ASSERT_TRUE(shop.hub.db().sql().exec("UPDATE ecs_order_info SET mobile = '13912345678'"));
  ASSERT_TRUE(shop.hub.service().reloadSearchIndex());
  auto a = shop.agent();
  ASSERT_TRUE(test::startAs(*a->app, "agent1", "pw1"));
  a->box().setText("912345");
  QTest::mouseClick(test::childOf<QPushButton>(a->main(), "按钮_搜索全部"), Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([&] { return a->shown() == 1000; }, 10000));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !a->boxes.texts.isEmpty(); }, 5000));
  EXPECT_EQ(a->boxes.texts, QStringList{kSearchLimitedText});
  EXPECT_EQ(a->shownId(0), "1001");
}

TEST(OrderFinding, WindowAndColumnsSurviveARestart) {
  OD_REQUIRE_MYSQL();
  RealHub shop;
  ASSERT_TRUE(shop.http.ready());
  testsupport::TempDir dir;
  const QString memory = QString::fromStdString((dir.path() / "orderdesk.ini").string());
  {
    auto a = shop.agent(memory);
    ASSERT_TRUE(test::startAs(*a->app, "agent1", "pw1"));
    EXPECT_EQ(a->main().size(), QSize(900, 600));
    // The first size keeps the places the controls have always had.
    EXPECT_EQ(a->list().geometry(), QRect(0, 48, 896, 288));
    QHeaderView* header = a->list().horizontalHeader();
    const int numberWidth = header->sectionSize(1), dateWidth = header->sectionSize(0);
    a->main().resize(1200, 900);
    // The list takes most of the height, the chat the rest; 退出 keeps to
    // the right; the filter box takes a share of the width, not all of it.
    EXPECT_EQ(a->list().geometry(), QRect(0, 48, 1196, 528));
    EXPECT_EQ(test::childOf<QWidget>(a->main(), "超级编辑框_聊天记录")->geometry(), QRect(3, 581, 1089, 236));
    EXPECT_EQ(test::childOf<QPushButton>(a->main(), "按钮_退出")->geometry(), QRect(1116, 8, 60, 25));
    EXPECT_EQ(test::childOf<QWidget>(a->main(), "编辑框_筛选")->width(), 160 + 75);
    // The shown columns share the wider list as they shared the narrower.
    const double scale = 1196.0 / 896;
    EXPECT_NEAR(header->sectionSize(1), numberWidth * scale, 3);
    EXPECT_NEAR(header->sectionSize(0), dateWidth * scale, 3);
    EXPECT_EQ(header->sectionSize(17), 0);  // hidden stays hidden
    // The bar between list and chat dragged up by 40 pixels.
    QWidget* bar = test::childOf<QWidget>(a->main(), "分隔条");
    QTest::mousePress(bar, Qt::LeftButton, {}, QPoint(10, 2));
    QTest::mouseMove(bar, QPoint(10, -38));
    QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(10, -38));
    EXPECT_EQ(a->list().geometry(), QRect(0, 48, 1196, 488));
    EXPECT_EQ(test::childOf<QWidget>(a->main(), "超级编辑框_聊天记录")->geometry(), QRect(3, 541, 1089, 276));
    header->resizeSection(3, 140);
    a->main().close();  // into the tray (or minimised): remembered
  }
  auto b = shop.agent(memory);
  ASSERT_TRUE(test::startAs(*b->app, "agent1", "pw1"));
  EXPECT_EQ(b->main().size(), QSize(1200, 900));
  EXPECT_EQ(b->list().horizontalHeader()->sectionSize(3), 140);
  EXPECT_EQ(b->list().geometry(), QRect(0, 48, 1196, 488));
}

// A main window over a store of its own, no hub.
struct LoneMainWindow {
  test::RecordingChannel channel;
  test::RecordingBoxes boxes;
  DeskSession session{{channel, boxes, [] { return false; }}};
  OrderStore orders;
  DeskMainWindow main{{channel, boxes, session, orders, nullptr}};
};

// Keyboard and clipboard on the list, and the selection through a sort,
// in a main window over a store of three orders (no hub needed).
TEST(OrderFinding, CopyRowsAndTheShippingLine) {
  LoneMainWindow lone;
  OrderStore& orders = lone.orders;
  DeskMainWindow& main = lone.main;
  std::string file;
  for (const auto& [id, time, consignee, amount] :
       {std::tuple{"1", "1000", "李四", "9.9"}, {"2", "3000", "王五", "10"}, {"3", "2000", "赵六", "100"}}) {
    std::vector<std::string> f(proto::OrderSummary::kFieldCount, "0");
    f[0] = time;
    f[1] = std::string("2012010") + id;
    f[3] = gbk(consignee);
    f[4] = "010-1234";
    f[5] = "1380000000" + std::string(id);
    f[6] = amount;
    f[13] = gbk("北京");
    f[14] = gbk("北京");
    f[15] = gbk("东城区");
    f[16] = gbk("长安街1号");
    f[19] = id;
    file += proto::joinPieces(f, 0, f.size()) + "\r\n";
  }
  orders.replaceAll(ordersOfListFile(file));
  main.show();
  QTableView& list = *main.orderView();
  const auto idAt = [&](int row) { return list.model()->index(row, 17).data().toString(); };
  ASSERT_EQ(idAt(0), "2");  // newest first

  // The selection follows its order through a sort by amount.
  list.selectRow(0);
  list.sortByColumn(6, Qt::AscendingOrder);
  ASSERT_EQ(list.selectionModel()->selectedRows().size(), 1);
  EXPECT_EQ(idAt(list.selectionModel()->selectedRows().front().row()), "2");
  EXPECT_EQ(idAt(0), "1");
  EXPECT_EQ(list.horizontalHeader()->sortIndicatorSection(), 6);

  // Ctrl+C: the shown columns of the selected row, tab-separated.
  list.setFocus();
  QTest::keyClick(&list, Qt::Key_C, Qt::ControlModifier);
  const QStringList cells = QApplication::clipboard()->text().split(u'\t');
  ASSERT_EQ(cells.size(), 12) << QApplication::clipboard()->text().toStdString();  // the columns not hidden
  EXPECT_EQ(cells[1], "20120102");
  EXPECT_EQ(cells[3], "王五");
  EXPECT_EQ(cells[6], "10.00");

  // The context menu's "复制收货信息" on the row a right click selected.
  QTest::mouseClick(list.viewport(), Qt::RightButton, {}, list.visualRect(list.model()->index(2, 3)).center());
  ASSERT_EQ(list.contextMenuPolicy(), Qt::ActionsContextMenu);
  QAction* copy = nullptr;
  for (QAction* action : list.actions())
    if (action->text() == "复制收货信息") copy = action;
  ASSERT_TRUE(copy);
  copy->trigger();
  EXPECT_EQ(QApplication::clipboard()->text(), "赵六 010-1234 13800000003 北京北京东城区长安街1号");
}

// An original hub ignores "findorders|": after 5 s the desk says so and
// 查询 works again.
TEST(OrderFinding, AHubWithoutSearchIsToldApart) {
  test::ScriptedHub hub;
  hub.setLoginReply(std::string(proto::msg::buildLoginOk()));
  test::HttpRoot http;
  ASSERT_TRUE(http.ready());
  Agent a(http.address(), http.road(), hub.port(), test::kTestKeyText);
  ASSERT_TRUE(test::startAs(*a.app, "agent1", "pw1"));
  a.box().setText("13800000000");
  QTest::keyClick(&a.box(), Qt::Key_Return);
  EXPECT_FALSE(hub.waitFor("findorders|13800000000|").empty());
  EXPECT_FALSE(test::childOf<QPushButton>(a.main(), "按钮_查询")->isEnabled());
  ASSERT_TRUE(QTest::qWaitFor([&] { return !a.boxes.texts.isEmpty(); }, 8000));
  EXPECT_EQ(a.boxes.texts, QStringList{"服务端不支持搜索"});
  EXPECT_TRUE(test::childOf<QPushButton>(a.main(), "按钮_查询")->isEnabled());
  a.query();
  EXPECT_FALSE(hub.waitFor("checkorders|").empty());
}

// "已选 N 单" counts the selected orders the list still shows: the filter
// hides a selected one, and the count says so.
TEST(OrderFinding, TheSelectedCountFollowsTheFilter) {
  LoneMainWindow lone;
  OrderStore& orders = lone.orders;
  DeskMainWindow& main = lone.main;
  std::string file;
  for (const char* consignee : {"Li", "Wang", "Zhao"}) {
    std::vector<std::string> f(proto::OrderSummary::kFieldCount, "0");
    f[static_cast<std::size_t>(proto::OrderField::Consignee)] = consignee;
    file += proto::joinPieces(f, 0, f.size()) + "\r\n";
  }
  orders.replaceAll(ordersOfListFile(file));
  main.show();
  QTableView& list = *main.orderView();
  list.selectAll();
  auto* count = test::childOf<QLabel>(main, "标签_已选");
  EXPECT_EQ(count->text(), "已选 3 单");
  test::childOf<QLineEdit>(main, "编辑框_筛选")->setText("wang");
  EXPECT_EQ(list.model()->rowCount(), 1);
  EXPECT_EQ(count->text(), "已选 1 单");
}

}  // namespace
}  // namespace desk
