// The hub's own search index over the test MariaDB: what each field finds as
// an agent types it (phones with spaces or dashes, a landline without its
// dash, member names, the tail of an order number, either case and width),
// what it must not find (a character's trail byte, digits across two
// fields), newest first within the limit, and orders put after a load.
#include <gtest/gtest.h>

#include "hub/core/database_link.h"
#include "hub/core/order_search_index.h"
#include "hub/core/search_text.h"
#include "tests/support/bulk_orders.h"
#include "tests/support/hub_harness.h"

namespace {

using hubtest::gbk;

std::vector<std::uint32_t> ids(std::initializer_list<std::uint32_t> l) { return l; }

TEST(SearchText, FoldsCaseWidthAndControlBytes) {
  EXPECT_EQ(hub::foldForSearch("AbC\r\n" + gbk("ＪＡＣＫ２８４４张")), "abc  jack2844" + gbk("张"));
  // A trail byte that equals an ASCII capital stays as it is.
  EXPECT_EQ(hub::foldForSearch("\x81\x41"), "\x81\x41");
  EXPECT_EQ(hub::phoneDigits(gbk("010-6234 5678 转８")), "010623456788");
  EXPECT_EQ(hub::phoneOfQuery("187 1284-4697"), "18712844697");
  EXPECT_EQ(hub::phoneOfQuery("jack2844"), std::nullopt);
  EXPECT_EQ(hub::phoneOfQuery(" - "), std::nullopt);
}

TEST(SearchText, NeedleFinderFindsEveryPlace) {
  // Lengths around the 16-byte stride, needles at every offset.
  for (std::size_t len : {1u, 2u, 3u, 15u, 16u, 17u, 40u}) {
    const std::string needle = std::string(len - 1, 'x') + "y";
    for (std::size_t at = 0; at < 70; ++at) {
      std::string hay(80, 'x');
      hay.replace(at, needle.size(), needle);
      hay.resize(std::max<std::size_t>(80, at + len));
      const hub::NeedleFinder f(needle);
      const char* p = f.find(hay.data(), hay.data() + hay.size());
      ASSERT_NE(p, nullptr) << len << " " << at;
      EXPECT_EQ(hay.find(needle), static_cast<std::size_t>(p - hay.data())) << len << " " << at;
    }
  }
  const hub::NeedleFinder f("abc");
  const std::string hay = "xxabxxbcxx";
  EXPECT_EQ(f.find(hay.data(), hay.data() + hay.size()), nullptr);
}

struct IndexTest : ::testing::Test {
  void SetUp() override {
    OD_REQUIRE_MYSQL();
    h = std::make_unique<hubtest::HubHarness>(/*startHub=*/false);
    link = std::make_unique<hub::DatabaseLink>(h->params(), h->hubLog(), false);
    ASSERT_TRUE(link->open());
  }
  struct Order {
    int id;
    int addTime;
    std::string sn, consignee, address, tel, mobile, invoiceNo;
    int userId = 0;
  };
  void add(const Order& o) {
    h->db().insert("ecs_order_info",
                   {{"order_id", std::to_string(o.id)}, {"order_sn", o.sn}, {"user_id", std::to_string(o.userId)},
                    {"consignee", o.consignee}, {"address", o.address}, {"zipcode", ""}, {"tel", o.tel},
                    {"mobile", o.mobile}, {"invoice_no", o.invoiceNo}, {"add_time", std::to_string(o.addTime)}});
  }
  void buyer(int id, const std::string& name) {
    h->db().insert("ecs_users", {{"user_id", std::to_string(id)}, {"user_name", name}, {"email", ""}});
  }
  std::vector<std::uint32_t> find(const std::string& text, std::size_t limit = 1000) {
    return index.find(text, limit).value_or(std::vector<std::uint32_t>{999999});
  }

  std::unique_ptr<hubtest::HubHarness> h;
  std::unique_ptr<hub::DatabaseLink> link;
  hub::OrderSearchIndex index;
};

TEST_F(IndexTest, FindsWhatAgentsType) {
  buyer(7, "Jack2844");
  buyer(8, gbk("小明"));
  add({1, 1001, "2012010112345", gbk("张三"), gbk("长安街1号"), "010-62345678", "18712844697", "", 7});
  add({2, 1002, "2012010154321", "John Smith", gbk("人民路88号"), "", "13900002222", "SF1000000002", 8});
  add({3, 1003, "SO-77", gbk("李四"), gbk("解放大道"), "0755 8888 1234", "", "EMS!77"});
  // "长" is b3 a4 and "安" b0 b2: "\xa4\xb0" lies across them, and "z" is
  // the trail byte of "倆" (82 7a).
  add({4, 1004, "2012010199999", gbk("王倆"), gbk("长安"), "", "", ""});
  ASSERT_TRUE(index.load(*link, /*chunkRows=*/2));
  EXPECT_EQ(index.orderCount(), 4u);
  const std::vector<std::pair<std::string, std::vector<std::uint32_t>>> table = {
      {"187 1284 4697", ids({1})},          // a mobile as said aloud
      {"187-1284-4697", ids({1})},
      {"12844697", ids({1})},               // part of it
      {"01062345678", ids({1})},            // a landline without its dash
      {"075588881234", ids({3})},
      {"jack2844", ids({1})},               // member name, any case
      {"JACK", ids({1})},
      {gbk("ＪＡＣＫ"), ids({1})},          // and width
      {gbk("小明"), ids({2})},
      {"12345", ids({1})},                  // the tail of an order number
      {"20120101", ids({4, 2, 1})},         // its head, newest first
      {"so-7", ids({3})},                   // a number that is not all digits
      {gbk("人民路"), ids({2})},            // address
      {gbk("张"), ids({1})},                // consignee
      {"smith", ids({2})},
      {"SF10", ids({2})},                   // tracking number
      {"!", ids({3})},
      {"\xa4\xb0", ids({})},                // across two characters
      {"z", ids({})},                       // a trail byte
      {"Z", ids({})},
      {"8889", ids({})},                    // no such digits
      {"67818712", ids({})},                // the end of tel and the start of mobile
      {"2222SF", ids({})},                  // across fields
      {"", ids({})},
  };
  for (const auto& [text, want] : table) EXPECT_EQ(find(text), want) << text;
}

TEST_F(IndexTest, NewestFirstWithinTheLimit) {
  // Add times against the id order, over several blocks of the arena.
  for (int i = 1; i <= 600; ++i)
    add({i, 5000 - (i % 300) * 10 + i / 300, "20120" + std::to_string(100000 + i), "x", "y", "", "13912345678", ""});
  ASSERT_TRUE(index.load(*link, 64));
  std::vector<std::pair<std::uint32_t, std::uint32_t>> all;  // add time, id
  for (int i = 1; i <= 600; ++i) all.emplace_back(5000 - (i % 300) * 10 + i / 300, i);
  std::sort(all.rbegin(), all.rend());
  for (std::size_t limit : {1u, 10u, 299u, 600u, 1000u}) {
    std::vector<std::uint32_t> want;
    for (std::size_t k = 0; k < std::min<std::size_t>(limit, all.size()); ++k) want.push_back(all[k].second);
    EXPECT_EQ(find("912345", limit), want) << limit;
  }
}

TEST_F(IndexTest, OrdersPutAfterTheLoadAreFoundAndHideTheirOldCopy) {
  EXPECT_EQ(index.find("1", 10), std::nullopt);  // not loaded
  add({1, 1001, "2012010100001", gbk("张三"), "a", "", "13800001111", ""});
  add({2, 1002, "2012010100002", gbk("李四"), "b", "", "13800002222", ""});
  ASSERT_TRUE(index.load(*link));
  hub::IndexedOrder shipped{1, 1001, "2012010100001", "", gbk("张三"), "a", "", "13800001111", "SF55"};
  index.put(shipped);
  hub::IndexedOrder fresh{3, 1003, "2012010100003", "jack", gbk("王五"), "c", "", "13800003333", ""};
  index.put(fresh);
  EXPECT_EQ(find("sf55"), ids({1}));
  EXPECT_EQ(find("1380000"), ids({3, 2, 1}));  // once each
  EXPECT_EQ(find("jack"), ids({3}));
  shipped.mobile = "13700009999";
  index.put(shipped);
  EXPECT_EQ(find("13800001111"), ids({}));
  EXPECT_EQ(find("9999"), ids({1}));
  // A later load reads what the database holds; what was put before it began is in it.
  ASSERT_TRUE(h->db().sql().exec("UPDATE ecs_order_info SET mobile = '13600006666' WHERE order_id = 2"));
  ASSERT_TRUE(index.load(*link));
  EXPECT_EQ(find("6666"), ids({2}));
  EXPECT_EQ(find("9999"), ids({}));  // order 1 as the database holds it
  EXPECT_EQ(find("1380000"), ids({1}));
  EXPECT_EQ(index.orderCount(), 2u);
}

TEST_F(IndexTest, ALoadThatFailsKeepsTheIndex) {
  add({1, 1001, "2012010100001", "a", "b", "", "13800001111", ""});
  ASSERT_TRUE(index.load(*link));
  ASSERT_TRUE(h->db().sql().exec("RENAME TABLE ecs_order_info TO gone"));
  EXPECT_FALSE(index.load(*link));
  EXPECT_EQ(find("1111"), ids({1}));
  ASSERT_TRUE(h->db().sql().exec("RENAME TABLE gone TO ecs_order_info"));
}

// Large enough to be searched in parts at once; each answer as the database's own LIKE gives it.
TEST_F(IndexTest, BulkShopAsTheDatabaseFindsIt) {
  testsupport::BulkOrders bulk;
  bulk.count = 70000;
  bulk.goods = false;
  bulk.spacing = -30;  // add times against the id order
  bulk.firstAddTime = 1324600000 + 30 * 70000;
  ASSERT_TRUE(testsupport::insertBulkOrders(h->db().sql(), bulk)) << h->db().sql().error();
  ASSERT_TRUE(index.load(*link));
  EXPECT_EQ(index.orderCount(), 70000u);
  auto like = [&](const std::string& where) {
    std::vector<std::uint32_t> out;
    for (const auto& id : h->db().sql().rows("SELECT a.order_id FROM ecs_order_info a LEFT JOIN ecs_users b ON "
                                              "b.user_id = a.user_id WHERE " + where +
                                              " ORDER BY a.add_time DESC, a.order_id DESC LIMIT 1000"))
      out.push_back(static_cast<std::uint32_t>(std::stoul(id[0].value_or("0"))));
    return out;
  };
  const std::string mobile = h->db().sql().scalar("SELECT mobile FROM ecs_order_info WHERE order_id = 12345");
  EXPECT_EQ(find(mobile), like("a.mobile LIKE '%" + mobile + "%'"));
  EXPECT_EQ(find("buyer12"), like("b.user_name LIKE '%buyer12%'"));
  EXPECT_EQ(find("0005"), like("a.order_sn LIKE '%0005%' OR a.mobile LIKE '%0005%' OR REPLACE(a.tel, '-', '') LIKE "
                               "'%0005%' OR a.invoice_no LIKE '%0005%' OR a.address LIKE '%0005%'"));
}

}  // namespace
