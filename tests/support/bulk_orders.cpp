/*
 * Fills ecs_users, ecs_order_info and, when asked, ecs_order_goods with generated rows sent as
 * multi-row INSERTs. The texts come from small tables converted once through gbk(), the other
 * varying values from one generator seeded by the caller. Buyers go first; then order rows and
 * goods rows grow side by side in two strings, which flush() sends and empties. The first INSERT
 * that fails ends the run, and rows sent before it are not taken back here.
 */
#include "tests/support/bulk_orders.h"

#include <array>
#include <random>
#include <string>

#include "tests/support/gbk_text.h"
#include "tests/support/test_database.h"

namespace testsupport {
namespace {

// With 2500 orders, batches go out after order 1000 and order 2000, and the closing flush sends
// the last 500.
constexpr std::size_t kRowsPerInsert = 1000;

// The array sizes are repeated as loop bounds in makeTexts() and as pick() arguments in
// insertBulkOrders(), so all three must change together.
struct Texts {
  std::array<std::string, 8> surnames, givenNames, streets, couriers;
  std::array<std::string, 3> payments;
  std::array<std::string, 6> goodsNames;
};

Texts makeTexts() {
  Texts t;
  const char* surnames[] = {"王", "李", "张", "刘", "陈", "杨", "赵", "黄"};
  const char* given[] = {"伟", "芳", "娜", "秀英", "敏", "静", "丽", "强"};
  const char* streets[] = {"长安街", "人民路", "解放大道", "中山路", "建设路", "和平里", "文化路", "新华街"};
  const char* couriers[] = {"顺丰速运", "申通快递", "圆通速递", "中通快递", "韵达快递", "EMS", "宅急送", "天天快递"};
  const char* payments[] = {"货到付款", "支付宝", "银行汇款"};
  const char* goods[] = {"西湖龙井", "铁观音", "普洱茶饼", "紫砂壶", "茶具套装", "碧螺春"};
  for (std::size_t i = 0; i < 8; ++i) {
    t.surnames[i] = gbk(surnames[i]);
    t.givenNames[i] = gbk(given[i]);
    t.streets[i] = gbk(streets[i]);
    t.couriers[i] = gbk(couriers[i]);
  }
  for (std::size_t i = 0; i < 3; ++i) t.payments[i] = gbk(payments[i]);
  for (std::size_t i = 0; i < 6; ++i) t.goodsNames[i] = gbk(goods[i]);
  return t;
}

// Works in whole cents, so nothing is rounded: 1005 gives "10", then ".", the padding "0" and "5",
// that is "10.05".
std::string amount(unsigned cents) {
  return std::to_string(cents / 100) + "." + (cents % 100 < 10 ? "0" : "") + std::to_string(cents % 100);
}

// No rows counts as success and sends nothing, which covers a row count that is an exact multiple
// of the batch size and a run without goods. The rows are cleared even after a failure.
bool flush(SqlSession& sql, const std::string& head, std::string& values) {
  if (values.empty()) return true;
  bool ok = sql.exec(head + values);
  values.clear();
  return ok;
}

}  // namespace

bool insertBulkOrders(SqlSession& sql, const BulkOrders& bulk) {
  const Texts t = makeTexts();
  std::mt19937 rng(bulk.seed);
  // The argument must not be zero, as it is the divisor, so orders need at least one buyer. An
  // added or removed call shifts the values drawn after it.
  auto pick = [&](std::size_t n) { return static_cast<std::size_t>(rng() % n); };

  const std::string userHead = "INSERT INTO ecs_users (user_id, user_name, email, alias, msn, qq, office_phone, "
                               "home_phone, mobile_phone, credit_line) VALUES ";
  std::string values;
  for (int u = 1; u <= bulk.buyers; ++u) {
    // The comma goes before a row, and flush() empties the string, so each batch starts without
    // one.
    if (!values.empty()) values += ',';
    values += "(" + std::to_string(u) + ",'buyer" + std::to_string(u) + "','buyer" + std::to_string(u) +
              "@example.com','','','','','','',0)";
    if (u % kRowsPerInsert == 0 && !flush(sql, userHead, values)) return false;
  }
  if (!flush(sql, userHead, values)) return false;

  const std::string orderHead =
      "INSERT INTO ecs_order_info (order_id, order_sn, user_id, order_status, shipping_status, pay_status, "
      "consignee, province, city, district, address, zipcode, tel, mobile, shipping_name, pay_name, goods_amount, "
      "money_paid, shipping_fee, pay_fee, bonus, integral_money, order_amount, add_time, invoice_name, invoice_no) "
      "VALUES ";
  const std::string goodsHead =
      "INSERT INTO ecs_order_goods (order_id, goods_id, goods_name, goods_sn, goods_number, market_price, "
      "goods_price, goods_attr) VALUES ";
  std::string goods;
  for (int i = 0; i < bulk.count; ++i) {
    const int id = bulk.firstOrderId + i;
    // Gives 1000 to 200999 cents, that is 10.00 to 2009.99.
    const unsigned goodsCents = 1000 + static_cast<unsigned>(rng() % 200000);
    // About one order in four is shipped. The flag sets the shipping status, invoice name and
    // invoice number together, and the courier is drawn once so that both columns naming it agree.
    const bool shipped = pick(4) == 0;
    const std::size_t courier = pick(8);
    if (!values.empty()) values += ',';
    // The values must keep the column order of orderHead. With the default settings, i = 2 gives
    // id 3, order_sn 2011000000003 and add_time 1324600000 + 30 * 2 = 1324600060.
    values += "(" + std::to_string(id) + ",'" + std::to_string(2011000000000LL + id) + "'," +
              std::to_string(1 + pick(static_cast<std::size_t>(bulk.buyers))) + "," + std::to_string(pick(2)) +
              "," + (shipped ? "1" : "0") + "," + std::to_string(pick(3)) + ",'" + t.surnames[pick(8)] +
              t.givenNames[pick(8)] + "'," + std::to_string(2 + pick(30)) + "," + std::to_string(36 + pick(400)) +
              "," + std::to_string(500 + pick(2900)) + ",'" + t.streets[pick(8)] + std::to_string(1 + pick(300)) +
              "','" + (pick(5) == 0 ? "" : std::to_string(100000 + pick(800000))) + "','010-" +
              std::to_string(60000000 + pick(30000000)) + "','13" + std::to_string(100000000 + pick(800000000)) +
              "','" + t.couriers[courier] + "','" + t.payments[pick(3)] + "'," + amount(goodsCents) + "," +
              amount(goodsCents / 2) + ",10.00,0.00," + amount(static_cast<unsigned>(pick(2000))) + ",0.00," +
              amount(goodsCents) + "," + std::to_string(bulk.firstAddTime + bulk.spacing * i) + ",'" +
              (shipped ? t.couriers[courier] : "") + "','" +
              (shipped ? "SF" + std::to_string(1000000000LL + id) : "") + "')";
    if (bulk.goods) {
      const std::size_t lines = 1 + pick(3);
      for (std::size_t g = 0; g < lines; ++g) {
        const std::size_t item = pick(6);
        if (!goods.empty()) goods += ',';
        goods += "(" + std::to_string(id) + "," + std::to_string(item + 1) + ",'" + t.goodsNames[item] + "','ECS00" +
                 std::to_string(1000 + item) + "'," + std::to_string(1 + pick(5)) + "," + amount(goodsCents + 500) +
                 "," + amount(goodsCents) + ",'')";
      }
    }
    // Both strings are flushed at the same order, orders before their goods, so a goods batch may
    // hold up to three times as many rows.
    if ((i + 1) % kRowsPerInsert == 0) {
      if (!flush(sql, orderHead, values) || !flush(sql, goodsHead, goods)) return false;
    }
  }
  return flush(sql, orderHead, values) && flush(sql, goodsHead, goods);
}

}  // namespace testsupport
